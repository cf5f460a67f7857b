#pragma once

#include <QLabel>
#include <QString>

class QWidget;

namespace ui {

// A box whose text changes often repaints itself alone: it fills its own background, so the frame
// and the window under it are not drawn again with each new text.
void paintsItsOwnBackground(QWidget* widget);

// A label that asks the line it stands in for room for its widest expected text, so texts up to
// that width never move what stands beside it; where the line is short, it gives the room up,
// down to the width of its text.
class RoomyLabel : public QLabel {
public:
    using QLabel::QLabel;
    void reserveRoom(const QString& widest);
    [[nodiscard]] QSize sizeHint() const override;

private:
    int m_room = 0;
};

// Shows counters that move with every exchange at most once a second, the latest text winning
// (the last one at most a second and a half after the one before); `now` shows the text at once
// (it goes with a change the person must see without delay), and so is a text wider than the
// label asks for, which moves the line beside it anyway.
void showCounters(QLabel* label, const QString& text, bool now = false);

} // namespace ui
