/*
 * Reads and writes numbers as text. Writing goes through Decimal: toDecimal turns a double into at
 * most 15 significant digits and a point position, roundDecimal rounds them half away from zero,
 * and MaskFormat, MagnitudeFormat and NumberText lay the digits out. LeadingNumberIfAny reads the
 * number at the start of a text, with blanks dropped anywhere, and uses from_chars.
 * readTypedNumber accepts a whole typed text with "." or the locale's point and returns the value
 * together with a text that uses ".". Shown numbers use the locale's point unless a separator is
 * passed in.
 */
#include "tables/NumberFormat.h"

#include <QLocale>

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace tables {

namespace {

// Carriage return is not counted as blank.
bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n';
}

// Decimal digits of a double, rounded to 15 significant digits the way the meter's own
// texts are: the number 2.345 stays 2.345 and does not become 2.34499999...
struct Decimal {
    bool negative = false;
    std::string digits; // no leading zeros unless the value is zero ("0")
    int pointPos = 0;   // number of digits before the decimal point (may be <= 0 or > size)
};

Decimal toDecimal(double x) {
    Decimal d;
    // NaN and infinities give the same digits as zero, so they show as 0.
    if (x == 0.0 || !std::isfinite(x)) {
        d.digits = "0";
        d.pointPos = 1;
        return d;
    }
    d.negative = x < 0;
    // std::to_chars writes "." whatever the process locale (snprintf would follow it).
    std::array<char, 40> buf{};
    // Fourteen places after the first digit make 15 significant digits, so 2.345 is written
    // "2.34500000000000e+00".
    const auto written = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(x),
                                       std::chars_format::scientific, 14);
    // Layout: D.DDDDDDDDDDDDDDe[+-]XX
    const std::string s(buf.data(), written.ptr);
    const auto ePos = s.find('e');
    // From that text the digits are "234500000000000" with exponent 0, so pointPos is 1, and
    // trimming leaves "2345". For 0.05 the exponent is -2, so pointPos is -1 and the digits are
    // "5".
    d.digits = s.substr(0, 1) + s.substr(2, ePos - 2);
    int exponent = 0;
    const char* expBegin = s.data() + ePos + 1;
    if (*expBegin == '+') {
        ++expBegin; // from_chars takes a "-" but no "+"
    }
    (void)std::from_chars(expBegin, s.data() + s.size(), exponent);
    d.pointPos = exponent + 1;
    while (d.digits.size() > 1 && d.digits.back() == '0') {
        d.digits.pop_back();
    }
    return d;
}

// Rounds to `decimals` places after the point, halves away from zero.
void roundDecimal(Decimal& d, int decimals) {
    // For "2345" with pointPos 1 and 2 decimals, keep is 3. The next digit is '5', so the result
    // rounds up to "235", which is 2.35.
    const int keep = d.pointPos + decimals; // number of digits to keep
    if (keep >= static_cast<int>(d.digits.size())) {
        return;
    }
    // A number like 0.0004 (digits "4", pointPos -3) with 2 decimals gives keep -1 and rounds to
    // zero.
    if (keep < 0) {
        d.digits = "0";
        d.pointPos = 1;
        return;
    }
    const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    if (up) {
        int i = keep - 1;
        // The carry runs left: "1995" kept to 3 digits rounds up to "200", which is 2.00.
        while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') {
            d.digits[static_cast<size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digits[static_cast<size_t>(i)];
        } else {
            // With keep 0 the carry can run off the front. For 0.005 with 2 decimals the digits
            // become "1" with pointPos -1, which is 0.01.
            d.digits.insert(d.digits.begin(), '1');
            ++d.pointPos;
        }
    }
    // A keep of 0 without rounding up, as for 0.004 with 2 decimals, leaves no digits, which means
    // zero.
    if (d.digits.empty()) {
        d.digits = "0";
        d.pointPos = 1;
    }
}

char digitAt(const Decimal& d, int pos) // pos 0 = first digit before the point
{
    if (pos < 0 || pos >= static_cast<int>(d.digits.size())) {
        return '0';
    }
    return d.digits[static_cast<size_t>(pos)];
}

// The power of ten of the first significant digit of a number text "[-]digits[.digits][e[-]digits]"
// (2 for "123.4", -3 for "0.0012e0"); 0 for a text of zeros.
long long significantExponent(const std::string& num) {
    const auto e = num.find('e');
    const std::string mantissa = num.substr(0, e);
    long long exponent = 0;
    if (e != std::string::npos) {
        const char* from = num.data() + e + 1;
        if (*from == '+') {
            ++from;
        }
        // An exponent too long for a long long saturates: its sign is what counts.
        const auto [ptr, ec] = std::from_chars(from, num.data() + num.size(), exponent);
        if (ec == std::errc::result_out_of_range) {
            // The saturated value 2^60 can still have a position added to it without overflow.
            exponent = *from == '-' ? -(1LL << 60) : (1LL << 60);
        }
    }
    const auto point = mantissa.find('.');
    const auto whole = point == std::string::npos ? mantissa.size() : point;
    const auto first = mantissa.find_first_of("123456789");
    if (first == std::string::npos) {
        return 0;
    }
    // For "123.4", whole is 3 and the first digit is at 0, giving 2. For "0.0012", whole is 1 and
    // the first digit is at 4, giving -3.
    const long long position = first < whole ? static_cast<long long>(whole - first) - 1
                                             : -static_cast<long long>(first - whole);
    return position + exponent;
}

bool isZero(const Decimal& d) {
    return d.digits.find_first_not_of('0') == std::string::npos;
}

} // namespace

double LeadingNumber(QStringView text) {
    return LeadingNumberIfAny(text).value_or(0.0);
}

std::optional<double> LeadingNumberIfAny(QStringView text) {
    std::string s;
    s.reserve(static_cast<size_t>(text.size()));
    for (QChar c : text) {
        if (!isBlank(c)) {
            // Blanks are removed anywhere, so "1 2" reads as 12. A non-ASCII character becomes
            // \x01, which no rule below accepts, so the scan stops there.
            s.push_back(c.unicode() < 128 ? static_cast<char>(c.unicode()) : '\x01');
        }
    }
    size_t i = 0;
    std::string num;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        num.push_back(s[i++]);
    }
    bool anyDigit = false;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        num.push_back(s[i++]);
        anyDigit = true;
    }
    if (i < s.size() && s[i] == '.') {
        num.push_back(s[i++]);
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            num.push_back(s[i++]);
            anyDigit = true;
        }
    }
    // A lone sign or a lone "." is no number.
    if (!anyDigit) {
        return std::nullopt;
    }
    // "d" or "D" is also taken as the exponent mark and written as "e". A mark with no digits
    // after it is left out, so "12e" reads as 12.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        size_t j = i + 1;
        std::string exp = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
            exp.push_back(s[j++]);
        }
        bool expDigit = false;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
            exp.push_back(s[j++]);
            expDigit = true;
        }
        if (expDigit) {
            num += exp;
        }
    }
    // from_chars reads "." as the point whatever the process locale; strtod would follow it and
    // stop at the point under a decimal-comma locale. It takes no "+" in front.
    const char* begin = num.data();
    if (*begin == '+') {
        ++begin;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(begin, num.data() + num.size(), value);
    // "1e400" has significant exponent 400 and gives infinity; "1e-400" gives zero.
    if (error == std::errc::result_out_of_range) {
        // Beyond a double: infinity when the first significant digit stands high, else zero,
        // with the sign (what strtod gave).
        const bool negative = *begin == '-';
        return (significantExponent(num) > 0 ? HUGE_VAL : 0.0) * (negative ? -1.0 : 1.0);
    }
    return value;
}

long long RoundHalfEven(double v) {
    if (!std::isfinite(v)) {
        return 0;
    }
    // The limits stay just below the long long maximum (about 9.22e18), so the cast always fits.
    // Inside them, 2.5 gives 2 and 3.5 gives 4.
    constexpr double kLimit = 9.2e18;
    if (v > kLimit) {
        return static_cast<long long>(kLimit);
    }
    if (v < -kLimit) {
        return -static_cast<long long>(kLimit);
    }
    const double r = std::nearbyint(v); // default rounding mode: to nearest, ties to even
    return static_cast<long long>(r);
}

QString displayDecimalSeparator() {
    return QLocale().decimalPoint();
}

std::optional<TypedNumber> readTypedNumber(QStringView typed) {
    const QStringView t = typed.trimmed();
    const QString userPoint = displayDecimalSeparator();
    QString text;
    qsizetype i = 0;
    const auto digits = [&] {
        const qsizetype from = i;
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
            text += t[i++];
        }
        return i - from;
    };
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        text += t[i++];
    }
    // The digits on both sides of the point are counted together, so ".5" is accepted while "."
    // and "-" are not.
    qsizetype mantissa = digits();
    if (t.mid(i).startsWith(u'.')) {
        ++i;
        text += u'.';
        mantissa += digits();
    } else if (!userPoint.isEmpty() && t.mid(i).startsWith(userPoint)) {
        i += userPoint.size();
        text += u'.';
        mantissa += digits();
    }
    if (mantissa == 0) {
        return std::nullopt;
    }
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        text += t[i++];
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
            text += t[i++];
        }
        if (digits() == 0) {
            return std::nullopt;
        }
    }
    // Anything left over makes the whole text fail: "12 kg", or "1,000" when the locale uses ".".
    if (i != t.size()) {
        return std::nullopt;
    }
    bool ok = false;
    // The text with "." is parsed in the C locale. An overflow such as "1e999" is refused.
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return TypedNumber{value, text};
}

QString quotedTyped(const QString& typed) {
    constexpr qsizetype kShown = 40;
    // A text longer than 40 is shown as its first 40 characters followed by "...".
    return u'"' + (typed.size() > kShown ? typed.left(kShown) + QStringLiteral("...") : typed) +
           u'"';
}

QString notANumberText(const QString& typed) {
    const QString userPoint = displayDecimalSeparator();
    const QString points = userPoint == QLatin1String(".")
                               ? QStringLiteral("\".\"")
                               : QStringLiteral("\".\" or \"%1\"").arg(userPoint);
    return quotedTyped(typed) +
           QStringLiteral(" is not a number.\nType digits, with %1 as the decimal point.")
               .arg(points);
}

QString MaskFormat(double x, QStringView mask, const QString& decimalSeparator) {
    const auto point = mask.indexOf(u'.');
    const bool hasPoint = point >= 0;
    int required = 0; // "0" places after the point
    int optional = 0; // "#" places after the point
    if (hasPoint) {
        // Only "0" and "#" after the point count. "0.##" gives two optional places.
        for (QChar c : mask.mid(point + 1)) {
            if (c == u'0') {
                ++required;
            } else if (c == u'#') {
                ++optional;
            }
        }
    }
    const int decimals = required + optional;

    Decimal d = toDecimal(x);
    // For 2.345 with "0.##" the value rounds to 2.35, giving "2.35". For 2.5 the fraction "50"
    // loses its trailing zero in an optional place, giving "2.5".
    roundDecimal(d, decimals);

    QString out;
    // The sign is tested after rounding, so -0.004 with "0.##" gets no minus.
    if (d.negative && !isZero(d)) {
        out += u'-';
    }
    // A mask whose whole part is all "#" writes no "0" before the point (".5" for "#.0").
    const QStringView wholeMask = hasPoint ? mask.left(point) : mask;
    const bool optionalWhole = hasPoint && !wholeMask.contains(u'0');
    QString whole;
    if (d.pointPos <= 0) {
        if (!optionalWhole) {
            whole += u'0';
        }
    } else {
        for (int i = 0; i < d.pointPos; ++i) {
            whole += QChar::fromLatin1(digitAt(d, i));
        }
    }
    // Each "0" of the whole part is a digit that always shows ("000" writes 7 as 007).
    out += whole.rightJustified(wholeMask.count(u'0'), u'0');
    if (hasPoint) {
        out += decimalSeparator;
        QString frac;
        for (int i = 0; i < decimals; ++i) {
            frac += QChar::fromLatin1(digitAt(d, d.pointPos + i));
        }
        // Trailing zeros in "#" places are dropped; "0" places always show.
        while (frac.size() > required && frac.endsWith(u'0')) {
            frac.chop(1);
        }
        out += frac;
    }
    return out;
}

QString MaskFormat(double x, QStringView mask) {
    return MaskFormat(x, mask, displayDecimalSeparator());
}

QString displayValueMask(double v) {
    if (v > 10000) {
        return QStringLiteral("0");
    }
    if (v > 1000) {
        return QStringLiteral("0.#");
    }
    if (v > 100) {
        return QStringLiteral("0.##");
    }
    if (v > 10) {
        return QStringLiteral("0.###");
    }
    if (v > 1) {
        return QStringLiteral("0.####");
    }
    // A value of 1 or less, negatives included, gets five fixed places.
    return QStringLiteral("0.00000");
}

QString magnitudeMask(double x) {
    struct Rule {
        double above;
        const char* mask;
    };
    static constexpr std::array<Rule, 8> kRules{{{10000, "0."},
                                                 {1000, "0.#"},
                                                 {100, "0.##"},
                                                 {10, "0.####"},
                                                 {1, "0.#####"},
                                                 {0.1, "0.######"},
                                                 {0.01, "0.#######"},
                                                 {0.001, "0.########"}}};
    // The rules are tried from the largest down, so 5 gets "0.#####" and 0.05 gets "0.#######".
    // Zero and negatives fall through to nine optional places.
    for (const auto& rule : kRules) {
        if (x > rule.above) {
            return QString::fromLatin1(rule.mask);
        }
    }
    return QStringLiteral("0.#########");
}

QString MagnitudeFormat(double x, const QString& decimalSeparator) {
    return MaskFormat(x, magnitudeMask(x), decimalSeparator);
}

QString MagnitudeFormat(double x) {
    return MagnitudeFormat(x, displayDecimalSeparator());
}

QString NumberText(double x) {
    const Decimal d = toDecimal(x);
    // A non-negative number starts with a space where a minus would stand. Callers that do not
    // want it trim it off.
    QString out = d.negative ? QStringLiteral("-") : QStringLiteral(" ");
    if (isZero(d)) {
        return out + u'0';
    }
    const double mag = std::fabs(x);
    const auto digits = QString::fromStdString(d.digits);
    // Outside 1e-4 up to 1e15 the number is written with an exponent: 1.5e-5 becomes " 1.5E-05".
    if (mag >= 1e15 || mag < 0.0001) {
        out += digits.left(1);
        if (digits.size() > 1) {
            out += u'.' + digits.mid(1);
        }
        const int exponent = d.pointPos - 1;
        out += exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+");
        out += QString::number(std::abs(exponent)).rightJustified(2, u'0');
        return out;
    }
    if (d.pointPos <= 0) {
        // A number below 1 has no leading zero: 0.05 (pointPos -1) becomes " .05".
        return out + u'.' + QString(-d.pointPos, u'0') + digits;
    }
    if (d.pointPos >= digits.size()) {
        // Zeros are added for a whole number whose digits end early: "12" with pointPos 4 becomes
        // " 1200".
        return out + digits + QString(d.pointPos - digits.size(), u'0');
    }
    return out + digits.left(d.pointPos) + u'.' + digits.mid(d.pointPos);
}

} // namespace tables
