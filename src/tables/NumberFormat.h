#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace tables {

// Value returned by parameter reads when the meter gave no usable answer. Anything at or
// below it counts as missing.
inline constexpr double kNoAnswer = -1e9;

[[nodiscard]] inline bool isNoAnswer(double v) {
    return v <= kNoAnswer;
}

// Reads the number at the start of a text, the way every reply and text box is read:
// blanks anywhere are skipped, "." is always the decimal point, E or D starts an exponent,
// reading stops at the first character that does not fit, no number gives 0.
[[nodiscard]] double LeadingNumber(QStringView text);
// The same reading, with nothing where LeadingNumber would give 0 for want of a number.
[[nodiscard]] std::optional<double> LeadingNumberIfAny(QStringView text);

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
[[nodiscard]] long long RoundHalfEven(double v);

// Whole number read from a text with LeadingNumber and rounded half to even.
[[nodiscard]] inline long long LeadingInteger(QStringView text) {
    return RoundHalfEven(LeadingNumber(text));
}

// The decimal separator of the user's regional settings, used on display only.
[[nodiscard]] QString displayDecimalSeparator();

// A number as a person types it into a box, read whole: blanks around it aside, the text is an
// optional sign, digits with at most one decimal point and an optional exponent ("e" or "E",
// optional sign, digits). The point may be "." or the user's own decimal separator; nothing
// else is taken: "abc", "12abc", "1..2", "1 000" and digit grouping are no number.
struct TypedNumber {
    double value = 0;
    QString text; // what was typed, blanks around it removed and "." as its point ("2.5")
};
[[nodiscard]] std::optional<TypedNumber> readTypedNumber(QStringView typed);
// A typed text in quotes for a message, shortened when it is long.
[[nodiscard]] QString quotedTyped(const QString& typed);
// Why a typed text is no number, naming it and the decimal points taken: for a message box.
[[nodiscard]] QString notANumberText(const QString& typed);

// Formats x with a mask of "0", "#" and ".", halves away from zero.
[[nodiscard]] QString MaskFormat(double x, QStringView mask, const QString& decimalSeparator);
[[nodiscard]] QString MaskFormat(double x, QStringView mask);

// The mask the main window's readings use for a value of this size.
[[nodiscard]] QString displayValueMask(double v);

// Mask chosen by the size of a configuration value.
[[nodiscard]] QString magnitudeMask(double x);
[[nodiscard]] QString MagnitudeFormat(double x);
[[nodiscard]] QString MagnitudeFormat(double x, const QString& decimalSeparator);

// A number as it is written into a request: a leading space (or "-"), up to 15 significant
// digits, no trailing zeros, no "0" before the point, exponent form for very large or small
// magnitudes. Always "." whatever the locale.
[[nodiscard]] QString NumberText(double x);

} // namespace tables
