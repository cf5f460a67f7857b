#pragma once

class QWidget;

namespace ui {

// A box whose text changes often but whose frame does not: the style's frame (a rounded,
// antialiased outline over the whole box) is drawn once into a picture and copied with each new
// text. Same pixels as before; a box that does not fill its own background, or that is drawn
// scaled, is drawn by the style as it always was.
void drawsItsFrameOnce(QWidget* box);

} // namespace ui
