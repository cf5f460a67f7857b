#pragma once

#include <QDateTime>
#include <QString>

namespace app {

// A reading as a window shows it, and whether the meter gave it: a failed read shows its
// failure text ("----", "no response") and must not pass for a real value; `why` says what
// went wrong ("Not read: the meter answered NaN").
struct Reading {
    QString text;
    bool good = false;
    QString why;
};

// The text a box shows for a value the meter did not give.
[[nodiscard]] inline QString notReadMark() {
    return QStringLiteral("----");
}

// What a reading box remembers of its last good value, so that a failed refresh can be marked
// stale and say what was last known.
class LastGood {
public:
    // Records a refresh of the box at a time in any zone; the tip tells it in local time.
    void update(const Reading& reading, const QDateTime& at);
    [[nodiscard]] bool stale() const { return m_stale; }
    // For a stale box: why it is stale, then "Last good value 123.46 SCFM at 14:03:21" or
    // "No good value yet", one to a line; empty while the value is good.
    [[nodiscard]] QString toolTip() const;
    // A good value has been seen since the box was made.
    [[nodiscard]] bool everGood() const { return !m_at.isNull(); }

private:
    bool m_stale = false;
    QString m_why;
    QString m_text;
    QDateTime m_at;
};

} // namespace app
