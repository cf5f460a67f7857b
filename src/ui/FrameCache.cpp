#include "ui/FrameCache.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionFrame>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ui {

namespace {

// The application's style, with a box's panel taken from a picture drawn once for each look.
class FrameCacheStyle : public QProxyStyle {
public:
    FrameCacheStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_PanelLineEdit || !drawFromCache(option, painter, widget)) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
    }

private:
    // What the panel's pixels depend on.
    struct Look {
        QSize size;
        int state = 0;
        qint64 palette = 0;
        QPalette::ColorGroup group = QPalette::Active;
        QRgb background = 0;
        int lineWidth = 0;
        int midLineWidth = 0;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        bool operator==(const Look&) const = default;
    };
    struct Picture {
        Look look;
        QPixmap picture;
    };
    static constexpr std::size_t kMostPictures = 16;

    // The panel is drawn over the box's own background fill, which covers the whole box: the
    // picture starts from the same fill, so every pixel comes out as a direct paint would make
    // it. Anything that would blend or scale the copy differently is drawn directly instead.
    bool drawFromCache(const QStyleOption* option, QPainter* painter, const QWidget* widget) const {
        if (widget == nullptr || !widget->autoFillBackground() || option->rect != widget->rect() ||
            option->rect.isEmpty()) {
            return false;
        }
        const QBrush background = widget->palette().brush(widget->backgroundRole());
        // The device transform, not the world's: a widget drawn through QWidget::render() into a
        // zooming painter or a denser picture keeps its scale there, outside its own painter's
        // world transform.
        const QTransform& toDevice = painter->deviceTransform();
        const qreal ratio = painter->device()->devicePixelRatio();
        if (background.style() != Qt::SolidPattern || !background.isOpaque() ||
            toDevice.type() > QTransform::TxTranslate ||
            toDevice.dx() != std::floor(toDevice.dx()) ||
            toDevice.dy() != std::floor(toDevice.dy()) || painter->opacity() != 1.0 ||
            painter->compositionMode() != QPainter::CompositionMode_SourceOver || ratio != 1.0) {
            return false;
        }
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        const Look look{option->rect.size(),
                        static_cast<int>(option->state),
                        option->palette.cacheKey(),
                        option->palette.currentColorGroup(),
                        background.color().rgba(),
                        frame != nullptr ? frame->lineWidth : -1,
                        frame != nullptr ? frame->midLineWidth : -1,
                        option->direction};
        auto found = std::find_if(m_pictures.begin(), m_pictures.end(),
                                  [&look](const Picture& p) { return p.look == look; });
        if (found == m_pictures.end()) {
            // A stale mark gives a box a palette of its own, so each box may have a few looks;
            // the oldest goes when there are more.
            if (m_pictures.size() >= kMostPictures) {
                m_pictures.erase(m_pictures.begin());
            }
            QPixmap picture(option->rect.size());
            picture.fill(background.color());
            QPainter on(&picture);
            on.setPen(painter->pen());
            on.setBrush(painter->brush());
            on.setFont(painter->font());
            on.setRenderHints(painter->renderHints());
            on.translate(-option->rect.topLeft());
            QProxyStyle::drawPrimitive(PE_PanelLineEdit, option, &on, widget);
            on.end();
            m_pictures.push_back({look, picture});
            found = std::prev(m_pictures.end());
        }
        const QPixmap& picture = found->picture;
        painter->drawPixmap(option->rect.topLeft(), picture);
        return true;
    }

    // Drawn on the UI thread only, from a const drawing call.
    mutable std::vector<Picture> m_pictures;
};

} // namespace

void drawsItsFrameOnce(QLineEdit* box) {
    if (!box->isReadOnly()) {
        return;
    }
    // The proxy draws with another instance of the application's style, made by its name. A
    // style without a name the factory knows (the one a style sheet puts over the application,
    // Qt's -stylesheet option) cannot be made again: the box keeps the application's style.
    if (!QStyleFactory::keys().contains(QApplication::style()->name(), Qt::CaseInsensitive)) {
        return;
    }
    // One style for every such box, living as long as the application.
    static QPointer<FrameCacheStyle> style;
    if (style == nullptr) {
        style = new FrameCacheStyle();
        style->setParent(qApp);
    }
    box->setStyle(style);
}

} // namespace ui
