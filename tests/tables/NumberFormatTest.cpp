/*
 * Checks how numbers are read from replies and typed input and written to text. LeadingNumber
 * takes the number at the start of a string, LeadingNumberIfAny tells "no number" apart from 0,
 * MaskFormat writes a value by a mask of 0 and # digits, MagnitudeFormat and displayValueMask pick
 * a mask by size, NumberText writes the form requests carry, and readTypedNumber checks what a
 * user typed under the Qt default locale. Table-driven cases run as gtest value-parameterised
 * suites, and each case struct has a PrintTo so a failure names its case. Tests that change the Qt
 * default locale set it back when they end.
 */
#include "tables/NumberFormat.h"

#include "../ProcessLocale.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

using namespace tables;

namespace {

// One LeadingNumber case: the reply text and the value expected from it.
struct NumberCase {
    const char* text;
    double value;
};

// gtest calls this to name a parameter in its output; the quotes keep leading spaces and tabs
// visible.
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class LeadingNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(LeadingNumberTest, ReadsTheLeadingNumber) {
    const auto& c = GetParam();
    EXPECT_DOUBLE_EQ(LeadingNumber(QString::fromLatin1(c.text)), c.value) << c.text;
}

// Spaces, tabs and newlines inside a number are skipped ("56 78" gives 5678), and D is an exponent
// letter like E ("2D2" gives 200). An exponent with no digits is dropped ("3E" gives 3), and
// reading stops at a comma or a second point. Text that does not start with a number, NaN
// included, gives 0, so "R 22 15" gives 0 because a letter comes first.
INSTANTIATE_TEST_SUITE_P(
    Rules, LeadingNumberTest,
    ::testing::Values(NumberCase{" 12.5 SCFM", 12.5}, NumberCase{"56 78", 5678},
                      NumberCase{"1\t2\n3", 123}, NumberCase{"NaN", 0}, NumberCase{"", 0},
                      NumberCase{"abc", 0}, NumberCase{"-3.25x", -3.25}, NumberCase{"+7", 7},
                      NumberCase{".5", 0.5}, NumberCase{"1.5E3", 1500}, NumberCase{"1.5e-2", 0.015},
                      NumberCase{"2D2", 200}, NumberCase{"2d+1", 20}, NumberCase{"3E", 3},
                      NumberCase{"4E+", 4}, NumberCase{"12,5", 12}, NumberCase{"-", 0},
                      NumberCase{".", 0}, NumberCase{"1.2.3", 1.2}, NumberCase{"no_resp/", 0},
                      NumberCase{"R 22 15", 0}));

// The process locale of a German desktop (Qt sets it from LANG and LC_ALL at start-up) has ","
// as the C library's decimal point: replies and requests must not follow it.
TEST(LeadingNumber, ReadsAndWritesThePointUnderADecimalCommaProcessLocale) {
    // If the locale is missing, the checks would run under the usual "." and prove nothing, so the
    // test is skipped rather than passed.
    const ProcessLocale german;
    if (!german.available()) {
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not generated (scripts/deps.sh makes it)";
    }
    EXPECT_DOUBLE_EQ(LeadingNumber(u" 123.456 SCFM"), 123.456);
    EXPECT_DOUBLE_EQ(LeadingNumber(u"2.067"), 2.067);
    EXPECT_DOUBLE_EQ(LeadingNumber(u"-0.35"), -0.35);
    EXPECT_DOUBLE_EQ(LeadingNumber(u"1.5D-2"), 0.015);
    EXPECT_DOUBLE_EQ(LeadingNumber(u"+7.25e1"), 72.5);
    EXPECT_DOUBLE_EQ(LeadingNumber(u"12,5"), 12); // "," is never a point in a reply
    // Overflow gives infinity with the sign kept, and underflow gives 0; neither counts as a
    // failure to read.
    EXPECT_EQ(LeadingNumber(u"1e999"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(LeadingNumber(u"-1e999"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(LeadingNumber(u"1e-999"), 0.0);
    // LeadingNumber gives 0 both for "0" and for text with no number; only the optional form shows
    // the difference.
    EXPECT_FALSE(LeadingNumberIfAny(u"NaN").has_value());
    // MaskFormat and MagnitudeFormat write whatever separator they are given, while NumberText
    // writes "." whatever the process locale says.
    EXPECT_EQ(MaskFormat(2.345, u"0.##", QStringLiteral(".")), QStringLiteral("2.35"));
    EXPECT_EQ(MagnitudeFormat(2.067, QStringLiteral(",")), QStringLiteral("2,067"));
    EXPECT_EQ(NumberText(2.067), QStringLiteral(" 2.067"));
    EXPECT_EQ(NumberText(0.000012), QStringLiteral(" 1.2E-05"));
}

// Ties go to the even neighbour, so 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2; NaN gives 0.
TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_EQ(RoundHalfEven(0.5), 0);
    EXPECT_EQ(RoundHalfEven(1.49), 1);
    EXPECT_EQ(RoundHalfEven(std::nan("")), 0);
    // The leading number is rounded the same way, so 14.5 gives the even 14.
    EXPECT_EQ(LeadingInteger(u" 14.5 "), 14);
}

// One MaskFormat case, always written with "." as the separator.
struct MaskCase {
    double x;
    const char* mask;
    const char* text;
};

void PrintTo(const MaskCase& c, std::ostream* os) {
    *os << c.x << " with " << c.mask;
}

class MaskFormatTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskFormatTest, FormatsWithTheMask) {
    const auto& c = GetParam();
    EXPECT_EQ(MaskFormat(c.x, QString::fromLatin1(c.mask), QStringLiteral(".")),
              QString::fromLatin1(c.text))
        << c.x << " " << c.mask;
}

// A 0 in a mask is a digit that is always written, and a # is one that is left off when it is a
// trailing zero. The mask's point stays even with no decimals after it ("12." from "0.#"), and
// whole digits are never cut (1500 with "000"). Ties round away from zero (0.5 with "0" gives 1,
// 2.5 gives 3), unlike RoundHalfEven. A value that rounds to zero loses its minus sign, and a
// leading # drops a zero whole part (".5").
INSTANTIATE_TEST_SUITE_P(
    Masks, MaskFormatTest,
    ::testing::Values(MaskCase{2.345, "0.##", "2.35"}, MaskCase{2.5, "0.##", "2.5"},
                      MaskCase{0.5, "0.00000", "0.50000"}, MaskCase{56789.6, "0", "56790"},
                      MaskCase{12.3, "0.", "12."}, MaskCase{12.04, "0.#", "12."},
                      MaskCase{0, "0.0", "0.0"}, MaskCase{-3, "0.00000", "-3.00000"},
                      MaskCase{-2.345, "0.##", "-2.35"}, MaskCase{0.5, "0", "1"},
                      MaskCase{-0.5, "0", "-1"}, MaskCase{1.5, "0", "2"}, MaskCase{2.5, "0", "3"},
                      MaskCase{9.9996, "0.###", "10."}, MaskCase{0.00004, "0.####", "0."},
                      MaskCase{-0.00001, "0.0", "0.0"},
                      MaskCase{123456789.125, "0.##", "123456789.13"},
                      MaskCase{0.1234567891, "0.#########", "0.123456789"},
                      MaskCase{7.25, "0.000000", "7.250000"}, MaskCase{7, "000", "007"},
                      MaskCase{1500, "000", "1500"}, MaskCase{-7, "000", "-007"},
                      MaskCase{1e-7, "0.######", "0."}, MaskCase{99.95, "0.0", "100.0"},
                      MaskCase{40, "#.0", "40.0"}, MaskCase{0.5, "#.0", ".5"}));

TEST(MaskFormat, WritesTheGivenDecimalSeparator) {
    EXPECT_EQ(MaskFormat(2.5, u"0.00", QStringLiteral(",")), QStringLiteral("2,50"));
    EXPECT_EQ(MaskFormat(12.3, u"0.", QStringLiteral(",")), QStringLiteral("12,"));
}

// Each value carries the text of both rules: display for main-window readings through
// displayValueMask, config for the configuration window through MagnitudeFormat.
struct MagnitudeCase {
    double x;
    const char* display; // main-window reading rule
    const char* config;  // configuration-window rule
};

void PrintTo(const MagnitudeCase& c, std::ostream* os) {
    *os << c.x;
}

class MagnitudeTest : public ::testing::TestWithParam<MagnitudeCase> {};

// Values on a boundary stay with the smaller size: 10000 still gets a decimal mask and prints
// "10000.", while 20000 prints whole digits. Likewise 1 falls with 0.5 under the five-zero mask.
// The config rule drops trailing zeros but keeps the point ("-3.", "0.").
TEST_P(MagnitudeTest, PicksTheMaskBySizeWithStrictComparisons) {
    const auto& c = GetParam();
    EXPECT_EQ(MaskFormat(c.x, displayValueMask(c.x), QStringLiteral(".")),
              QString::fromLatin1(c.display))
        << c.x;
    EXPECT_EQ(MagnitudeFormat(c.x, QStringLiteral(".")), QString::fromLatin1(c.config)) << c.x;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, MagnitudeTest,
    ::testing::Values(
        MagnitudeCase{56789.67, "56790", "56790."}, MagnitudeCase{5678.56, "5678.6", "5678.6"},
        MagnitudeCase{0.5, "0.50000", "0.5"}, MagnitudeCase{-3, "-3.00000", "-3."},
        MagnitudeCase{20000, "20000", "20000."}, MagnitudeCase{10000, "10000.", "10000."},
        MagnitudeCase{1000, "1000.", "1000."}, MagnitudeCase{100, "100.", "100."},
        MagnitudeCase{10, "10.", "10."}, MagnitudeCase{1, "1.00000", "1."},
        MagnitudeCase{0.0005, "0.00050", "0.0005"}, MagnitudeCase{123.4567, "123.46", "123.46"},
        MagnitudeCase{12.34567, "12.346", "12.3457"}, MagnitudeCase{0.1, "0.10000", "0.1"},
        MagnitudeCase{0.0123456789, "0.01235", "0.0123457"}, MagnitudeCase{0, "0.00000", "0."}));

struct TextCase {
    double x;
    const char* text;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.x;
}

class NumberTextTest : public ::testing::TestWithParam<TextCase> {};

// A positive number gets a leading space in place of a sign, and a zero whole part is dropped ("
// .5", "-.5"). Very large or small values take an E exponent with its sign and two digits ("
// 1E+15", " 1E-05"), while 0.0001 and a 15-digit integer stay plain. 0.1 + 0.2 is written " .3",
// so binary noise past the written digits does not show.
TEST_P(NumberTextTest, WritesNumbersAsRequestsCarryThem) {
    EXPECT_EQ(NumberText(GetParam().x), QString::fromLatin1(GetParam().text)) << GetParam().x;
}

INSTANTIATE_TEST_SUITE_P(Forms, NumberTextTest,
                         ::testing::Values(TextCase{100, " 100"}, TextCase{0, " 0"},
                                           TextCase{0.5, " .5"}, TextCase{-0.5, "-.5"},
                                           TextCase{-12.25, "-12.25"}, TextCase{1000, " 1000"},
                                           TextCase{1e15, " 1E+15"}, TextCase{0.00001, " 1E-05"},
                                           TextCase{0.0001, " .0001"}, TextCase{1.5e-7, " 1.5E-07"},
                                           TextCase{123456789012345, " 123456789012345"},
                                           TextCase{2.345, " 2.345"}, TextCase{0.1 + 0.2, " .3"}));

// A typed number under the user's locale: English has "." as its decimal point, German ",".
struct TypedCase {
    QLocale::Language language;
    const char* typed;
    const char* text; // nullptr: refused
    double value;
};

void PrintTo(const TypedCase& c, std::ostream* os) {
    *os << '"' << c.typed << "\" in " << QLocale::languageToCode(c.language).toStdString();
}

// m_previous is captured when the fixture is built, before SetUp changes the default, so TearDown
// puts back the locale the test found.
class TypedNumberTest : public ::testing::TestWithParam<TypedCase> {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(GetParam().language)); }
    void TearDown() override { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

TEST_P(TypedNumberTest, TakesTheWholeTextWithEitherPointOrNothing) {
    const TypedCase& c = GetParam();
    const auto number = readTypedNumber(QString::fromUtf8(c.typed));
    if (c.text == nullptr) {
        // gtest streams the message only when the expectation fails, that is when a value is
        // present, so the dereference runs only then.
        EXPECT_FALSE(number.has_value()) << number->text.toStdString();
        return;
    }
    ASSERT_TRUE(number.has_value());
    EXPECT_EQ(number->text, QString::fromLatin1(c.text));
    EXPECT_DOUBLE_EQ(number->value, c.value);
}

constexpr auto kEn = QLocale::English;
constexpr auto kDe = QLocale::German;

// The locale's point or "." is accepted, and the text comes back trimmed with "." as its point,
// keeping the sign and exponent letter as typed ("+7.", "1.5E3"). Refused are an English comma,
// grouping marks, junk, doubled points, a lone sign or point, an exponent without digits, D as an
// exponent (which LeadingNumber allows), a value that overflows, and the non-ASCII input.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypedNumberTest,
    ::testing::Values(TypedCase{kDe, "2,5", "2.5", 2.5}, TypedCase{kDe, "2.5", "2.5", 2.5},
                      TypedCase{kEn, "2.5", "2.5", 2.5}, TypedCase{kDe, " -1,02 ", "-1.02", -1.02},
                      TypedCase{kDe, ",5", ".5", 0.5}, TypedCase{kEn, "+7.", "+7.", 7},
                      TypedCase{kEn, "1.5E3", "1.5E3", 1500},
                      TypedCase{kDe, "1,5e-2", "1.5e-2", 0.015},
                      // Refused: the English comma, grouping, junk, two points, half numbers.
                      TypedCase{kEn, "2,5", nullptr, 0}, TypedCase{kEn, "1,000", nullptr, 0},
                      TypedCase{kDe, "1.000,5", nullptr, 0}, TypedCase{kDe, "1 000", nullptr, 0},
                      TypedCase{kEn, "abc", nullptr, 0}, TypedCase{kEn, "12abc", nullptr, 0},
                      TypedCase{kEn, "1..2", nullptr, 0}, TypedCase{kDe, "1,,2", nullptr, 0},
                      TypedCase{kEn, "o.5", nullptr, 0}, TypedCase{kEn, "", nullptr, 0},
                      TypedCase{kEn, "-", nullptr, 0}, TypedCase{kEn, ".", nullptr, 0},
                      TypedCase{kEn, "1E", nullptr, 0}, TypedCase{kEn, "2D2", nullptr, 0},
                      TypedCase{kEn, "1e999", nullptr, 0}, TypedCase{kEn, "\xd9\xa3", nullptr, 0}));

// The message quotes the text, cut to 40 characters plus "..." when longer, so fifty nines and an
// x show as forty nines. It offers "," as a point only under a locale whose point is ",".
TEST(TypedNumber, TheRefusalNamesTheTextAndThePointsTaken) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(notANumberText("1..2"),
              "\"1..2\" is not a number.\nType digits, with \".\" or \",\" as the decimal point.");
    QLocale::setDefault(QLocale(QLocale::English));
    EXPECT_EQ(notANumberText(QString(50, u'9') + "x"),
              "\"" + QString(40, u'9') +
                  "...\" is not a number.\nType digits, with \".\" as the "
                  "decimal point.");
    QLocale::setDefault(previous);
}

} // namespace
