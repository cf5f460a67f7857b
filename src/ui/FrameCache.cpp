#include "ui/FrameCache.h"

#include <QApplication>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionFrame>
#include <QWidget>

#include <cmath>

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
    // The panel is drawn over the box's own background fill, which covers the whole box: the
    // picture starts from the same fill, so every pixel comes out as a direct paint would make
    // it. Anything that would blend or scale the copy differently is drawn directly instead.
    bool drawFromCache(const QStyleOption* option, QPainter* painter, const QWidget* widget) const {
        if (widget == nullptr || !widget->autoFillBackground() || option->rect != widget->rect() ||
            option->rect.isEmpty()) {
            return false;
        }
        const QBrush background = widget->palette().brush(widget->backgroundRole());
        const QTransform& world = painter->worldTransform();
        const qreal ratio = painter->device()->devicePixelRatio();
        if (background.style() != Qt::SolidPattern || !background.isOpaque() ||
            world.type() > QTransform::TxTranslate || world.dx() != std::floor(world.dx()) ||
            world.dy() != std::floor(world.dy()) || painter->opacity() != 1.0 ||
            painter->compositionMode() != QPainter::CompositionMode_SourceOver || ratio != 1.0) {
            return false;
        }
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        const QString key = QStringLiteral("kr420-panel-%1x%2-%3-%4-%5-%6-%7-%8-%9")
                                .arg(option->rect.width())
                                .arg(option->rect.height())
                                .arg(static_cast<int>(option->state))
                                .arg(option->palette.cacheKey())
                                .arg(static_cast<int>(option->palette.currentColorGroup()))
                                .arg(background.color().rgba())
                                .arg(frame != nullptr ? frame->lineWidth : -1)
                                .arg(frame != nullptr ? frame->midLineWidth : -1)
                                .arg(static_cast<int>(option->direction));
        QPixmap picture;
        if (!QPixmapCache::find(key, &picture)) {
            picture = QPixmap(option->rect.size());
            picture.fill(background.color());
            QPainter on(&picture);
            on.setPen(painter->pen());
            on.setBrush(painter->brush());
            on.setFont(painter->font());
            on.setRenderHints(painter->renderHints());
            on.translate(-option->rect.topLeft());
            QProxyStyle::drawPrimitive(PE_PanelLineEdit, option, &on, widget);
            on.end();
            QPixmapCache::insert(key, picture);
        }
        painter->drawPixmap(option->rect.topLeft(), picture);
        return true;
    }
};

} // namespace

void drawsItsFrameOnce(QWidget* box) {
    // One style for every such box, living as long as the application.
    static QPointer<FrameCacheStyle> style;
    if (style == nullptr) {
        style = new FrameCacheStyle();
        style->setParent(qApp);
    }
    box->setStyle(style);
}

} // namespace ui
