/*
 * Each struct holds only a pointer to a window and answers every accessor call by looking the
 * control up again by its object name through controlOf, so nothing is cached and a control the
 * window rebuilds is still found. The structs are built on the spot, as in
 * PortControls{window}.ok(), and the window must outlive each call. A missing control and a null
 * window both end the whole test run inside controlOf.
 */
#pragma once

// The main window's, the port window's, the trace window's and the password box's controls by what
// they are for, each object name written once here. A control that is not there stops the test with
// its name, instead of a crash on a null pointer somewhere below.

#include <QByteArray>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QtGlobal>

// findChild searches all descendants, not just direct children, so controls inside frames and
// layouts are found. A null window takes the same path as a missing name, and qFatal aborts the
// whole test process, so the remaining test functions do not run either.
template <typename T> T* controlOf(const QObject* window, const char* name) {
    auto* control = window == nullptr ? nullptr : window->findChild<T*>(QLatin1String(name));
    if (control == nullptr) {
        qFatal("the window has no control %s", name);
    }
    return control;
}

// Holds no ownership and checks nothing when built: a null or wrong window shows up only at the
// first accessor call, which stops the run with that control's name.
struct MainControls {
    const QObject* window;

    [[nodiscard]] QLineEdit* flow() const { return controlOf<QLineEdit>(window, "TxtFlow"); }
    [[nodiscard]] QLineEdit* temperature() const {
        return controlOf<QLineEdit>(window, "TxtTemperature");
    }
    [[nodiscard]] QLineEdit* total() const { return controlOf<QLineEdit>(window, "txtTotal"); }
    [[nodiscard]] QLineEdit* elapsed() const {
        return controlOf<QLineEdit>(window, "txtElapsedTime");
    }
    // The alarm line `i` (0 is the first).
    [[nodiscard]] QLabel* alarm(int i) const {
        // For i = 2 the name looked up is "lblAlarms(2)", with the parentheses part of the object
        // name.
        const QByteArray name = "lblAlarms(" + QByteArray::number(i) + ")";
        return controlOf<QLabel>(window, name.constData());
    }

    [[nodiscard]] QPushButton* configure() const {
        return controlOf<QPushButton>(window, "Check_cfg");
    }
    [[nodiscard]] QPushButton* simulation() const {
        return controlOf<QPushButton>(window, "Check_sim");
    }
    [[nodiscard]] QPushButton* resetTotal() const {
        return controlOf<QPushButton>(window, "Check_reset_total");
    }
    [[nodiscard]] QPushButton* trace() const {
        return controlOf<QPushButton>(window, "Check_trace");
    }
    [[nodiscard]] QPushButton* logger() const {
        return controlOf<QPushButton>(window, "Check_Log");
    }
    [[nodiscard]] QPushButton* zTest() const {
        return controlOf<QPushButton>(window, "Check_zero_check");
    }
    [[nodiscard]] QPushButton* chart() const {
        return controlOf<QPushButton>(window, "Check_chart");
    }
    [[nodiscard]] QPushButton* visit() const {
        return controlOf<QPushButton>(window, "Check_visit");
    }

    // The status line.
    [[nodiscard]] QStatusBar* statusLine() const {
        return controlOf<QStatusBar>(window, "StatusLine");
    }
    [[nodiscard]] QLabel* port() const { return controlOf<QLabel>(window, "lblPort"); }
    [[nodiscard]] QLabel* linkState() const { return controlOf<QLabel>(window, "lblLinkState"); }
    [[nodiscard]] QLabel* linkCounters() const {
        return controlOf<QLabel>(window, "lblLinkCounters");
    }
    [[nodiscard]] QLabel* traceState() const { return controlOf<QLabel>(window, "lblTraceState"); }
    [[nodiscard]] QPushButton* choosePort() const {
        return controlOf<QPushButton>(window, "Check_choose_port");
    }
    [[nodiscard]] QPushButton* useMeter() const {
        return controlOf<QPushButton>(window, "Check_use_meter");
    }

    // The timer is no widget, but it is still a named child object of the window, so the same
    // lookup finds it.
    [[nodiscard]] QTimer* liveTimer() const { return controlOf<QTimer>(window, "tmrCharts"); }
};

struct PortControls {
    const QObject* window;

    [[nodiscard]] QComboBox* ports() const {
        return controlOf<QComboBox>(window, "Combo_com_select");
    }
    [[nodiscard]] QLabel* info() const { return controlOf<QLabel>(window, "lblPortInfo"); }
    [[nodiscard]] QPushButton* ok() const { return controlOf<QPushButton>(window, "Check_Ok"); }
};

struct TraceControls {
    const QObject* window;

    [[nodiscard]] QTableView* rows() const { return controlOf<QTableView>(window, "grdTrace"); }
    // Pause and Resume are the one button.
    [[nodiscard]] QPushButton* pause() const {
        return controlOf<QPushButton>(window, "Check_pause");
    }
    [[nodiscard]] QPushButton* save() const { return controlOf<QPushButton>(window, "Check_save"); }
    [[nodiscard]] QPushButton* clear() const {
        return controlOf<QPushButton>(window, "Check_clear");
    }
};

struct PasswordControls {
    const QObject* window;

    [[nodiscard]] QLineEdit* password() const {
        return controlOf<QLineEdit>(window, "Text_Password");
    }
    [[nodiscard]] QPushButton* enter() const {
        return controlOf<QPushButton>(window, "Check_Enter");
    }
};
