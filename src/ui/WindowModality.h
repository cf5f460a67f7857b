#pragma once

class QWidget;

namespace ui {

// Makes `stand` modal for `window` alone, for as long as `stand` is on the screen: the window
// takes no clicks, keys or wheel turns, and a click on it or its activation brings `stand` to
// the front. Unlike the window system's modality this leaves the window's close button
// working, so a window with an open box can always be closed; and other windows stay usable.
void modalFor(QWidget* stand, QWidget* window);

} // namespace ui
