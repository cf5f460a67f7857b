#pragma once

#include <QRect>
#include <QWidget>

namespace shell {

// Window layouts are laid out in twips (1/1440 inch): 15 to a pixel at 96 dpi.
[[nodiscard]] constexpr int twips(int t) { return t / 15; }

inline void placeTwips(QWidget* w, int x, int y, int width, int height)
{
    w->setGeometry(twips(x), twips(y), twips(width), twips(height));
}

} // namespace shell
