#include "ui/StaleMarks.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace ui {

namespace {

constexpr auto kStaleProperty = "stale";
// The tooltip a field had before it was first marked (what a click on it does): it comes back
// with a good value, and follows the reason while the field is marked.
constexpr auto kOwnTipProperty = "kr420OwnToolTip";

void setText(QLineEdit* box, const QString& text) {
    // Only changed texts are set: a repaint twice a second per box is not free.
    if (box->text() != text) {
        box->setText(text);
    }
}

} // namespace

void StaleMarks::show(QLineEdit* box, const app::Reading& reading, const QDateTime& at) {
    setText(box, reading.text);
    app::LastGood& last = m_fields[box];
    last.update(reading, at);
    mark(box, last.stale(), last.toolTip());
}

void StaleMarks::show(QLabel* label, const app::Reading& reading, const QDateTime& at) {
    if (label->text() != reading.text) {
        label->setText(reading.text);
    }
    app::LastGood& last = m_fields[label];
    last.update(reading, at);
    mark(label, last.stale(), last.toolTip());
}

void StaleMarks::showPlain(QLineEdit* box, const QString& text) {
    setText(box, text);
    mark(box, false, {});
}

void StaleMarks::showMarked(QLineEdit* box, const QString& text, const QString& why) {
    setText(box, text);
    mark(box, true, why);
}

void StaleMarks::showChoice(QComboBox* list, std::optional<int> index, const QString& why,
                            const QDateTime& at) {
    app::LastGood& last = m_fields[list];
    if (index && *index >= 0 && *index < list->count()) {
        list->setCurrentIndex(*index);
        m_lastIndex[list] = *index;
        last.update({list->itemText(*index), true, {}}, at);
        mark(list, false, {});
        return;
    }
    // The last entry read stays, marked; a list that never read one shows none rather than an
    // entry the meter never reported.
    const auto kept = m_lastIndex.find(list);
    list->setCurrentIndex(kept != m_lastIndex.end() ? kept->second : -1);
    last.update({{}, false, why}, at);
    mark(list, true, last.toolTip());
}

void StaleMarks::showChoiceMarked(QComboBox* list, const QString& why) {
    const auto kept = m_lastIndex.find(list);
    list->setCurrentIndex(kept != m_lastIndex.end() ? kept->second : -1);
    mark(list, true, why);
}

void StaleMarks::markShown(QWidget* field, const QString& why) {
    mark(field, true, why);
}

bool StaleMarks::isStale(const QWidget* field) {
    return field->property(kStaleProperty).toBool();
}

void StaleMarks::mark(QWidget* field, bool stale, const QString& reason) {
    if (!field->property(kOwnTipProperty).isValid()) {
        field->setProperty(kOwnTipProperty, field->toolTip());
    }
    const QString own = field->property(kOwnTipProperty).toString();
    const QString toolTip = !stale || own.isEmpty() ? (stale ? reason : own) : reason + u'\n' + own;
    if (field->toolTip() != toolTip) {
        field->setToolTip(toolTip);
    }
    if (isStale(field) == stale) {
        return;
    }
    field->setProperty(kStaleProperty, stale);
    // Muted: the colour the platform gives placeholder text, on the field's own background.
    QPalette palette = field->palette();
    const QPalette platform = QApplication::palette(field);
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        for (const auto role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText}) {
            palette.setColor(group, role,
                             platform.color(group, stale ? QPalette::PlaceholderText : role));
        }
    }
    field->setPalette(palette);
}

} // namespace ui
