#include "link/Protocol.h"

#include "tables/NumberFormat.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace meterlink {

namespace {

// The meter speaks printable ASCII only.
constexpr bool isMeterCharacter(unsigned code) {
    return code >= 0x20 && code <= 0x7E;
}

// The checksum's two hex digits; checked once for every reply, so without an array of its own.
std::array<char, 2> checksumDigits(const QByteArray& text) {
    unsigned char sum = 0;
    for (char c : text) {
        sum ^= static_cast<unsigned char>(c);
        if (c == kCR) {
            break;
        }
    }
    static constexpr std::string_view kHex = "0123456789ABCDEF";
    return {kHex[(sum >> 4) & 0xF], kHex[sum & 0xF]};
}

} // namespace

QByteArray ComputeChecksum(const QByteArray& text) {
    const std::array<char, 2> digits = checksumDigits(text);
    return QByteArray(digits.data(), 2);
}

bool VerifyChecksum(const QByteArray& text) {
    if (text.size() < 5) {
        return false;
    }
    const std::array<char, 2> digits = checksumDigits(text);
    return text.at(text.size() - 2) == digits[0] && text.at(text.size() - 1) == digits[1];
}

void CutAtCR(QByteArray& text) {
    const auto cr = text.indexOf(kCR);
    if (cr >= 0) {
        text.truncate(cr);
    }
}

void CutAtCR(QString& text) {
    const auto cr = text.indexOf(QChar(kCR));
    if (cr >= 0) {
        text.truncate(cr);
    }
}

namespace {

// The number between position 3 (1-based) and `end` (0-based, exclusive). Nearly every request
// and reply has plain digits there, taken as they are; anything else is read as a number text.
// This runs several times an exchange, so the plain case makes no copies.
long long numberBetween(const QByteArray& text, qsizetype end) {
    constexpr qsizetype kPlainDigits = 9; // far below where a double loses whole numbers
    if (end > 2 && end <= text.size() && end - 2 <= kPlainDigits) {
        long long value = 0;
        qsizetype i = 2;
        for (; i < end && text.at(i) >= '0' && text.at(i) <= '9'; ++i) {
            value = value * 10 + (text.at(i) - '0');
        }
        if (i == end) {
            return value;
        }
    }
    const QString digits = QString::fromLatin1(text.mid(2, end - 2));
    return tables::LeadingInteger(digits);
}

} // namespace

std::optional<long long> requestParameter(const QByteArray& request) {
    const auto cr = request.indexOf(kCR);
    if (request.size() > kMaxLineLength) { // the line up to its CR is no longer
        return std::nullopt;
    }
    if (request.indexOf(' ') != 1) {
        return std::nullopt;
    }
    // Any byte the meter cannot take would reach it changed or cut its line.
    for (const char c : request) {
        if (c != kCR && !isMeterCharacter(static_cast<unsigned char>(c))) {
            return std::nullopt;
        }
    }
    const auto second = request.indexOf(' ', 2);
    // 1-based position where the number ends: the second space, or the end of the text.
    const qsizetype endPos = second >= 0 ? second + 1 : request.size();
    if (endPos > 6) {
        return std::nullopt;
    }
    const qsizetype numberEnd = second >= 0 ? second : (cr >= 0 ? cr : request.size());
    const long long parameter = numberBetween(request, numberEnd);
    if (parameter > kMaxParameter) {
        return std::nullopt;
    }
    return parameter;
}

bool replyMatches(const QByteArray& request, const QByteArray& replyLine) {
    if (replyLine.isEmpty() || request.isEmpty() || replyLine.size() > kMaxLineLength) {
        return false;
    }
    if (replyLine.at(0) != request.at(0) || replyLine.indexOf(' ') != 1) {
        return false;
    }
    // The meter speaks printable ASCII: a control or 8-bit character makes a bad reply.
    for (const char c : replyLine) {
        if (!isMeterCharacter(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    const auto second = replyLine.indexOf(' ', 2);
    if (second < 3 || second > 5) { // 1-based positions 4..6
        return false;
    }
    const auto asked = requestParameter(request);
    return asked.has_value() && numberBetween(replyLine, second) == *asked;
}

bool isReplyComplete(const QByteArray& received, bool checksumDisabled) {
    const auto cr = received.indexOf(kCR);
    if (cr < 0) {
        return false;
    }
    return checksumDisabled || received.size() >= cr + 3;
}

QString readRequest(int parameter) {
    return QStringLiteral("R %1\r").arg(parameter, 3, 10, QLatin1Char('0'));
}

QString setRequest(int parameter, const QString& value) {
    return QStringLiteral("S %1 ").arg(parameter, 3, 10, QLatin1Char('0')) + value + u'\r';
}

QString plainReadRequest(int parameter) {
    return QStringLiteral("R ") + QString::number(parameter) + u'\r';
}

QString plainSetRequest(int parameter, const QString& value) {
    return QStringLiteral("S ") + QString::number(parameter) + u' ' + value + u'\r';
}

int maxValueLength(int parameter) {
    return kMaxLineLength - static_cast<int>(setRequest(parameter, QString()).size());
}

ValueText checkValueText(int parameter, QStringView value) {
    for (const QChar c : value) {
        if (!isMeterCharacter(c.unicode())) {
            return ValueText::NotPrintable;
        }
    }
    return value.size() > maxValueLength(parameter) ? ValueText::TooLong : ValueText::Fits;
}

int digitAt(const QString& replyLine, int position) {
    return static_cast<int>(tables::LeadingNumber(replyLine.mid(position - 1, 1)));
}

bool isSecretParameter(long long parameter) {
    return parameter == number(Parameter::AccessPassword) ||
           parameter == number(Parameter::MeterPassword);
}

namespace {

// The parameter a request or reply line addresses (its number up to the second space, the CR
// or the end), or -1 when it has no such shape.
long long addressedParameter(const QByteArray& line) {
    if (line.size() <= 2 || line.indexOf(' ') != 1) {
        return -1;
    }
    qsizetype end = line.indexOf(' ', 2);
    if (end < 0) {
        end = line.indexOf(kCR);
    }
    return numberBetween(line, end < 0 ? line.size() : end);
}

bool carriesPassword(const QByteArray& line) {
    return isSecretParameter(addressedParameter(line));
}

// CR as <CR> and every other byte outside printable ASCII as <hh>, so a trace line stays one
// line of plain text whatever the wire carried.
QString printable(const QByteArray& bytes) {
    // The common line, taken whole: one for every request and reply of a trace.
    if (std::all_of(bytes.cbegin(), bytes.cend(),
                    [](char c) { return isMeterCharacter(static_cast<unsigned char>(c)); })) {
        return QString::fromLatin1(bytes);
    }
    QString out;
    out.reserve(bytes.size() + 4);
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (c == kCR) {
            out += QLatin1String("<CR>");
        } else if (!isMeterCharacter(u)) {
            out += u'<' + QString::number(u, 16).toUpper().rightJustified(2, u'0') + u'>';
        } else {
            out += QLatin1Char(c);
        }
    }
    return out;
}

} // namespace

QString traceText(const QByteArray& line) {
    const auto second = line.indexOf(' ', 2);
    if (second > 2 && carriesPassword(line)) {
        return printable(line.left(second + 1)) + QLatin1String("****");
    }
    return printable(line);
}

QString traceReply(const QByteArray& request, const QByteArray& reply) {
    // Whatever came back to a password request may hold it, even a garbled or misplaced echo.
    if (!reply.isEmpty() && carriesPassword(request) && !carriesPassword(reply)) {
        return QStringLiteral("****");
    }
    return traceText(reply);
}

} // namespace meterlink
