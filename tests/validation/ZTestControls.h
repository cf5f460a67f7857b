/*
 * Typed accessors for the Z-Test window's controls, each finding its control by object name
 * through controlOf on whichever window it is given. Tests use them to reach a button, field or
 * progress bar without knowing the window's class.
 */
#pragma once

// The Z-Test window's controls, and its log viewer's, each object name written once here.

#include "../shell/WindowControls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

// An aggregate holding only the window, so it is built in place with braces around a window
// pointer; it owns nothing.
struct ZTestControls {
    const QObject* window;

    // Each accessor calls controlOf again on every use, keeping no pointer between calls.
    [[nodiscard]] QPushButton* start() const {
        return controlOf<QPushButton>(window, "Check_Start_ZCHK");
    }
    [[nodiscard]] QPushButton* stop() const {
        return controlOf<QPushButton>(window, "Check_Stop_ZCHK");
    }
    [[nodiscard]] QPushButton* browse() const {
        return controlOf<QPushButton>(window, "Check_Browse");
    }
    // Opens the log viewer.
    [[nodiscard]] QPushButton* log() const { return controlOf<QPushButton>(window, "Check_Log"); }
    [[nodiscard]] QPushButton* certificate() const {
        return controlOf<QPushButton>(window, "Check_Certificate");
    }
    [[nodiscard]] QLineEdit* result() const { return controlOf<QLineEdit>(window, "Text_Result"); }
    [[nodiscard]] QLineEdit* zValue() const {
        return controlOf<QLineEdit>(window, "Text_Z_CHK_Value");
    }
    [[nodiscard]] QLineEdit* timeRemaining() const {
        return controlOf<QLineEdit>(window, "Text_Time_Remaining");
    }
    [[nodiscard]] QProgressBar* progress() const {
        return controlOf<QProgressBar>(window, "ProgressBar_ZTest");
    }
    [[nodiscard]] QLineEdit* logFileName() const {
        return controlOf<QLineEdit>(window, "Text_log_filename");
    }
    [[nodiscard]] QLineEdit* performedBy() const {
        return controlOf<QLineEdit>(window, "Text_performed_by");
    }
    [[nodiscard]] QLineEdit* meterTag() const {
        return controlOf<QLineEdit>(window, "Text_meter_tag");
    }
    [[nodiscard]] QLineEdit* comments() const {
        return controlOf<QLineEdit>(window, "Text_comments");
    }
    [[nodiscard]] QComboBox* flowOption() const {
        return controlOf<QComboBox>(window, "Combo_flow_option");
    }
};

// The History… button of the Z-Test window or of its log viewer.
inline QPushButton* historyButton(const QObject* window) {
    // A free function rather than a member, because both windows name their button the same, so
    // one lookup serves either.
    return controlOf<QPushButton>(window, "Check_History");
}
// The log viewer's text.
inline QPlainTextEdit* logViewerText(const QObject* viewer) {
    // Takes the log viewer itself, not the Z-Test window that opens it.
    return controlOf<QPlainTextEdit>(viewer, "Text_log");
}
