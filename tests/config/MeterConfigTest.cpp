// The configuration file's format and comparisons, without a meter.

#include "config/MeterConfig.h"

#include <gtest/gtest.h>

using namespace config;

namespace {

MeterConfig sample() {
    MeterConfig c;
    c.model = "KR420";
    c.modelCheck = true;
    c.firmware = "KR420 V2.10";
    c.serial = "KR-004217";
    c.boardSerials = {"MB-1", "BB-2", "SN-3"};
    c.flowUnit = "SCFM";
    c.saved = QDateTime(QDate(2026, 12, 15), QTime(9, 30, 0));
    c.user = "tech";
    c.settings = {{22, "0"}, {29, "0.5"}, {282, "Boiler, \"3\""}};
    c.passwordSalt = newSalt();
    c.passwordHash = passwordHash(c.passwordSalt, "1234");
    return c;
}

} // namespace

TEST(MeterConfigFile, RoundTripKeepsValuesAndNeverThePassword) {
    const MeterConfig c = sample();
    const QByteArray json = toJson(c);
    EXPECT_FALSE(json.contains("1234"));
    QString error;
    const auto back = fromJson(json, error);
    ASSERT_TRUE(back.has_value()) << error.toStdString();
    EXPECT_EQ(back->serial, c.serial);
    EXPECT_EQ(back->boardSerials, c.boardSerials);
    EXPECT_EQ(back->saved, c.saved);
    ASSERT_EQ(back->settings.size(), 3U);
    EXPECT_EQ(back->settings.at(2).value, "Boiler, \"3\"");
    EXPECT_EQ(back->passwordHash, passwordHash(c.passwordSalt, "1234"));
    EXPECT_NE(back->passwordHash, passwordHash(c.passwordSalt, "1235"));
}

TEST(MeterConfigFile, BadFilesSayWhatIsWrongAndWhere) {
    const QByteArray good = toJson(sample());
    QByteArray foreign = good;
    foreign.replace("KR420 View meter configuration", "something else");
    QByteArray badParameter = good;
    badParameter.replace("\"parameter\": 29", "\"parameter\": \"29\"");
    QByteArray controlValue = good;
    controlValue.replace("\"0.5\"", "\"0.5\\u0001\"");
    QByteArray password = good;
    password.replace("\"parameter\": 29", "\"parameter\": 42");
    const struct {
        QByteArray json;
        const char* says;
    } cases[] = {
        {good.left(good.size() / 2), "line"}, // truncated: where it broke off
        {"[1, 2, 3]", "not a KR420 View meter configuration"},
        {foreign, "not a KR420 View meter configuration"},
        {badParameter, "\"settings\"[1] / \"parameter\""},
        {controlValue, "parameter 29"},
        {password, "parameter 42"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(fromJson(c.json, error).has_value()) << c.says;
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << error.toStdString();
    }
}

TEST(MeterConfigFile, ComparisonAndCsv) {
    EXPECT_TRUE(sameValue("1000", "1000.000"));
    EXPECT_TRUE(sameValue(" 5", "5"));
    EXPECT_FALSE(sameValue("1000", "1000.5"));
    EXPECT_FALSE(sameValue("KR420", "KR421"));
    EXPECT_FALSE(sameValue("1e3x", "1000"));

    MeterConfig file = sample();
    MeterConfig meter = file;
    meter.settings.at(1).value = "0.75";
    meter.passwordHash = passwordHash(file.passwordSalt, "9999");
    const auto rows = compareConfigs(file, meter);
    ASSERT_EQ(rows.size(), 4U);
    EXPECT_FALSE(rows.at(0).differs);
    EXPECT_TRUE(rows.at(1).differs);
    EXPECT_EQ(rows.at(1).name, "Low-flow cutoff");
    EXPECT_EQ(rows.at(3).parameter, kPasswordParameter);
    EXPECT_TRUE(rows.at(3).differs);
    EXPECT_EQ(rows.at(3).right, "(hidden)");

    const QString csv = differencesCsv(rows, "File", "Meter");
    EXPECT_TRUE(csv.startsWith("Parameter,Name,File,Meter,Differs\r\n"));
    EXPECT_TRUE(csv.contains("29,Low-flow cutoff,0.5,0.75,yes\r\n"));
    EXPECT_TRUE(csv.contains("\"Boiler, \"\"3\"\"\""));
}

TEST(MeterConfigFile, SafeOrderAndMixByFirmware) {
    const auto older = configSettings(4.0);
    const auto newer = configSettings(8.3);
    EXPECT_EQ(older.front().parameter, 22); // units first
    const auto at = [](const std::vector<SettingInfo>& list, int parameter) {
        return std::find_if(
                   list.begin(), list.end(),
                   [parameter](const SettingInfo& s) { return s.parameter == parameter; }) -
               list.begin();
    };
    EXPECT_LT(at(newer, 28), at(newer, 496));  // the gas before its mix
    EXPECT_LT(at(newer, 31), at(newer, 25));   // the output's data before its range
    EXPECT_LT(at(newer, 125), at(newer, 121)); // the bus type before its baud rate
    EXPECT_EQ(at(older, 496), static_cast<long>(older.size()));
    EXPECT_LT(at(older, 184), static_cast<long>(older.size()));
    EXPECT_EQ(modelOf("KR420 V2.10"), "KR420");
    EXPECT_EQ(modelOf("GX1 V1.0"), "GX1");
}
