#pragma once

#include "app/Services.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace shell {

// The port window: it searches the ports for a meter, lets the user confirm or pick a port,
// and opens the link on it. Closing it ends the program.
class Form_com_select : public QWidget {
    Q_OBJECT
public:
    explicit Form_com_select(app::Services& services, QWidget* parent = nullptr);

    // Shows the window and starts the port search.
    void load();
    // Once the program runs: shows the window again with the services' port list as it is
    // now, to put the link on another port without a restart. Closing it then changes nothing.
    void choose();
    // The port search is running; it reads the services' port list meanwhile.
    [[nodiscard]] bool searching() const { return m_searching; }

signals:
    void probeFinished(int port);
    void portOpened();
    void closedByUser();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Check_Ok_Click();
    // The line under the list: the chosen entry's device, adapter and what stands in its way.
    void describePort();

    app::Services& m_services;
    QLabel* m_label = nullptr;
    QComboBox* m_combo = nullptr;
    QLabel* m_info = nullptr;
    int m_described = 0; // the last description asked for; earlier ones arrive too late
    QPushButton* m_ok = nullptr;
    bool m_opened = false;
    bool m_searching = false;
};

} // namespace shell
