#pragma once

#include <QString>
#include <QVector>

namespace app {

enum class AlarmWording { MainWindow, ConfigWindow };

struct AlarmLine {
    enum class Colour { Keep, Red, Black };
    QString text;
    Colour colour = Colour::Keep;
};

// What one decoding pass does to a window's alarm lines.
struct AlarmUpdate {
    bool clearAll = false;    // every line is emptied first
    QVector<AlarmLine> lines; // lines 0.. that get a text
};

// Decodes the reply to the alarm-word request for a window with `lineCount` lines.
[[nodiscard]] AlarmUpdate decodeAlarms(bool answered, const QString& reply, AlarmWording wording,
                                       int lineCount);

} // namespace app
