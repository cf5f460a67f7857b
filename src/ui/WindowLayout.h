#pragma once

#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace ui {

// Window layouts are laid out in twips (1/1440 inch): 15 to a pixel at 96 dpi.
[[nodiscard]] constexpr int twips(int t) {
    return t / 15;
}

inline void placeTwips(QWidget* w, int x, int y, int width, int height) {
    w->setGeometry(twips(x), twips(y), twips(width), twips(height));
}

// Moves a window to `topLeft`, pulled back inside the screen where it would stick out of it.
inline void moveOnScreen(QWidget* window, QPoint topLeft) {
    const QScreen* screen = QGuiApplication::screenAt(topLeft);
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        const QSize size = window->frameGeometry().size();
        topLeft.setX(std::clamp(topLeft.x(), area.left(),
                                std::max(area.left(), area.right() - size.width())));
        topLeft.setY(std::clamp(topLeft.y(), area.top(),
                                std::max(area.top(), area.bottom() - size.height())));
    }
    window->move(topLeft);
}

// Centres a window over another one (nothing when there is none), kept on the screen.
inline void centreOver(QWidget* window, const QWidget* over) {
    if (over != nullptr) {
        moveOnScreen(window, over->frameGeometry().center() -
                                 QPoint(window->width() / 2, window->height() / 2));
    }
}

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
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; "
                                         "font-weight: bold; font-size: 9.75pt; }")
                              .arg(QLatin1String(background)));
    return button;
}

} // namespace ui
