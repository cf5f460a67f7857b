// Gas list codes, the mix check and the normalisation, without a meter.

#include "config/GasMix.h"
#include "config/GasMixEdits.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace config;

namespace {

MixValues mix(std::initializer_list<std::pair<int, double>> rows) {
    MixValues values{};
    for (const auto& [row, value] : rows) {
        values.at(static_cast<size_t>(row)) = value;
    }
    return values;
}

TEST(GasMix, CodesSelectTheirListEntries) {
    const std::pair<long long, int> cases[] = {{0, 0},    {4, 4},   {8, 8},    {9, 12},
                                               {250, 12}, {12, 12}, {10, 9},   {11, 10},
                                               {13, 11},  {14, -1}, {249, -1}, {251, -1}};
    for (const auto& [code, index] : cases) {
        EXPECT_EQ(gasListIndex(code), index) << code;
    }
    EXPECT_TRUE(isMixMode(9));
    EXPECT_TRUE(isMixMode(250));
    EXPECT_FALSE(isMixMode(12)); // "Gas Mix" shown, but not mix mode
    for (const GasEntry& entry : kGasList) {
        EXPECT_EQ(kGasList.at(static_cast<size_t>(gasListIndex(entry.code))).code, entry.code);
    }
    EXPECT_EQ(mixBase(4.9), 184);
    EXPECT_EQ(mixBase(5.0), 496);
}

struct CheckCase {
    const char* name;
    MixValues values;
    long long limit;
    bool wrong;
    const char* total;
};

class MixCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(MixCheckTest, JudgesTheSumAndTheComponentCount) {
    const CheckCase& c = GetParam();
    const MixCheck check = checkMix(c.values, c.limit);
    EXPECT_EQ(check.wrong, c.wrong);
    EXPECT_EQ(check.totalText, QLatin1String(c.total));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MixCheckTest,
    ::testing::Values(
        CheckCase{"Whole", mix({{0, 50}, {2, 50}}), 12, false, "TOTAL    100%"},
        CheckCase{"JustShort", mix({{0, 50}, {2, 49.99}}), 12, true, "TOTAL    99.99%"},
        CheckCase{"JustOver", mix({{0, 50}, {2, 50.01}}), 12, true, "TOTAL    100.01%"},
        CheckCase{"RoundsIn", mix({{0, 50}, {2, 49.996}}), 12, false, "TOTAL    100%"},
        CheckCase{"Half", mix({{0, 99.5}}), 12, true, "TOTAL    99.5%"},
        CheckCase{"TooMany", mix({{0, 40}, {1, 30}, {2, 30}}), 2, true, "TOTAL    100%"},
        CheckCase{"HiddenRowCounts", mix({{0, 50}, {2, 40}, {9, 10}}), 2, true, "TOTAL    100%"},
        CheckCase{"Empty", mix({}), 12, true, "TOTAL    0%"},
        CheckCase{"NoLimitRead", mix({{0, 100}}), 0, true, "TOTAL    100%"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GasMix, NormalisationScalesTheShownRowsToAHundred) {
    const MixValues forty = normaliseMix(mix({{0, 40}, {2, 40}}));
    EXPECT_EQ(forty, mix({{0, 50}, {2, 50}}));

    // Thirds end in six decimals, halves to even, within the check's tolerance.
    const MixValues thirds = normaliseMix(mix({{0, 1}, {1, 1}, {2, 1}}));
    EXPECT_DOUBLE_EQ(thirds.at(0), 33.333332);
    EXPECT_FALSE(checkMix(thirds, 12).wrong);

    // The hidden row is never written: it keeps its value and the shown rows make up the rest
    // of 100 %, so the mix adds up afterwards.
    const MixValues hidden = normaliseMix(mix({{0, 40}, {2, 40}, {9, 7}}));
    EXPECT_EQ(hidden, mix({{0, 46.5}, {2, 46.5}, {9, 7}}));
    EXPECT_FALSE(checkMix(hidden, 12).wrong);
    const MixValues alreadyWhole = mix({{0, 45}, {2, 45}, {9, 10}});
    EXPECT_EQ(normaliseMix(alreadyWhole), alreadyWhole);
    // Nothing left for the shown rows: they stay as they are.
    const MixValues full = mix({{0, 40}, {9, 100}});
    EXPECT_EQ(normaliseMix(full), full);

    // Nothing to scale: the rows stay as they are.
    EXPECT_EQ(normaliseMix(mix({})), mix({}));
    // Already whole: untouched.
    const MixValues whole = mix({{0, 33.33}, {1, 33.33}, {2, 33.34}});
    EXPECT_EQ(normaliseMix(whole), whole);
}

TEST(GasMix, UnansweredRowsAreNamedInRowOrder) {
    MixAnswered answered{};
    answered.fill(true);
    EXPECT_TRUE(unansweredComponents(answered).isEmpty());
    answered.at(1) = false;
    answered.at(9) = false;
    EXPECT_EQ(unansweredComponents(answered), QStringList({"Carbon Dioxide", "Reserved"}));
}

TEST(GasMix, NormalisationRefusedWhileAComponentIsNotRead) {
    const MixValues values = mix({{0, 40}, {2, 40}});
    MixAnswered answered{};
    answered.fill(true);
    const MixNormalisation whole = planNormalisation(values, answered);
    EXPECT_TRUE(whole.refusal.isEmpty());
    EXPECT_EQ(whole.scaled, normaliseMix(values));
    // A row not read shows 0 like a real 0: nothing is scaled, and the refusal names it.
    answered.at(1) = false;
    const MixNormalisation refused = planNormalisation(values, answered);
    EXPECT_TRUE(refused.refusal.startsWith(
        "The meter has not given the percentage of Carbon Dioxide.\nThe mix cannot be scaled"));
    EXPECT_TRUE(refused.refusal.contains("nothing was written to the meter"));
    EXPECT_EQ(refused.scaled, MixValues{});
}

TEST(GasMix, PercentTextKeepsThePoint) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(percentText(50), "50.000000");
    EXPECT_EQ(percentText(12.5), "12.500000");
    EXPECT_EQ(percentText(0), "0.000000");
    QLocale::setDefault(previous);
}

} // namespace
