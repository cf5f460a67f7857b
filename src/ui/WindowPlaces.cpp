/*
 * Remembers and restores where each named window stood, separately for each screen layout, and
 * works out first placements and table column widths. placeWindow attaches one PlaceKeeper to a
 * window. Whenever the program hides that window, the keeper writes its frame position and content
 * size into QSettings. The key is built from the window's object name and the screenLayoutKey of
 * the current screens. The next placeWindow reads that entry back through storedPlace, resizes the
 * window and moves it into the screen area that holds most of it (keptFrame); without an entry the
 * caller's firstPlace does the placing, for which chartPlaces lays out a main window and its
 * charts.
 */
#include "ui/WindowPlaces.h"

#include "app/AppInfo.h"
#include "ui/WindowLayout.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QWidget>

#include <algorithm>

namespace ui {

namespace {

const char* const kGroup = "Window Places";
const char* const kKept = "kr420PlaceKept"; // the window has its PlaceKeeper

// Builds "Window Places/<name>/<layout>"; QSettings treats each slash as a group level, so the
// same window keeps a separate place for every screen layout.
QString placeKey(const QString& window, const QList<QRect>& areas) {
    return QLatin1String(kGroup) + u'/' + window + u'/' + screenLayoutKey(areas);
}

// Keeps the window's place whenever the program hides it (closed, or hidden at the end). A
// hide from the window system (minimised) keeps the place it had before.
class PlaceKeeper : public QObject {
public:
    // Parented to the window, so the keeper is deleted with it and never outlives m_window.
    explicit PlaceKeeper(QWidget* window) : QObject(window), m_window(window) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only hides the program causes (close() or hide()) are kept, and a window without an
        // object name is skipped since its key would lack the name part. For a top-level widget
        // pos() is the frame's top-left and size() the content size, which is what placeWindow
        // reads back.
        if (watched == m_window && event->type() == QEvent::Hide && !event->spontaneous() &&
            !m_window->objectName().isEmpty()) {
            QSettings store;
            storePlace(store, m_window->objectName(), screenAreas(),
                       QRect(m_window->pos(), m_window->size()));
        }
        // Returns false so the hide still reaches the window.
        return false;
    }

private:
    QWidget* m_window;
};

// Intersection area, 0 when the rectangles do not meet; keptFrame ranks screens by it.
int overlap(const QRect& a, const QRect& b) {
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : common.width() * common.height();
}

} // namespace

QString windowTitle(const QString& name) {
    return app::AppTitle() + QStringLiteral(" - ") + name;
}

void setUpWindow(QWidget* window, const QString& name) {
    window->setWindowTitle(windowTitle(name));
    // A repeated call only retitles the window: finding the named shortcut means Escape is already
    // wired to close.
    if (window->findChild<QShortcut*>(QStringLiteral("escapeCloses")) != nullptr) {
        return;
    }
    // A shortcut of the window, so a list's open pop-up and an open box take Escape first.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    escape->setObjectName(QStringLiteral("escapeCloses"));
    QObject::connect(escape, &QShortcut::activated, window, &QWidget::close);
}

QString screenLayoutKey(const QList<QRect>& areas) {
    // Two screens 1920x1040 at 0,0 and 1280x1024 at 1920,0 give "1920x1040+0+0_1280x1024+1920+0";
    // a reordered or resized set of screens gives another key and so no stored place.
    QStringList parts;
    for (const QRect& a : areas) {
        parts << QStringLiteral("%1x%2+%3+%4").arg(a.width()).arg(a.height()).arg(a.x()).arg(a.y());
    }
    return parts.join(u'_');
}

std::optional<QRect> storedPlace(QSettings& store, const QString& window,
                                 const QList<QRect>& areas) {
    const QVariant value = store.value(placeKey(window, areas));
    const QRect place = value.toRect();
    // A missing entry, or one that is not a valid rectangle such as one of zero width, counts as
    // no place, so placeWindow falls back to firstPlace.
    if (!value.isValid() || !place.isValid()) {
        return std::nullopt;
    }
    return place;
}

void storePlace(QSettings& store, const QString& window, const QList<QRect>& areas,
                const QRect& geometry) {
    store.setValue(placeKey(window, areas), geometry);
}

QRect keptFrame(const QRect& frame, const QList<QRect>& areas) {
    if (areas.isEmpty()) {
        return frame;
    }
    // std::max_element keeps the first of equal largest overlaps, so ties go to the earlier
    // screen; a frame on no screen at all goes to the first area.
    const auto most =
        std::max_element(areas.begin(), areas.end(), [&frame](const QRect& a, const QRect& b) {
            return overlap(frame, a) < overlap(frame, b);
        });
    return placedFrame(frame, overlap(frame, *most) > 0 ? *most : areas.first());
}

ChartPlaces chartPlaces(const QRect& area, const QSize& main, const QList<QRect>& keep,
                        const QList<QSize>& charts) {
    ChartPlaces places;
    int height = 0;
    for (const QSize& c : charts) {
        height = std::max(height, c.height());
    }
    // The main window in the bottom-left corner, a little above the task bar, the charts on
    // top; when that hides what should be seen, the main window goes to the top-left corner
    // and the charts below the part kept in sight.
    const int gap = twips(300);
    int chartsTop = area.top();
    places.main =
        QPoint(area.left(), std::max(area.top(), area.bottom() + 1 - main.height() - gap));
    bool fits = false;
    for (qsizetype i = 0; i < keep.size() && !fits; ++i) {
        if (i == 0) {
            // First choice: charts along the area's top, main window at the bottom; it fits when
            // the charts' lower edge stays above keep[0] as it lies on screen, at main.y plus its
            // offset in the frame.
            fits = area.top() + height <= places.main.y() + keep.at(0).top();
            continue;
        }
        places.main = area.topLeft();
        // Later choices put the main window at the top-left and start the charts just below
        // keep[i]: area top 0 and keep[i] bottom 99 give 100, which fits 600-high charts when the
        // area's bottom is at least 699.
        chartsTop = area.top() + keep.at(i).bottom() + 1;
        fits = chartsTop + height <= area.bottom() + 1;
    }
    if (!fits) {
        // No choice fits, or keep is empty: the charts go to the area's bottom edge, or its top
        // when taller than the area, and the main window stays where the last choice put it.
        chartsTop = std::max(area.top(), area.bottom() + 1 - height);
    }
    int left = area.left();
    for (const QSize& c : charts) {
        // Charts stand left to right in the given order at one common top; placedFrame with the
        // area decides each final corner.
        places.charts << placedFrame(QRect(QPoint(left, chartsTop), c), area).topLeft();
        left += c.width();
    }
    return places;
}

void fitColumns(QTableView* table) {
    table->resizeColumnsToContents();
    QHeaderView* header = table->horizontalHeader();
    // Room for a vertical scroll bar is kept whether one shows yet or not.
    const int room = table->contentsRect().width() -
                     table->style()->pixelMetric(QStyle::PM_ScrollBarExtent) -
                     (table->verticalHeader()->isVisible() ? table->verticalHeader()->width() : 0);
    QList<int> widths;
    int total = 0;
    for (int c = 0; c < header->count(); ++c) {
        widths << header->sectionSize(c);
        total += widths.last();
    }
    // Nothing to do when the columns already fit or the table has none.
    if (total <= room || widths.isEmpty()) {
        return;
    }
    // The widest columns are cut down to a common width, the narrow ones keep theirs.
    QList<int> sorted = widths;
    std::sort(sorted.begin(), sorted.end());
    int cap = 0;
    int narrow = 0;
    // Works from the narrowest column: cap is the room left after the narrow columns, split evenly
    // among the rest, and the first column at least that wide stops the search. With room 300 and
    // widths 50, 200, 150, sorted 50, 150, 200, cap 100 exceeds 50, then (300-50)/2 = 125 does not
    // exceed 150, so the columns become 50, 125, 125.
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const int remaining = static_cast<int>(sorted.size() - i);
        cap = (room - narrow) / remaining;
        if (cap <= sorted.at(i)) {
            break;
        }
        narrow += sorted.at(i);
    }
    for (int c = 0; c < header->count(); ++c) {
        if (widths.at(c) > cap) {
            // Never below the header's minimum section size, so with a small cap the total can
            // still exceed room.
            header->resizeSection(c, std::max(cap, header->minimumSectionSize()));
        }
    }
}

QList<QRect> screenAreas() {
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        areas << screen->availableGeometry();
    }
    return areas;
}

bool placeWindow(QWidget* window, const std::function<void()>& firstPlace) {
    // kKept marks a window that already has its keeper, so repeated calls attach only one.
    if (!window->property(kKept).toBool()) {
        window->setProperty(kKept, true);
        new PlaceKeeper(window);
    }
    QSettings store;
    const QList<QRect> areas = screenAreas();
    const std::optional<QRect> stored = storedPlace(store, window->objectName(), areas);
    if (!stored) {
        firstPlace();
        return false;
    }
    // Only a resizable window takes the stored size, and never below its minimum; a fixed-size
    // window keeps its own.
    if (window->minimumSize() != window->maximumSize()) {
        window->resize(stored->size().expandedTo(window->minimumSize()));
    }
    // The stored top-left is the frame's, and the frame size is rebuilt from the window's actual
    // size plus frameMargins, so keptFrame judges the whole frame against the screens.
    const QRect frame(stored->topLeft(), window->size().grownBy(frameMargins(window)));
    moveOnScreen(window, keptFrame(frame, areas).topLeft());
    return true;
}

} // namespace ui
