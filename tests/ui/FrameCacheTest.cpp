// A reading box that draws its frame once looks, pixel for pixel, as one the style draws each
// time: through text changes, focus, a stale mark, disabled, and a new size; and drawn larger
// than on the screen.

#include "ui/FrameCache.h"
#include "ui/Repaints.h"
#include "ui/StaleMarks.h"

#include <QBackingStore>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTest>
#include <qpa/qplatformbackingstore.h>

#include <functional>

class FrameCacheTest : public QObject {
    Q_OBJECT
private slots:
    void boxLooksAsTheStyleDrawsIt();
    void boxDrawnLargerLooksAsTheStyleDrawsIt();
    void boxUnderAStyleSheetLooksAsTheStyleDrawsIt();
    void boxThatTakesTypingKeepsTheStyle();
};

namespace {

// Set up as the main window's reading boxes are.
QLineEdit* readingBox(QWidget* parent, int x) {
    auto* box = new QLineEdit(QStringLiteral("----"), parent);
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignCenter);
    QFont font = box->font();
    font.setPointSizeF(13.5);
    box->setFont(font);
    box->setGeometry(x, 10, 169, 40);
    ui::paintsItsOwnBackground(box);
    return box;
}

// A window with two reading boxes side by side, the first drawing its frame once.
struct TwoBoxes {
    explicit TwoBoxes(int height) {
        window.resize(420, height);
        cached = readingBox(&window, 10);
        plain = readingBox(&window, 200);
        ui::drawsItsFrameOnce(cached);
    }
    QWidget window;
    QLineEdit* cached = nullptr;
    QLineEdit* plain = nullptr;
};

} // namespace

// Each step is done to one box, the window is painted into its backing store (what the screen
// shows), and the box's pixels are taken; then the same for the other box. A step that reuses a
// picture drawn for an earlier look would show here.
void FrameCacheTest::boxLooksAsTheStyleDrawsIt() {
    TwoBoxes boxes(120);
    QWidget& window = boxes.window;
    QLineEdit* cached = boxes.cached;
    QLineEdit* plain = boxes.plain;
    auto* elsewhere = new QPushButton(QStringLiteral("Charts"), &window);
    elsewhere->setGeometry(10, 70, 100, 30);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    elsewhere->setFocus(Qt::TabFocusReason); // not the first box, which the window gave it to
    QTRY_VERIFY(elsewhere->hasFocus());

    ui::StaleMarks marks;
    const std::vector<std::pair<const char*, std::function<void(QLineEdit*)>>> steps{
        {"first text", [](QLineEdit*) {}},
        {"a reading", [](QLineEdit* box) { box->setText(QStringLiteral("123.46  SCFM")); }},
        {"another reading", [](QLineEdit* box) { box->setText(QStringLiteral("0.07  SCFM")); }},
        {"focused", [](QLineEdit* box) { box->setFocus(Qt::TabFocusReason); }},
        {"focused, new text",
         [](QLineEdit* box) {
             box->setFocus(Qt::TabFocusReason);
             box->setText(QStringLiteral("1.5  SCFM"));
         }},
        {"focus gone", [elsewhere](QLineEdit*) { elsewhere->setFocus(Qt::TabFocusReason); }},
        {"stale",
         [&marks](QLineEdit* box) {
             marks.showMarked(box, QStringLiteral("----"), QStringLiteral("no response"));
         }},
        {"disabled", [](QLineEdit* box) { box->setEnabled(false); }},
        {"enabled, good again",
         [&marks](QLineEdit* box) {
             box->setEnabled(true);
             marks.showPlain(box, QStringLiteral("2.25  SCFM"));
         }},
        {"another palette",
         [](QLineEdit* box) {
             QPalette palette = box->palette();
             palette.setColor(QPalette::Window, QColor(0xdd, 0xe4, 0xee));
             box->setPalette(palette);
         }},
        {"wider", [](QLineEdit* box) { box->resize(180, 44); }},
    };
    for (const auto& [name, step] : steps) {
        QImage shown[2];
        for (int i = 0; i < 2; ++i) {
            QLineEdit* box = i == 0 ? cached : plain;
            step(box);
            if (std::string_view(name).starts_with("focused")) {
                QTRY_VERIFY(box->hasFocus());
            }
            window.repaint();
            shown[i] = window.backingStore()->handle()->toImage().copy(box->geometry());
        }
        QVERIFY2(!shown[0].isNull() && shown[0] == shown[1], name);
    }
}

// A window drawn larger than on the screen (into a picture for a high-density screen, or through a
// painter that zooms) must not show the box's small picture enlarged.
void FrameCacheTest::boxDrawnLargerLooksAsTheStyleDrawsIt() {
    TwoBoxes boxes(60);
    QWidget& window = boxes.window;
    QLineEdit* cached = boxes.cached;
    QLineEdit* plain = boxes.plain;
    for (QLineEdit* box : {cached, plain}) {
        box->setFocusPolicy(Qt::NoFocus); // alike, neither with the window's first focus
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (const qreal scale : {2.0, 1.5}) {
        const QSize size = (QSizeF(window.size()) * scale).toSize();
        QImage dense(size, QImage::Format_ARGB32_Premultiplied);
        dense.setDevicePixelRatio(scale);
        dense.fill(Qt::white);
        window.render(&dense);
        QImage zoomed(size, QImage::Format_ARGB32_Premultiplied);
        zoomed.fill(Qt::white);
        QPainter painter(&zoomed);
        painter.scale(scale, scale);
        window.render(&painter);
        painter.end();
        const std::pair<const char*, QImage> drawings[]{{"a denser picture", dense},
                                                        {"zoomed", zoomed}};
        for (const auto& drawn : drawings) {
            const auto shown = [&drawn, scale](const QWidget* box) {
                const QRectF area(QPointF(box->pos()) * scale, QSizeF(box->size()) * scale);
                return drawn.second.copy(area.toAlignedRect());
            };
            QVERIFY2(shown(cached) == shown(plain),
                     qPrintable(QStringLiteral("%1, %2").arg(drawn.first).arg(scale)));
        }
    }
}

// An application style sheet (Qt's -stylesheet option) over a style that is not the desktop's
// default: the box is drawn in that style, as the rest of the window is.
void FrameCacheTest::boxUnderAStyleSheetLooksAsTheStyleDrawsIt() {
    const QString before = QApplication::style()->name();
    const auto restore = qScopeGuard([&before] {
        qApp->setStyleSheet(QString());
        QApplication::setStyle(before);
    });
    QApplication::setStyle(QStringLiteral("windows"));
    qApp->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));
    TwoBoxes boxes(60);
    QWidget& window = boxes.window;
    QLineEdit* cached = boxes.cached;
    QLineEdit* plain = boxes.plain;
    for (QLineEdit* box : {cached, plain}) {
        box->setFocusPolicy(Qt::NoFocus);
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.repaint();
    const QImage shown = window.backingStore()->handle()->toImage();
    QCOMPARE(shown.copy(cached->geometry()), shown.copy(plain->geometry()));
}

// A box a person types in may have a frame that a platform style animates: it is drawn by the
// application's style itself.
void FrameCacheTest::boxThatTakesTypingKeepsTheStyle() {
    QWidget window;
    QLineEdit* box = readingBox(&window, 10);
    box->setReadOnly(false);
    ui::drawsItsFrameOnce(box);
    QCOMPARE(box->style(), QApplication::style());
}

QTEST_MAIN(FrameCacheTest)
#include "FrameCacheTest.moc"
