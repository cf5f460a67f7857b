#include "ui/WindowModality.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace ui {

namespace {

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
        switch (event->type()) {
        case QEvent::WindowActivate:
            if (watched == m_window) {
                // As with a modal box: the window comes up with its box, which takes the keys.
                QTimer::singleShot(0, m_stand, [stand = m_stand] { frontOf(stand); });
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

} // namespace ui
