#pragma once

#include "app/Async.h"
#include "app/Services.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace simulation {

// Output simulation: the meter shows a fixed flow and temperature on its outputs while the
// window's "Start Simulation" is in force. Closing the window leaves a running simulation on.
class Form_simulation : public QWidget {
    Q_OBJECT
public:
    explicit Form_simulation(app::Services& services, QWidget* parent = nullptr);

    // Logs in with the factory password, reads the simulated values and whether the meter
    // simulates, and shows the window centred on `mainWindow`.
    void load(QWidget* mainWindow);
    [[nodiscard]] bool meterSimulating() const { return m_simulating; }
    [[nodiscard]] bool busy() const { return m_flight.running(); }

signals:
    // The load's exchanges are done: the live readings may go on.
    void loaded();
    // Start or Halt has finished its exchanges.
    void commandFinished();
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    void Check_Start_Sim_Click();
    void startSimulation();
    void haltSimulation();
    void showSimulating(bool simulating);

    app::Services& m_services;
    QLineEdit* m_flow = nullptr;
    QLineEdit* m_temperature = nullptr;
    QCheckBox* m_flowEnable = nullptr;
    QCheckBox* m_tempEnable = nullptr;
    QPushButton* m_start = nullptr;
    bool m_simulating = false;
    // The load and each press of Start or Halt; a press while one is on the wire does nothing.
    app::SingleFlight m_flight{m_services.conversations, this};
};

} // namespace simulation
