#pragma once

class QObject;
class QWidget;

namespace ui {

// Makes `stand` modal for `window` alone, for as long as `stand` is on the screen: the window
// takes no clicks, keys or wheel turns, and a click on it or its activation brings `stand` to
// the front. Unlike the window system's modality this leaves the window's close button
// working, so a window with an open box can always be closed; and other windows stay usable.
void modalFor(QWidget* stand, QWidget* window);

// Keeps a part of a window (a status line and its buttons) or a shortcut of it usable while
// the window has a box open: what it offers (choosing another port, the trace) is how a person
// gets out of the trouble the box is about.
void usableUnderBoxes(QObject* part);

} // namespace ui
