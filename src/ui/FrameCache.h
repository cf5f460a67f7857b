#pragma once

class QLineEdit;

namespace ui {

// A box whose text changes often but whose frame does not: the style's frame (a rounded,
// antialiased outline over the whole box) is drawn once into a picture and copied with each new
// text. Same pixels as before; a box that does not fill its own background, or that is drawn
// scaled, is drawn by the style as it always was. Only for a box nobody types in: a platform
// style may animate the frame of one that takes typing, and a picture would hold one moment of it.
void drawsItsFrameOnce(QLineEdit* box);

} // namespace ui
