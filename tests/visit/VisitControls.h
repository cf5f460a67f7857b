#pragma once

// The visit window's controls by what they are for, each object name written once here.

#include "../shell/WindowControls.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

struct VisitControls {
    const QObject* window;

    [[nodiscard]] QLineEdit* folder() const {
        return controlOf<QLineEdit>(window, "txtVisitFolder");
    }
    [[nodiscard]] QLineEdit* site() const { return controlOf<QLineEdit>(window, "txtSite"); }
    [[nodiscard]] QLineEdit* technician() const {
        return controlOf<QLineEdit>(window, "txtTechnician");
    }
    [[nodiscard]] QLabel* stage() const { return controlOf<QLabel>(window, "lblVisitStage"); }
    [[nodiscard]] QListWidget* notes() const {
        return controlOf<QListWidget>(window, "lstVisitNotes");
    }

    // A step's button, by its object name ("Check_as_found", "Check_as_left", "Check_report",
    // "Check_finish_without_meter").
    [[nodiscard]] QPushButton* step(const char* name) const {
        return controlOf<QPushButton>(window, name);
    }
    [[nodiscard]] QPushButton* asLeft() const { return step("Check_as_left"); }
    [[nodiscard]] QPushButton* report() const { return step("Check_report"); }
};
