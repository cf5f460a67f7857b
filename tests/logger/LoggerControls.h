/*
 * Gives tests typed access to the logger window's widgets: each accessor asks controlOf for a
 * child of `window` by a fixed object name, as the widget type it returns. The six reading boxes
 * are picked through a name table indexed by the Reading value, so the enum, kReadings and kNames
 * must keep one order.
 */
#pragma once

// The data logger window's controls by what they are for, each object name written once here.

#include "../shell/WindowControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <array>

struct LoggerControls {
    // The readings that can be logged, in the order of their boxes.
    enum class Reading { Csv, Flow, FlowNm3h, GasTemperature, Total, ElapsedTime };
    // Lists every enumerator in declaration order, so a test can loop over all six boxes.
    static constexpr std::array kReadings{Reading::Csv,      Reading::Flow,
                                          Reading::FlowNm3h, Reading::GasTemperature,
                                          Reading::Total,    Reading::ElapsedTime};

    // The window each accessor searches; it is a plain pointer, so the window must outlive this
    // value.
    const QObject* window;

    [[nodiscard]] QCheckBox* reading(Reading r) const {
        // Indexed by the enumerator's value: Reading::Total, value 4, picks "CheckBox_Total".
        static constexpr std::array<const char*, 6> kNames{
            "CheckBox_CSV",      "CheckBox_Flow",  "CheckBox_Flow_NM3H",
            "CheckBox_Gas_Temp", "CheckBox_Total", "CheckBox_Elapsed_Time"};
        // at() throws std::out_of_range for a value outside 0 to 5 rather than reading past the
        // table.
        return controlOf<QCheckBox>(window, kNames.at(static_cast<std::size_t>(r)));
    }
    [[nodiscard]] QComboBox* hours() const { return controlOf<QComboBox>(window, "Combo_hr"); }
    [[nodiscard]] QComboBox* minutes() const { return controlOf<QComboBox>(window, "Combo_min"); }
    [[nodiscard]] QComboBox* seconds() const { return controlOf<QComboBox>(window, "Combo_sec"); }
    [[nodiscard]] QLineEdit* fileName() const {
        return controlOf<QLineEdit>(window, "txtDataLogFilename");
    }
    [[nodiscard]] QPushButton* selectFile() const {
        return controlOf<QPushButton>(window, "Check_excel_file_select");
    }
    [[nodiscard]] QPushButton* startStop() const {
        return controlOf<QPushButton>(window, "Check_DataLogEnable");
    }
    [[nodiscard]] QTableWidget* preview() const {
        return controlOf<QTableWidget>(window, "MSFlexGrid1");
    }
    [[nodiscard]] QPlainTextEdit* logView() const {
        return controlOf<QPlainTextEdit>(window, "Text_log");
    }
    [[nodiscard]] QLabel* saveStatus() const { return controlOf<QLabel>(window, "lblSaveStatus"); }
};
