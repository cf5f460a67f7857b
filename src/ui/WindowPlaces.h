#pragma once

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QSettings;
class QTableView;
class QWidget;

namespace ui {

// A window's caption: the program's title and the window's name ("KR420 View v1.0.0 - Trace").
[[nodiscard]] QString windowTitle(const QString& name);

// Names a secondary window after the program, lets Escape close it, and has it remember where
// it stood (see placeWindow).
void setUpWindow(QWidget* window, const QString& name);

// The key of a screen layout: the available areas of all screens, in the order given.
[[nodiscard]] QString screenLayoutKey(const QList<QRect>& areas);

// The place last kept for `window` on the layout `areas`: its frame's top-left corner (where
// QWidget::move puts it) and the size of its content.
[[nodiscard]] std::optional<QRect> storedPlace(QSettings& store, const QString& window,
                                               const QList<QRect>& areas);
void storePlace(QSettings& store, const QString& window, const QList<QRect>& areas,
                const QRect& geometry);

// Where a window frame kept at `frame` goes among the screens' available `areas`: inside the
// area that holds most of it (the first when none does), by as little a move as it takes.
[[nodiscard]] QRect keptFrame(const QRect& frame, const QList<QRect>& areas);

// The first places of the chart windows (frames `charts`, side by side) and of the main window
// (frame size `main`) in `area`. Each rectangle of `keep` lies in the main window's frame, the
// first the most wanted (the whole window, its readings, its readings row): the first that the
// charts can leave visible, above the main window or below that part, is kept visible.
struct ChartPlaces {
    QPoint main;
    QList<QPoint> charts;
};
[[nodiscard]] ChartPlaces chartPlaces(const QRect& area, const QSize& main,
                                      const QList<QRect>& keep, const QList<QSize>& charts);

// Puts a window where it stood when it was last hidden on the same screen layout, kept inside
// the screen; without such a place `firstPlace` places it. False when `firstPlace` ran.
bool placeWindow(QWidget* window, const std::function<void()>& firstPlace);

// Sizes a table's columns to their contents, then narrows the widest ones until every column
// fits into the table's width, so no column is cut off at the edge.
void fitColumns(QTableView* table);

// The available areas of the screens now.
[[nodiscard]] QList<QRect> screenAreas();

} // namespace ui
