#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace config {

inline constexpr int kMixRows = 12;
inline constexpr int kHiddenMixRow = 9; // a reserved component, never shown
using MixValues = std::array<double, kMixRows>;
// Which rows the meter has given a percentage for: a row without an answer shows 0 like a real
// 0, but is not known.
using MixAnswered = std::array<bool, kMixRows>;

// The component of each mix row, in row order.
inline constexpr std::array<const char*, kMixRows> kMixCaptions{
    "Methane", "Carbon Dioxide", "Nitrogen", "Helium",   "Argon",  "Hydrogen",
    "Air",     "Propane",        "Butane",   "Reserved", "Oxygen", "Ethane"};

// One entry of the gas list: its text and the meter's gas code.
struct GasEntry {
    const char* name;
    int code;
};
inline constexpr std::array<GasEntry, 13> kGasList{{{"Methane", 0},
                                                    {"CO2", 1},
                                                    {"N2", 2},
                                                    {"Air", 3},
                                                    {"Nat gas ", 4},
                                                    {"Argon", 5},
                                                    {"Propane", 6},
                                                    {"Helium", 7},
                                                    {"Oxygen", 8},
                                                    {"Butane", 10},
                                                    {"Hydrogen", 11},
                                                    {"Ethane", 13},
                                                    {"Gas Mix", 250}}};
inline constexpr int kGasMixIndex = 12;

// The gas list entry that shows a gas code; -1 for a code without an entry.
[[nodiscard]] int gasListIndex(long long code);
// Codes 9 and 250 put the meter in mix mode.
[[nodiscard]] bool isMixMode(long long code);
// The parameter of the first mix component: 496 from firmware 5 on, 184 before.
[[nodiscard]] int mixBase(double firmwareVersion);

// How the mix adds up: its total text, and whether the frame is shown light red.
struct MixCheck {
    bool wrong = false;
    QString totalText;
};
// All twelve rows count (the hidden one too); `limit` is the meter's largest component count.
[[nodiscard]] MixCheck checkMix(const MixValues& values, long long limit);

// Scales the mix towards 100 % in up to ten passes in single precision, rounding every row to
// six decimals (halves to even). The hidden row is never written, so it keeps the meter's value
// and the shown rows are scaled to make up the rest of 100 %; with nothing to scale, or nothing
// left for them, the rows stay as they are.
[[nodiscard]] MixValues normaliseMix(MixValues values);

// The components of the rows without an answer, in row order.
[[nodiscard]] QStringList unansweredComponents(const MixAnswered& answered);

// A percentage as written to the meter: six decimals, always ".".
[[nodiscard]] QString percentText(double value);

} // namespace config
