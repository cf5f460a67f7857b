#pragma once

#include "shell/Alarms.h"

#include <QLabel>
#include <QList>

namespace shell {

// Writes one decoding pass into a window's alarm labels. Lines beyond the labels are dropped.
inline void showAlarmLines(const QList<QLabel*>& labels, const AlarmUpdate& update) {
    if (update.clearAll) {
        for (QLabel* label : labels) {
            label->clear();
        }
    }
    for (qsizetype i = 0; i < update.lines.size() && i < labels.size(); ++i) {
        QLabel* label = labels.at(i);
        const AlarmLine& line = update.lines.at(i);
        label->setText(line.text);
        if (line.colour == AlarmLine::Colour::Red) {
            label->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
        } else if (line.colour == AlarmLine::Colour::Black) {
            label->setStyleSheet(QStringLiteral("color: black; font-weight: bold;"));
        }
    }
}

} // namespace shell
