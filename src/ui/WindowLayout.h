#pragma once

#include <QFont>
#include <QLabel>
#include <QMargins>
#include <QPalette>
#include <QPoint>
#include <QPushButton>
#include <QRect>
#include <QWidget>

namespace ui {

// Window layouts are laid out in twips (1/1440 inch): 15 to a pixel at 96 dpi.
[[nodiscard]] constexpr int twips(int t) {
    return t / 15;
}

inline void placeTwips(QWidget* w, int x, int y, int width, int height) {
    w->setGeometry(twips(x), twips(y), twips(width), twips(height));
}

// The frame the window system puts around a window: its own once the window system has told
// it, before that the frame of another window on the screen, failing that a usual title bar.
[[nodiscard]] QMargins frameMargins(const QWidget* window);

// Where a window frame goes that should stand at `frame`: moved by as little as it takes to lie
// inside `area`. A frame larger than the area keeps its top-left corner (and so its title bar)
// inside it.
[[nodiscard]] QRect placedFrame(QRect frame, const QRect& area);

// Gives a window whose frame does not fit into `area` a scroll area over its content, and
// shrinks the window to the area. True when the window scrolls. A window with a layout of its
// own is only shrunk to the area (false).
bool fitInto(QWidget* window, const QRect& area);

// Moves a window's frame to `topLeft`, then inside the available area of the screen it opens
// on (title bar included); a window too large for that area scrolls its content.
void moveOnScreen(QWidget* window, QPoint topLeft);

// Centres a window over another one, or over the screen when there is none, kept on the screen.
void centreOver(QWidget* window, const QWidget* over);

// Brings a window that is on the screen to the front and gives it the keyboard.
void bringToFront(QWidget* window);

// A fixed-size window on a white background, as all the meter windows are.
inline void setUpFixedWhiteWindow(QWidget* window, int widthTwips, int heightTwips) {
    window->setFixedSize(twips(widthTwips), twips(heightTwips));
    window->setAutoFillBackground(true);
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, Qt::white);
    window->setPalette(pal);
}

inline QLabel* boldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// The big push buttons: bold white text on a dark background ("#656565" or "#123456").
inline QPushButton* mainButton(const char* name, const QString& caption, const char* background,
                               QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(true); // Enter presses a focused button, as Space does
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; "
                                         "font-weight: bold; font-size: 9.75pt; }")
                              .arg(QLatin1String(background)));
    return button;
}

} // namespace ui
