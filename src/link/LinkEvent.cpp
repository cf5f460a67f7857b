/*
 * Turns link events into text for the trace and the status line: a name for each exchange result,
 * a sentence for each port event, and trace rows of six tab-separated fields. traceField picks the
 * text for one column. An exchange fills every column, while a port event puts its sentence in the
 * Result column and leaves the rest empty apart from the time. timeText keeps, per thread, the
 * formatted local date and time of the last second it saw, so that rows within the same second
 * only add their milliseconds.
 */
#include "link/LinkEvent.h"

#include <QDateTime>

namespace meterlink {

QString resultText(LinkEvent::Result result) {
    using R = LinkEvent::Result;
    switch (result) {
    case R::Ok:
        return QStringLiteral("ok");
    case R::Timeout:
        return QStringLiteral("timeout");
    case R::Checksum:
        return QStringLiteral("checksum");
    case R::Echo:
        return QStringLiteral("echo");
    case R::TooLong:
        return QStringLiteral("too long");
    case R::DeviceGone:
        return QStringLiteral("device gone");
    case R::PortError:
        return QStringLiteral("port error");
    case R::NotSent:
        return QStringLiteral("invalid request, not sent");
    }
    // Reached only for a value outside the listed enumerators, which gets an empty text.
    return {};
}

namespace {

QString portText(const LinkEvent& event) {
    using K = LinkEvent::Kind;
    switch (event.kind) {
    case K::PortOpened:
        return QStringLiteral("port opened: ") + event.device;
    case K::PortOpenFailed:
        return QStringLiteral("port cannot be opened: ") + event.device +
               (event.error.isEmpty() ? QString() : QStringLiteral(" (") + event.error + u')');
    case K::PortLost:
        return QStringLiteral("port lost: ") + event.device;
    case K::PortFollowed:
        return event.previous + QStringLiteral(" is back as ") + event.device;
    case K::PortClosed:
        return QStringLiteral("port closed: ") + event.device;
    case K::OtherMeter:
        return QStringLiteral("another meter on ") + event.device + QStringLiteral(" (serial ") +
               (event.reply.isEmpty() ? QStringLiteral("not read") : event.reply) +
               QStringLiteral("): requests stopped");
    case K::MeterAccepted:
        return QStringLiteral("meter taken on ") + event.device;
    case K::Exchange:
        break;
    }
    // Exchange events have no sentence here; traceField gives them per-column fields instead.
    return {};
}

} // namespace

QStringList traceColumnTitles() {
    return {QStringLiteral("Time"),     QStringLiteral("Request"),       QStringLiteral("Reply"),
            QStringLiteral("Attempts"), QStringLiteral("Duration (ms)"), QStringLiteral("Result")};
}

// "2024-05-01 14:03:22.123" or "14:03:22.123", local time. The conversion to local time is
// the dear part of a trace line, and rows come many to a second: it is made once a second.
QString timeText(qint64 wallMs, bool withDate) {
    struct Second {
        qint64 number = -1;
        QString date; // "2024-05-01 "
        QString time; // "14:03:22."
    };
    // thread_local gives each thread its own cache, so rows formatted on different threads need no
    // lock.
    thread_local Second cached;
    // Rounds down for times before the epoch: wallMs -1 gives (-1 - 999) / 1000 = -1, so ms
    // becomes 999. Plain division would give second 0 and ms -1.
    const qint64 second = wallMs >= 0 ? wallMs / 1000 : (wallMs - 999) / 1000;
    if (second != cached.number) {
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(second * 1000);
        cached = {second, at.toString(QStringLiteral("yyyy-MM-dd ")),
                  at.toString(QStringLiteral("hh:mm:ss."))};
    }
    const auto ms = static_cast<int>(wallMs - second * 1000);
    // ms is always 0 to 999 and is padded to three digits: 1234005 gives second 1234 and ".005".
    return (withDate ? cached.date + cached.time : cached.time) +
           QString::number(ms).rightJustified(3, u'0');
}

QString traceField(const LinkEvent& event, TraceColumn column, bool withDate) {
    if (column == TraceColumn::Time) {
        return timeText(event.wallMs, withDate);
    }
    if (event.kind != LinkEvent::Kind::Exchange) {
        // Port events show their sentence only under Result, so their rows still line up with
        // exchange rows.
        return column == TraceColumn::Result ? portText(event) : QString();
    }
    switch (column) {
    case TraceColumn::Request:
        return event.request;
    case TraceColumn::Reply:
        return event.reply;
    case TraceColumn::Attempts:
        return QString::number(event.attempts);
    case TraceColumn::Duration:
        // The duration is in microseconds and is shown in milliseconds with one decimal: 1530 µs
        // gives "1.5".
        return QString::number(static_cast<double>(event.duration.count()) / 1000.0, 'f', 1);
    case TraceColumn::Result:
        return resultText(event.result);
    case TraceColumn::Time:
        break;
    }
    return {};
}

QString traceLine(const LinkEvent& event) {
    QStringList fields;
    // Relies on the TraceColumn enumerators running 0 to 5 in the order of kTraceColumns.
    for (int column = 0; column < kTraceColumns; ++column) {
        fields << traceField(event, static_cast<TraceColumn>(column), true);
    }
    return fields.join(u'\t');
}

QString traceHeaderLine() {
    // Uses the same titles in the same order as traceLine's fields, so a saved trace's header
    // matches its rows.
    return traceColumnTitles().join(u'\t');
}

} // namespace meterlink
