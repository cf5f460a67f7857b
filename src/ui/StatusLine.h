#pragma once

#include <QRect>
#include <QStatusBar>

#include <vector>

namespace ui {

// A status line whose items repaint themselves alone when their text changes. QStatusBar
// repaints itself whole (every item, and the window under it) at each layout request, and a
// label sends one with every new text: the link's counters change with each batch of
// exchanges. A request that moves no item and changes no height needs none of that.
class StatusLine : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusLine(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;

private:
    [[nodiscard]] std::vector<QRect> places() const;

    std::vector<QRect> m_places; // of the items, when the bar last laid itself out
};

} // namespace ui
