#include "ui/WindowLayout.h"

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

namespace {

// A title bar and borders as most desktops draw them, for a window that is placed before any
// window of the program has been framed.
constexpr QMargins kUsualFrame(8, 32, 8, 8);

const char* const kContentSize = "kr420ContentSize";

bool framed(const QWidget* window) {
    if (window->windowFlags().testFlag(Qt::FramelessWindowHint)) {
        return false;
    }
    const Qt::WindowType type = window->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

QMargins marginsOf(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

// The screen a frame at `frame` opens on: the one under its centre, else under its corner,
// else the window's own.
const QScreen* screenFor(const QRect& frame, const QWidget* window) {
    for (const QPoint& p : {frame.center(), frame.topLeft()}) {
        if (const QScreen* screen = QGuiApplication::screenAt(p)) {
            return screen;
        }
    }
    return window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
}

// The size a window's content needs: the window's own, or the content of its scroll area.
QSize contentSize(const QWidget* window) {
    const QVariant stored = window->property(kContentSize);
    return stored.isValid() ? stored.toSize() : window->size();
}

// Moves the window's parts into a content widget of the same size inside a scroll area that
// fills the window. The parts keep their places and what they show.
void wrapInScrollArea(QWidget* window) {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("windowContent"));
    content->setFixedSize(window->size());
    content->setAutoFillBackground(window->autoFillBackground());
    for (QObject* child : window->children()) {
        auto* part = qobject_cast<QWidget*>(child);
        if (part == nullptr || part->isWindow()) {
            continue;
        }
        const bool hidden = part->isHidden() && part->testAttribute(Qt::WA_WState_ExplicitShowHide);
        const QRect place = part->geometry();
        part->setParent(content);
        part->setGeometry(place);
        part->setVisible(!hidden);
    }
    auto* scroll = new QScrollArea(window);
    scroll->setObjectName(QStringLiteral("windowScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    auto* layout = new QVBoxLayout(window);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setContentsMargins(QMargins());
    layout->addWidget(scroll);
    window->setProperty(kContentSize, content->size());
}

} // namespace

QMargins frameMargins(const QWidget* window) {
    if (!framed(window)) {
        return {};
    }
    if (window->isVisible()) {
        if (const QMargins own = marginsOf(window); !own.isNull()) {
            return own;
        }
    }
    // Not framed yet: the window system will most likely frame it as it framed the others.
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other != window && other->isVisible() && framed(other)) {
            if (const QMargins seen = marginsOf(other); !seen.isNull()) {
                return seen;
            }
        }
    }
    return kUsualFrame;
}

QRect placedFrame(QRect frame, const QRect& area) {
    const auto inside = [](int start, int length, int areaStart, int areaLength) {
        return std::max(areaStart, std::min(start, areaStart + areaLength - length));
    };
    frame.moveTo(inside(frame.left(), frame.width(), area.left(), area.width()),
                 inside(frame.top(), frame.height(), area.top(), area.height()));
    return frame;
}

bool fitInto(QWidget* window, const QRect& area) {
    const QSize need = contentSize(window);
    const QSize room = area.size().shrunkBy(frameMargins(window));
    const bool scrolls = window->property(kContentSize).isValid();
    if (need.width() <= room.width() && need.height() <= room.height()) {
        return scrolls;
    }
    // A window that lays itself out shrinks with its layout: its parts are not at fixed places,
    // and it has a layout already, so a scroll area could not be set over them.
    if (!scrolls && window->layout() != nullptr) {
        window->resize(need.boundedTo(room).expandedTo(window->minimumSizeHint().boundedTo(room)));
        return false;
    }
    if (!scrolls) {
        wrapInScrollArea(window);
    }
    // A scroll bar takes room across the direction it scrolls.
    const int bar = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QSize size = need;
    if (size.height() > room.height()) {
        size.setWidth(size.width() + bar);
    }
    if (size.width() > room.width()) {
        size.setHeight(size.height() + bar);
    }
    size = size.boundedTo(room);
    if (window->minimumSize() == window->maximumSize()) {
        window->setFixedSize(size);
    } else {
        window->setMaximumSize(need.grownBy(QMargins(0, 0, bar, bar)));
        window->resize(size);
    }
    return true;
}

void moveOnScreen(QWidget* window, QPoint topLeft) {
    const QMargins margins = frameMargins(window);
    const QScreen* screen = screenFor(QRect(topLeft, window->size().grownBy(margins)), window);
    if (screen == nullptr) {
        window->move(topLeft);
        return;
    }
    const QRect area = screen->availableGeometry();
    fitInto(window, area);
    window->move(placedFrame(QRect(topLeft, window->size().grownBy(margins)), area).topLeft());
}

void centreOver(QWidget* window, const QWidget* over) {
    QPoint centre;
    if (over != nullptr) {
        centre = over->frameGeometry().center();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        centre = screen->availableGeometry().center();
    }
    const QMargins margins = frameMargins(window);
    if (const QScreen* screen = screenFor(QRect(centre, QSize(1, 1)), window)) {
        fitInto(window, screen->availableGeometry());
    }
    const QSize frame = window->size().grownBy(margins);
    moveOnScreen(window, centre - QPoint(frame.width() / 2, frame.height() / 2));
}

void bringToFront(QWidget* window) {
    if (window == nullptr || !window->isVisible()) {
        return;
    }
    if (window->isMinimized()) {
        window->showNormal();
    }
    window->raise();
    window->activateWindow();
}

} // namespace ui
