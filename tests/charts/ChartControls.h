#pragma once

// A chart setup window's controls, and the main window's that belong to the charts, each object
// name written once here.

#include "../shell/WindowControls.h"

#include <QByteArray>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

struct ChartControls {
    const QObject* window;

    [[nodiscard]] QLabel* title() const { return controlOf<QLabel>(window, "Label_Flow"); }
    [[nodiscard]] QComboBox* quantity() const {
        return controlOf<QComboBox>(window, "cmbDataDisplayed");
    }
    [[nodiscard]] QLineEdit* points() const { return controlOf<QLineEdit>(window, "txtNumPoints"); }
    [[nodiscard]] QLineEdit* sampleTime() const {
        return controlOf<QLineEdit>(window, "txtSampleRate");
    }
    [[nodiscard]] QLineEdit* min() const { return controlOf<QLineEdit>(window, "txtMin"); }
    [[nodiscard]] QLineEdit* max() const { return controlOf<QLineEdit>(window, "txtMax"); }
    // A box by its object name, for tables of cases over several boxes.
    [[nodiscard]] QLineEdit* box(const QString& name) const {
        return controlOf<QLineEdit>(window, name.toLatin1().constData());
    }
    // The scale choice `i` (0 is the first).
    [[nodiscard]] QRadioButton* scale(int i) const {
        const QByteArray name = "Option1(" + QByteArray::number(i) + ")";
        return controlOf<QRadioButton>(window, name.constData());
    }
    [[nodiscard]] QLabel* timeAxis() const { return controlOf<QLabel>(window, "lbl_XAxis"); }
    [[nodiscard]] QPushButton* save() const { return controlOf<QPushButton>(window, "Check_Save"); }
};

// The main window's side of its charts.
struct MainChartControls {
    const QObject* window;

    [[nodiscard]] QPushButton* setup() const {
        return controlOf<QPushButton>(window, "Check_chart");
    }
    // The time axis caption under chart `i` (0 is the first).
    [[nodiscard]] QLabel* timeAxis(int i) const {
        const QByteArray name = "lblXaxis(" + QByteArray::number(i) + ")";
        return controlOf<QLabel>(window, name.constData());
    }
};
