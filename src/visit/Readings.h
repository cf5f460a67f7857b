#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace meterlink {
class SerialLink;
}

namespace visit {

// One live value as the meter gave it: its value text and the unit in force.
struct Reading {
    QString quantity;
    int parameter = 0;
    QString value;
    QString unit;
    bool answered = false;
};

// The live values and the alarm word at one moment, for the visit's record.
struct Snapshot {
    QDateTime time;
    std::vector<Reading> readings; // flow, temperature, total, elapsed time, alarm word
    QStringList alarms;            // the conditions the alarm word holds, in table order
    QString alarmStatus;           // "No alarms", "No response" or "Unknown alarm"; else empty
};

// Reads the units, the four live values and the alarm word. For conversation threads.
[[nodiscard]] Snapshot readSnapshot(meterlink::SerialLink& link);

// The snapshot as CSV text: quantity, parameter, value, unit, and "no answer" where the meter
// gave none; the alarms follow as rows of their own.
[[nodiscard]] QString snapshotCsv(const Snapshot& snapshot);

} // namespace visit
