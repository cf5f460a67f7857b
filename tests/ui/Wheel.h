#pragma once

// A wheel turn the way a person makes one: the window system hands it to the window under the
// pointer, which passes it to the control at that place, and it gives the focus and travels
// up to the parents as a real one does.

#include <QGuiApplication>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <cstdlib>

// Turns the wheel by `notches` with the pointer resting on the middle of `over`: a positive
// count turns it towards the user (the next entry of a list).
inline void turnWheel(QWidget* over, int notches) {
    QWidget* top = over->window();
    QWindow* window = top->windowHandle();
    const QPoint centre = over->rect().center();
    for (int i = 0; i < std::abs(notches); ++i) {
        QWheelEvent event(over->mapTo(top, centre), over->mapToGlobal(centre), QPoint(),
                          QPoint(0, notches > 0 ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&event);
        QGuiApplication::sendEvent(window, &event);
    }
}
