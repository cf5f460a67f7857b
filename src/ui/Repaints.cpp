#include "ui/Repaints.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace ui {

void paintsItsOwnBackground(QWidget* widget) {
    widget->setAutoFillBackground(true);
}

namespace {

constexpr auto kCountersPeriod = std::chrono::milliseconds(1000);
constexpr auto kGrace = std::chrono::milliseconds(500);

// A plain label's width with `text` in it.
int widthWith(const QLabel& label, const QString& text) {
    const QMargins margins = label.contentsMargins();
    return label.fontMetrics().horizontalAdvance(text) + margins.left() + margins.right() +
           2 * label.margin();
}

// The text a label is to show next, and when it last changed; lives as the label's child.
class PacedText : public QObject {
public:
    explicit PacedText(QLabel* label) : QObject(label), m_label(label) {
        setObjectName(QStringLiteral("kr420PacedText"));
        paintsItsOwnBackground(label); // the bar under it is not drawn again with each count
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &PacedText::apply);
    }

    void show(const QString& text, bool now) {
        m_pending = text;
        const auto since = std::chrono::milliseconds(m_shown.isValid() ? m_shown.elapsed() : 0);
        // A text wider than the label's place moves the line beside it, which repaints whole
        // anyway: it is shown at once, so the count is not behind when the line moves. Only a
        // longer text is measured, as measuring lays the text out.
        const bool wider = text.size() > m_label->text().size() &&
                           widthWith(*m_label, text) > m_label->sizeHint().width();
        if (now || wider || !m_shown.isValid() || since >= kCountersPeriod) {
            apply();
        } else if (!m_timer.isActive() && m_label->text() != text) {
            // Counters that keep moving come again within the grace and are shown then; the
            // timer only shows the last of them when they stop.
            m_timer.start(kCountersPeriod - since + kGrace);
        }
    }

private:
    void apply() {
        m_timer.stop();
        if (m_label->text() == m_pending) {
            return;
        }
        m_label->setText(m_pending);
        m_shown.start();
    }

    QLabel* m_label;
    QString m_pending;
    QElapsedTimer m_shown;
    QTimer m_timer{this};
};

} // namespace

void RoomyLabel::reserveRoom(const QString& widest) {
    m_room = widthWith(*this, widest);
    updateGeometry();
}

QSize RoomyLabel::sizeHint() const {
    const QSize hint = QLabel::sizeHint();
    return {std::max(hint.width(), m_room), hint.height()};
}

void showCounters(QLabel* label, const QString& text, bool now) {
    // Only a PacedText carries that name.
    auto* paced = static_cast<PacedText*>(
        label->findChild<QObject*>(QStringLiteral("kr420PacedText"), Qt::FindDirectChildrenOnly));
    if (paced == nullptr) {
        paced = new PacedText(label);
    }
    paced->show(text, now);
}

} // namespace ui
