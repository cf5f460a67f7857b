#include "ui/StatusLine.h"

#include <QEvent>

namespace ui {

StatusLine::StatusLine(QWidget* parent) : QStatusBar(parent) {}

std::vector<QRect> StatusLine::places() const {
    // Where each item sits, and the heights the bar's own height is made from.
    std::vector<QRect> places;
    for (const QObject* child : children()) {
        if (!child->isWidgetType()) {
            continue;
        }
        const auto* item = static_cast<const QWidget*>(child);
        places.push_back(item->isVisible() ? item->geometry() : QRect());
        places.emplace_back(0, 0, item->minimumSizeHint().height(), item->sizeHint().height());
    }
    return places;
}

bool StatusLine::event(QEvent* event) {
    // The bar's layout has placed the items before this runs.
    if (event->type() == QEvent::LayoutRequest) {
        std::vector<QRect> now = places();
        if (now == m_places) {
            return QWidget::event(event);
        }
        m_places = std::move(now);
    }
    return QStatusBar::event(event);
}

} // namespace ui
