#include "app/AppInfo.h"

#include <gtest/gtest.h>

using namespace app;

TEST(AppInfo, TitleCarriesTheVersion) {
    EXPECT_TRUE(AppTitle().startsWith("KR420 View v"));
    EXPECT_EQ(AppTitle(), "KR420 View v" + AppVersion());
    EXPECT_EQ(AppVersion().count('.'), 2);
}

TEST(AppInfo, FirmwareVersionNumber) {
    EXPECT_DOUBLE_EQ(Get_Firmware_Version_Number("KR420 V2.10"), 2.1);
    EXPECT_DOUBLE_EQ(Get_Firmware_Version_Number("kr420 v3.5 build"), 3.5);
    // "V" followed by a letter only: the number from the second character on.
    EXPECT_DOUBLE_EQ(Get_Firmware_Version_Number("7Vx"), 0);
    EXPECT_DOUBLE_EQ(Get_Firmware_Version_Number("X12.5 Vab"), 12.5);
    // A digit as the very last character does not count.
    EXPECT_DOUBLE_EQ(Get_Firmware_Version_Number("A5 V9"), 5);
    EXPECT_DOUBLE_EQ(Get_Firmware_Version_Number(""), 0);
}
