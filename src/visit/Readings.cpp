/*
 * Reads a meter's live values and alarm word at one moment and turns them into CSV rows for a
 * service visit's record. readSnapshot sends all seven reads as one batch. It then asks the replay
 * for them one by one, in the same order, and applies the two unit codes before it reads the
 * values they qualify. snapshotCsv writes one row per reading, then the alarm rows.
 */
#include "visit/Readings.h"

#include "app/Alarms.h"
#include "link/ParameterAccess.h"
#include "link/Protocol.h"
#include "link/SerialLink.h"
#include "tables/FileHelpers.h"
#include "tables/NumberFormat.h"
#include "tables/Units.h"

namespace visit {

namespace {

// Every condition the alarm word can hold gets a line.
constexpr int kAllAlarms = 16;

} // namespace

Snapshot readSnapshot(meterlink::SerialLink& serialLink) {
    Snapshot s;
    s.time = QDateTime::currentDateTime();
    // The reads go to the link as one batch; the code below takes its replies in their order.
    meterlink::BatchItems items;
    // The unit codes come first, then flow, temperature, total and elapsed time, then the alarm
    // word; the read calls below follow this order exactly.
    for (const int parameter : {22, 38, 0, 12, 20, 21, 106}) {
        items.push_back({meterlink::readRequest(parameter), {}});
    }
    meterlink::BatchReplay link(serialLink, items, serialLink.SendBatch(items));
    // Returns whether the meter answered; an unanswered read leaves the value empty, not the text
    // of a failed reply.
    const auto read = [&link](int parameter, QString& value) {
        QString reply;
        const bool answered = link.SendCommand(meterlink::readRequest(parameter), reply);
        value = answered ? meterlink::valueField(reply) : QString();
        return answered;
    };
    tables::CurrentUnits units;
    QString code;
    const bool flowUnit = read(22, code);
    units.applyFlowCode(static_cast<int>(tables::LeadingInteger(code)));
    const bool tempUnit = read(38, code);
    units.applyTempCode(static_cast<int>(tables::LeadingInteger(code)));
    // Units hold only when their code was read: with no flow unit code, flow and total carry no
    // unit.
    const struct {
        const char* quantity;
        int parameter;
        QString unit;
    } values[] = {{"Flow", 0, flowUnit ? units.FlowUnit : QString()},
                  {"Temperature", 12, tempUnit ? units.TempUnit : QString()},
                  {"Total", 20, flowUnit ? units.TotalUnit : QString()},
                  {"Elapsed time", 21, QStringLiteral("Hr")}};
    for (const auto& v : values) {
        Reading r{QLatin1String(v.quantity), v.parameter, {}, v.unit, false};
        r.answered = read(v.parameter, r.value);
        // An unanswered value also drops its unit, even the fixed "Hr" of elapsed time, so the row
        // shows only "no answer".
        if (!r.answered) {
            r.unit.clear();
        }
        s.readings.push_back(r);
    }
    QString reply;
    // The alarm word is read outside the lambda because decodeAlarms needs the whole reply and
    // whether it was answered.
    const bool answered = link.SendCommand(meterlink::readRequest(106), reply);
    s.readings.push_back(
        {QStringLiteral("Alarm word"), 106, meterlink::valueField(reply), {}, answered});
    const app::AlarmUpdate update =
        app::decodeAlarms(answered, reply, app::AlarmWording::MainWindow, kAllAlarms);
    // Red lines are the conditions the word holds; any other line is a status, and the last one
    // wins.
    for (const app::AlarmLine& line : update.lines) {
        if (line.colour == app::AlarmLine::Colour::Red) {
            s.alarms << line.text;
        } else {
            s.alarmStatus = line.text;
        }
    }
    return s;
}

QString snapshotCsv(const Snapshot& snapshot) {
    QString csv = QStringLiteral("Quantity,Parameter,Value,Unit,Note\r\n");
    for (const Reading& r : snapshot.readings) {
        csv += tables::csvField(r.quantity) + u',' + QString::number(r.parameter) + u',' +
               tables::csvField(r.value) + u',' + tables::csvField(r.unit) + u',' +
               (r.answered ? QString() : QStringLiteral("no answer")) + QStringLiteral("\r\n");
    }
    // A status replaces the list: with "No alarms" the CSV gets the single row "Alarm,106,No
    // alarms,,".
    const QStringList alarms =
        snapshot.alarmStatus.isEmpty() ? snapshot.alarms : QStringList{snapshot.alarmStatus};
    for (const QString& alarm : alarms) {
        csv += QStringLiteral("Alarm,106,") + tables::csvField(alarm) + QStringLiteral(",,\r\n");
    }
    return csv;
}

} // namespace visit
