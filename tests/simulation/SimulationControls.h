#pragma once

// The output simulation window's controls, and the main window's warning that goes with them,
// each object name written once here.

#include "../shell/WindowControls.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

struct SimulationControls {
    const QObject* window;

    [[nodiscard]] QCheckBox* flowOn() const {
        return controlOf<QCheckBox>(window, "Check_flow_sim");
    }
    [[nodiscard]] QCheckBox* temperatureOn() const {
        return controlOf<QCheckBox>(window, "Check_temp_sim");
    }
    [[nodiscard]] QLineEdit* flow() const { return controlOf<QLineEdit>(window, "txtFlow"); }
    [[nodiscard]] QLineEdit* temperature() const {
        return controlOf<QLineEdit>(window, "txtTemperature");
    }
    [[nodiscard]] QPushButton* startOrHalt() const {
        return controlOf<QPushButton>(window, "Check_Start_Sim");
    }
};

// The main window's line that says the meter simulates.
inline QLabel* simulationWarning(const QObject* mainWindow) {
    return controlOf<QLabel>(mainWindow, "lblSimulation");
}
