#pragma once

#include "app/LastGood.h"

#include <QDateTime>

#include <map>

class QLineEdit;

namespace ui {

// Reading boxes that show when their value is stale: a failed refresh keeps the box's text
// (the failure text the window gives it) but draws it muted, and the tooltip tells the last
// good value and when it was read. A good value restores the normal look at once.
class StaleMarks {
public:
    // Shows a refreshed reading in its box.
    void show(QLineEdit* box, const app::Reading& reading,
              const QDateTime& at = QDateTime::currentDateTime());
    // Shows a text that is no reading (the blanks while another window reads): unmarked, and
    // the box's last good value is kept.
    void showPlain(QLineEdit* box, const QString& text);

    [[nodiscard]] static bool isStale(const QLineEdit* box);

private:
    static void mark(QLineEdit* box, bool stale, const QString& toolTip);

    // The boxes belong to the window that holds these marks and live as long as it does.
    std::map<const QLineEdit*, app::LastGood> m_boxes;
};

} // namespace ui
