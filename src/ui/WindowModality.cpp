#include "ui/WindowModality.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

namespace ui {

namespace {

constexpr auto kUsable = "kr420UsableUnderBoxes";

// An event for a part of the window that stays usable under its boxes, or a key of one of its
// shortcuts that does.
bool passes(QObject* watched, QEvent* event, const QWidget* window) {
    for (QObject* o = watched; o != nullptr && o != window; o = o->parent()) {
        if (o->property(kUsable).toBool()) {
            return true;
        }
    }
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress &&
        event->type() != QEvent::KeyRelease) {
        return false;
    }
    // Shortcuts of the whole program count (the trace's key works from any window).
    const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        for (const QShortcut* shortcut : top->findChildren<QShortcut*>()) {
            if (shortcut->property(kUsable).toBool() && shortcut->key() == pressed) {
                return true;
            }
        }
    }
    return false;
}

// Lives as a child of the standing window: it goes when that window goes, and stops blocking
// when that window is hidden.
class InputBlock : public QObject {
public:
    InputBlock(QWidget* stand, QWidget* window) : QObject(stand), m_stand(stand), m_window(window) {
        stand->installEventFilter(this);
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_stand) {
            if (event->type() == QEvent::Hide && !event->spontaneous()) {
                QCoreApplication::instance()->removeEventFilter(this);
                deleteLater();
            }
            return false;
        }
        if (m_window.isNull() || !watched->isWidgetType() ||
            static_cast<QWidget*>(watched)->window() != m_window) {
            return false;
        }
        if (passes(watched, event, m_window)) {
            return false;
        }
        switch (event->type()) {
        case QEvent::WindowActivate:
            if (watched == m_window) {
                // As with a modal box: the window comes up with its box, which takes the keys.
                // Unless a part that stays usable took the window in front elsewhere meanwhile
                // (the trace, the port window).
                QTimer::singleShot(0, m_stand, [stand = m_stand, window = m_window] {
                    if (window && QApplication::activeWindow() == window) {
                        frontOf(stand);
                    }
                });
            }
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            frontOf(m_stand);
            return true;
        case QEvent::ShortcutOverride:
            event->accept(); // the key is taken here, so no shortcut of the window fires
            return true;
        case QEvent::MouseButtonRelease:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
        }
    }

private:
    static void frontOf(QWidget* stand) {
        if (stand != nullptr && stand->isVisible()) {
            stand->raise();
            stand->activateWindow();
        }
    }

    QWidget* m_stand;
    QPointer<QWidget> m_window;
};

} // namespace

void modalFor(QWidget* stand, QWidget* window) {
    if (stand != nullptr && window != nullptr && stand != window) {
        new InputBlock(stand, window);
    }
}

void usableUnderBoxes(QObject* part) {
    if (part != nullptr) {
        part->setProperty(kUsable, true);
    }
}

} // namespace ui
