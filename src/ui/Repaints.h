#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace ui {

// A box whose text changes often repaints itself alone: it fills its own background, so the frame
// and the window under it are not drawn again with each new text.
void paintsItsOwnBackground(QWidget* widget);

// Shows counters that move with every exchange at most once a second, the latest text winning
// (the last one at most a second and a half after the one before); `now` shows the text at once
// (it goes with a change the person must see without delay). The label keeps the widest place it
// has had, so the line beside it does not shift.
void showCounters(QLabel* label, const QString& text, bool now = false);

} // namespace ui
