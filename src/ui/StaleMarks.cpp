#include "ui/StaleMarks.h"

#include <QApplication>
#include <QLineEdit>

namespace ui {

namespace {

constexpr auto kStaleProperty = "stale";

void setText(QLineEdit* box, const QString& text) {
    // Only changed texts are set: a repaint twice a second per box is not free.
    if (box->text() != text) {
        box->setText(text);
    }
}

} // namespace

void StaleMarks::show(QLineEdit* box, const app::Reading& reading, const QDateTime& at) {
    setText(box, reading.text);
    app::LastGood& last = m_boxes[box];
    last.update(reading, at);
    mark(box, last.stale(), last.toolTip());
}

void StaleMarks::showPlain(QLineEdit* box, const QString& text) {
    setText(box, text);
    mark(box, false, {});
}

bool StaleMarks::isStale(const QLineEdit* box) {
    return box->property(kStaleProperty).toBool();
}

void StaleMarks::mark(QLineEdit* box, bool stale, const QString& toolTip) {
    if (box->toolTip() != toolTip) {
        box->setToolTip(toolTip);
    }
    if (isStale(box) == stale) {
        return;
    }
    box->setProperty(kStaleProperty, stale);
    // Muted: the colour the platform gives placeholder text, on the box's own background.
    QPalette palette = box->palette();
    const QPalette platform = QApplication::palette(box);
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Text,
                         platform.color(group, stale ? QPalette::PlaceholderText : QPalette::Text));
    }
    box->setPalette(palette);
}

} // namespace ui
