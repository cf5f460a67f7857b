#pragma once

#include "app/Services.h"
#include "app/TraceModel.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTableView;

namespace shell {

// The protocol trace: the link's last exchanges, newest at the bottom, one row each (time,
// request, reply, attempts, duration, result), with Pause, Clear and Save as Text. The rows
// come from the link's own events; the window adds no traffic on the wire.
class Form_trace : public QWidget {
    Q_OBJECT
public:
    Form_trace(app::Services& services, app::LinkMonitor& monitor, QWidget* parent = nullptr);

    // Shows the window centred over `owner`, or brings it to the front when it is open.
    void showOver(QWidget* owner);
    [[nodiscard]] app::TraceModel& model() { return m_model; }

    void Check_pause_Click();
    void Check_clear_Click();
    void Check_save_Click();

signals:
    // Save as Text has ended: saved, cancelled or failed.
    void saveFinished(bool saved);

private:
    void showCount();

    app::Services& m_services;
    app::TraceModel m_model;
    QTableView* m_grid = nullptr;
    QPushButton* m_pause = nullptr;
    QLabel* m_count = nullptr;
    bool m_followNewest = true;
};

} // namespace shell
