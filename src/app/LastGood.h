#pragma once

#include <QDateTime>
#include <QString>

namespace app {

// A reading as a window shows it, and whether the meter gave it: a failed read keeps its
// failure text ("0.00000 SCFM", "no response") but must not pass for a real value.
struct Reading {
    QString text;
    bool good = false;
};

// What a reading box remembers of its last good value, so that a failed refresh can be marked
// stale and say what was last known.
class LastGood {
public:
    // Records a refresh of the box.
    void update(const Reading& reading, const QDateTime& at);
    [[nodiscard]] bool stale() const { return m_stale; }
    // For a stale box: "Last good value 123.46 SCFM at 14:03:21", or "No good value yet";
    // empty while the value is good.
    [[nodiscard]] QString toolTip() const;

private:
    bool m_stale = false;
    QString m_text;
    QDateTime m_at;
};

} // namespace app
