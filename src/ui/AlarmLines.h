#pragma once

#include "app/Alarms.h"

#include <QLabel>
#include <QList>

namespace ui {

// Writes one decoding pass into a window's alarm labels. Lines beyond the labels are dropped.
inline void showAlarmLines(const QList<QLabel*>& labels, const app::AlarmUpdate& update) {
    // Each label is written once per pass, and only when its text or colour changes: a label
    // cleared and then given its old text again would be repainted twice a second for nothing.
    for (qsizetype i = 0; i < labels.size(); ++i) {
        QLabel* label = labels.at(i);
        if (i < update.lines.size()) {
            const app::AlarmLine& line = update.lines.at(i);
            if (label->text() != line.text) {
                label->setText(line.text);
            }
            QString style;
            if (line.colour == app::AlarmLine::Colour::Red) {
                style = QStringLiteral("color: red; font-weight: bold;");
            } else if (line.colour == app::AlarmLine::Colour::Black) {
                style = QStringLiteral("color: black; font-weight: bold;");
            }
            if (!style.isEmpty() && label->styleSheet() != style) {
                label->setStyleSheet(style);
            }
        } else if (update.clearAll && !label->text().isEmpty()) {
            label->clear();
        }
    }
}

} // namespace ui
