#pragma once

#include "app/Alarms.h"

#include <QLabel>
#include <QList>

namespace ui {

// Writes one decoding pass into a window's alarm labels. Lines beyond the labels are dropped.
inline void showAlarmLines(const QList<QLabel*>& labels, const app::AlarmUpdate& update) {
    // Texts and colours are only touched when they change: restyling a label is not free, and
    // this runs twice a second.
    const auto setText = [](QLabel* label, const QString& text) {
        if (label->text() != text) {
            label->setText(text);
        }
    };
    if (update.clearAll) {
        for (QLabel* label : labels) {
            setText(label, QString());
        }
    }
    for (qsizetype i = 0; i < update.lines.size() && i < labels.size(); ++i) {
        QLabel* label = labels.at(i);
        const app::AlarmLine& line = update.lines.at(i);
        setText(label, line.text);
        QString style;
        if (line.colour == app::AlarmLine::Colour::Red) {
            style = QStringLiteral("color: red; font-weight: bold;");
        } else if (line.colour == app::AlarmLine::Colour::Black) {
            style = QStringLiteral("color: black; font-weight: bold;");
        }
        if (!style.isEmpty() && label->styleSheet() != style) {
            label->setStyleSheet(style);
        }
    }
}

} // namespace ui
