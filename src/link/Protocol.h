#pragma once

#include "link/MeterParameters.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

namespace meterlink {

using namespace std::chrono_literals;

inline constexpr auto kReplyTimeout = 100ms;
inline constexpr auto kRetryPause = 10ms;
inline constexpr int kAttempts = 4;
inline constexpr auto kSettlePause = 100ms; // after each write, twice
inline constexpr int kMaxLineLength = 30;
// Bytes the receive assembly keeps before it gives the reply up as bad: a meter that sends
// without end never makes it grow further.
inline constexpr int kMaxAssembly = 4 * kMaxLineLength;
inline constexpr int kMaxParameter = 800;
inline constexpr char kCR = '\r';

// XOR of all characters up to and including the first CR, as two upper-case hex digits.
[[nodiscard]] QByteArray ComputeChecksum(const QByteArray& text);
// True when the last two characters are the checksum of the text (exact case).
[[nodiscard]] bool VerifyChecksum(const QByteArray& text);
// Cuts the text before its first CR, if it has one.
void CutAtCR(QByteArray& text);
void CutAtCR(QString& text);

// The parameter number a request addresses, if the request may be sent at all: one short line
// of printable ASCII.
[[nodiscard]] std::optional<long long> requestParameter(const QByteArray& request);
[[nodiscard]] inline bool isValidRequest(const QByteArray& request) {
    return requestParameter(request).has_value();
}

// True when a reply line (without CR and checksum) answers the request: same letter, the
// same parameter number (compared as numbers), spaces in place, not over-long, printable
// ASCII only.
[[nodiscard]] bool replyMatches(const QByteArray& request, const QByteArray& replyLine);

// Receive assembly: a reply is complete at its CR plus two checksum characters, or at the CR
// alone when checksums are off.
[[nodiscard]] bool isReplyComplete(const QByteArray& received, bool checksumDisabled);

// "R 029\r": the read request of a parameter, its number written with three digits.
[[nodiscard]] QString readRequest(int parameter);
// "S 029 0.5\r": a write of a value text as it is.
[[nodiscard]] QString setRequest(int parameter, const QString& value);
[[nodiscard]] inline QString readRequest(Parameter parameter) {
    return readRequest(number(parameter));
}
[[nodiscard]] inline QString setRequest(Parameter parameter, const QString& value) {
    return setRequest(number(parameter), value);
}
// "R 109\r" and "S 22 3\r": the same with the number written plain, the way most exchanges of
// the windows have always written it. The meter takes either; the traffic stays as it was.
[[nodiscard]] QString plainReadRequest(int parameter);
[[nodiscard]] QString plainSetRequest(int parameter, const QString& value);
[[nodiscard]] inline QString plainReadRequest(Parameter parameter) {
    return plainReadRequest(number(parameter));
}
[[nodiscard]] inline QString plainSetRequest(Parameter parameter, const QString& value) {
    return plainSetRequest(number(parameter), value);
}
[[nodiscard]] inline QString plainSetRequest(Parameter parameter, long long value) {
    return plainSetRequest(number(parameter), QString::number(value));
}
// "R 59": how the meter's reply to a read of `parameter` begins, its number written plain.
[[nodiscard]] inline QString readEcho(Parameter parameter) {
    return QStringLiteral("R ") + QString::number(number(parameter));
}
// "S 57 2\r": a meter command.
[[nodiscard]] inline QString commandRequest(MeterCommand command) {
    return plainSetRequest(Parameter::Command, code(command));
}
// A reply's value taken at its fixed place, from the 6th character on (`length` characters, or
// to the end): the value itself after an echo of two digits ("R 23 V2.1"), the space before
// it after an echo of three.
[[nodiscard]] inline QString valueAtSixth(const QString& reply, qsizetype length = -1) {
    return reply.mid(5, length);
}
// The single character at 1-based `position` of a reply line, empty when the line is shorter:
// the codes the serial-bus settings give as one digit at a fixed place.
[[nodiscard]] inline QString characterAt(const QString& replyLine, qsizetype position) {
    return replyLine.mid(position - 1, 1);
}
// Whether a text can be the value of a write to `parameter` exactly as it is: the meter speaks
// printable ASCII (any other character would reach it changed), and the request with its CR
// must fit one line.
enum class ValueText { Fits, NotPrintable, TooLong };
[[nodiscard]] ValueText checkValueText(int parameter, QStringView value);
// The longest value a write to `parameter` can carry.
[[nodiscard]] int maxValueLength(int parameter);
// The number formed by the single character at 1-based `position` of a reply line; 0 when the
// line is shorter or the character is no digit.
[[nodiscard]] int digitAt(const QString& replyLine, int position);

// True for the parameters that carry a password (24 the access password, 42 the meter's own):
// their values are never shown.
[[nodiscard]] bool isSecretParameter(long long parameter);

// A line as it may appear in a trace: access passwords are masked, CR and other control
// characters written out ("<CR>", "<1B>").
[[nodiscard]] QString traceText(const QByteArray& line);
// A reply as it may appear in a trace: as traceText, and wholly masked when it answers a
// password request without the password's own echo.
[[nodiscard]] QString traceReply(const QByteArray& request, const QByteArray& reply);

} // namespace meterlink
