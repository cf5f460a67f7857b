/*
 * Checks the unit code tables, how CurrentUnits takes flow, temperature and pressure codes, and
 * the parameter and display row catalogues. Codes map to list indexes with the codes that are not
 * offered skipped, and applying a code sets the names that go with it.
 */
#include "tables/Units.h"
#include "tables/Catalogue.h"

#include <gtest/gtest.h>

using namespace tables;

// Codes 12 to 14 are not offered and map to index 0, and code 15 takes index 12. From there each
// index is three below its code, and codes past 27 or below 0 give -1.
TEST(Units, CodeMapsSkipTheCodesThatAreNotOffered) {
    const std::pair<int, int> codeToIndex[] = {{0, 0},   {11, 11}, {12, 0},  {13, 0}, {14, 0},
                                               {15, 12}, {27, 24}, {28, -1}, {-1, -1}};
    for (auto [code, index] : codeToIndex) {
        EXPECT_EQ(UnitIndexOfCode(code), index) << code;
    }
    const std::pair<int, int> indexToCode[] = {{0, 0}, {11, 11}, {12, 15}, {24, 27}, {25, -1}};
    for (auto [index, code] : indexToCode) {
        EXPECT_EQ(UnitCodeOfIndex(index), code) << index;
    }
}

// FlowUnitCode stores the list index (12 for code 15), not the code. After an unknown code the
// names stay and FlowUnitCode reads 0.
TEST(Units, FlowCodeSetsTheFourFlowRelatedNames) {
    CurrentUnits u;
    u.applyFlowCode(15);
    EXPECT_EQ(u.FlowUnitCode, 12);
    EXPECT_EQ(u.FlowUnit, "MMSCFD");
    EXPECT_EQ(u.TotalUnit, "MMSCF");
    EXPECT_EQ(u.VelocityUnit, "MMSFPD");
    EXPECT_EQ(u.SizeUnit, "In");

    u.applyFlowCode(13);
    EXPECT_EQ(u.FlowUnit, "SCFM");

    u.applyFlowCode(40); // unknown: units stay
    EXPECT_EQ(u.FlowUnit, "SCFM");
    EXPECT_EQ(u.FlowUnitCode, 0);
}

// An unknown temperature code is still stored in TempUnitCode while the name stays the last known
// one. UnitKind::Own has no shared name, so nameOf gives an empty string.
TEST(Units, UnknownTemperatureAndPressureCodesKeepTheName) {
    CurrentUnits u;
    u.applyTempCode(1);
    EXPECT_EQ(u.TempUnit, "Deg C");
    u.applyTempCode(2);
    EXPECT_EQ(u.TempUnitCode, 2);
    EXPECT_EQ(u.TempUnit, "Deg C");
    u.applyPressCode(2);
    EXPECT_EQ(u.PressUnit, "Bara");
    EXPECT_EQ(u.nameOf(UnitKind::Pressure), "Bara");
    EXPECT_EQ(u.nameOf(UnitKind::Own), "");
}

// A parameter or display number with no row gives an empty optional, as 1, 280 and display row 3
// show.
TEST(Catalogue, RowsTheProgramConsults) {
    const ParameterCatalogue catalogue;
    ASSERT_TRUE(catalogue.row(8).has_value());
    EXPECT_EQ(catalogue.row(8)->unit, "NM3/H");
    EXPECT_EQ(catalogue.row(8)->unitKind, UnitKind::Own);
    EXPECT_EQ(catalogue.row(20)->format, ValueFormat::Float);
    EXPECT_EQ(catalogue.row(20)->mask, "0.########");
    EXPECT_FALSE(catalogue.row(280).has_value());
    EXPECT_FALSE(catalogue.row(1).has_value());
    EXPECT_EQ(LoggedParameters(), (std::array<int, 7>{15, 0, 8, 12, 20, 21, 117}));

    const DisplayRows rows;
    EXPECT_EQ(rows.row(DisplayRows::kElapsedTime)->mask, "0.#");
    EXPECT_EQ(rows.row(DisplayRows::kGasTemp)->unitKind, UnitKind::Temperature);
    EXPECT_FALSE(rows.row(3).has_value());
}
