#pragma once

// The Z-Test history window's controls, each object name written once here; the buttons that
// open it are the Z-Test window's and its log viewer's.

#include "../shell/WindowControls.h"
#include "ZTestControls.h"

#include <QAbstractItemModel>
#include <QChartView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

struct ZTestHistoryControls {
    const QObject* window;

    [[nodiscard]] QTableView* meters() const {
        return controlOf<QTableView>(window, "Table_meters");
    }
    [[nodiscard]] QTableView* runs() const { return controlOf<QTableView>(window, "Table_runs"); }
    [[nodiscard]] QLabel* trend() const { return controlOf<QLabel>(window, "Label_trend"); }
    [[nodiscard]] QLabel* unread() const { return controlOf<QLabel>(window, "Label_unread"); }
    [[nodiscard]] QChartView* chart() const {
        return controlOf<QChartView>(window, "ChartView_history");
    }
    [[nodiscard]] QPushButton* addLog() const {
        return controlOf<QPushButton>(window, "Check_Add_Log");
    }
    // An export's button by its object name, for a table of the exports.
    [[nodiscard]] QPushButton* exportButton(const char* name) const {
        return controlOf<QPushButton>(window, name);
    }

    // A cell of a table's model as text.
    [[nodiscard]] static QString cell(const QTableView* table, int row, int column) {
        const QAbstractItemModel* m = table->model();
        return m->data(m->index(row, column)).toString();
    }
};
