#pragma once

// Finds a box on the screen, as a person sees it.

#include <QApplication>
#include <QWidget>

// The first visible box of type `Box` (a message box, an input box), or null.
template <typename Box> Box* openBox() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<Box*>(w); box != nullptr && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}
