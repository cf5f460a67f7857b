#pragma once

// The configuration window's and the windows it opens' controls by what they are for, each
// object name written once here. A table of cases that names its controls goes through field(),
// list() or control(). A control that is not there stops the test with its name.

#include "../shell/WindowControls.h"

#include <QCheckBox>
#include <QFrame>
#include <QString>
#include <QTableWidget>

template <typename T> T* controlOf(const QObject* window, const QString& name) {
    return controlOf<T>(window, name.toLatin1().constData());
}

struct ConfigureControls {
    const QObject* window;

    template <typename Name> [[nodiscard]] QLineEdit* field(const Name& name) const {
        return controlOf<QLineEdit>(window, name);
    }
    template <typename Name> [[nodiscard]] QComboBox* list(const Name& name) const {
        return controlOf<QComboBox>(window, name);
    }
    template <typename Name> [[nodiscard]] QWidget* control(const Name& name) const {
        return controlOf<QWidget>(window, name);
    }

    [[nodiscard]] QLabel* passwordLevel() const {
        return controlOf<QLabel>(window, "lblPasswordLevel");
    }
    // The Current Alarms slot `i` (0 is the first).
    [[nodiscard]] QLabel* alarm(int i) const {
        return controlOf<QLabel>(window, QStringLiteral("lblAlarms(%1)").arg(i));
    }
    // The frame that holds the alarm slots.
    [[nodiscard]] QFrame* alarmFrame() const { return controlOf<QFrame>(window, "Frame11"); }
    [[nodiscard]] QLineEdit* flowEngineering() const { return field("Text_flo_eng"); }
    [[nodiscard]] QLineEdit* elapsed() const { return field("Text_elapsed"); }
    [[nodiscard]] QLineEdit* highFlowLimit() const { return field("Text_hiflolmt"); }
    [[nodiscard]] QLineEdit* password() const { return field("Text_pswd"); }
    [[nodiscard]] QLineEdit* serial() const { return field("Text_serial_nb"); }
    [[nodiscard]] QLineEdit* cutoff() const { return field("Text_cutoff"); }
    [[nodiscard]] QLineEdit* maxFrequency() const { return field("Text_maxfreq"); }
    [[nodiscard]] QLineEdit* maxFlow() const { return field("Text_maxflo"); }
    [[nodiscard]] QLineEdit* pulsesPerUnit() const { return field("Text_pu"); }

    [[nodiscard]] QComboBox* flowUnit() const { return list("Combo_flo_unit"); }
    [[nodiscard]] QComboBox* dataSelect() const { return list("Combo_420_data_select"); }
    [[nodiscard]] QComboBox* namur() const { return list("Combo_namur"); }
    [[nodiscard]] QComboBox* outputSelect() const { return list("cmbOutputSelect"); }
    [[nodiscard]] QComboBox* pulseOption() const { return list("cmbFrequencyOutput"); }
    [[nodiscard]] QFrame* pulseFrame() const {
        return controlOf<QFrame>(window, "Frame_feq_settings");
    }
    [[nodiscard]] QFrame* digitalOutputFrame() const {
        return controlOf<QFrame>(window, "Frame_dig_out_select");
    }

    // The gas pane.
    [[nodiscard]] QComboBox* gas() const { return list("Combo_gas_select"); }
    [[nodiscard]] QFrame* gasFrame() const { return controlOf<QFrame>(window, "Frame_gas_select"); }
    [[nodiscard]] QLineEdit* mixRow(int i) const {
        return field(QStringLiteral("Text_mix_pct(%1)").arg(i));
    }
    [[nodiscard]] QLabel* mixTotal() const { return controlOf<QLabel>(window, "Label_Mix_Total"); }
    [[nodiscard]] QPushButton* normalize() const {
        return controlOf<QPushButton>(window, "Check_Normalize_Gas_Pct");
    }

    template <typename Name> [[nodiscard]] QPushButton* button(const Name& name) const {
        return controlOf<QPushButton>(window, name);
    }
    [[nodiscard]] QPushButton* resetTotal() const { return button("Check_reset_total"); }
    [[nodiscard]] QPushButton* saveConfig() const { return button("Check_save_config"); }
    // Opens the bus settings window.
    [[nodiscard]] QPushButton* busSettings() const { return button("Check_rs485"); }
};

// The serial-bus window.
struct BusControls {
    const QObject* window;

    template <typename T = QWidget, typename Name>
    [[nodiscard]] T* control(const Name& name) const {
        return controlOf<T>(window, name);
    }
    [[nodiscard]] QComboBox* busType() const { return control<QComboBox>("Combo_bus_type"); }
    [[nodiscard]] QComboBox* baud() const { return control<QComboBox>("Combo_baud"); }
    [[nodiscard]] QComboBox* parity() const { return control<QComboBox>("Combo_parity"); }
    [[nodiscard]] QLineEdit* address() const { return control<QLineEdit>("Text_Address"); }
    // The guard that keeps the load's own selections from writing.
    [[nodiscard]] QTimer* guard() const { return control<QTimer>("Timer1"); }
};

// The display window.
struct DisplayControls {
    const QObject* window;

    // A list by its name, for a table of cases.
    template <typename Name> [[nodiscard]] QComboBox* list(const Name& name) const {
        return controlOf<QComboBox>(window, name);
    }
    // The list of line `line` (1 or 2) of screen `screen` (1 to 5).
    [[nodiscard]] QComboBox* line(int screen, int line) const {
        return controlOf<QComboBox>(window, QStringLiteral("Combo_dsp%1l%2").arg(screen).arg(line));
    }
    [[nodiscard]] QComboBox* alternate() const {
        return controlOf<QComboBox>(window, "Combo_dsp_alt");
    }
};

// The compare and restore windows.
struct CompareControls {
    const QObject* window;

    [[nodiscard]] QTableWidget* grid() const {
        return controlOf<QTableWidget>(window, "GridCompare");
    }
    [[nodiscard]] QLabel* summary() const { return controlOf<QLabel>(window, "lblCompareSummary"); }
    [[nodiscard]] QPushButton* write() const {
        return controlOf<QPushButton>(window, "Check_restore_write");
    }
    [[nodiscard]] QPushButton* stop() const {
        return controlOf<QPushButton>(window, "Check_restore_stop");
    }
    [[nodiscard]] QPushButton* saveCsv() const {
        return controlOf<QPushButton>(window, "Check_save_csv");
    }
    [[nodiscard]] QCheckBox* restorePassword() const {
        return controlOf<QCheckBox>(window, "Check_restore_password");
    }
};
