// The configuration file's format and comparisons, without a meter.

#include "config/MeterConfig.h"
#include "config/ConfigTransfer.h"

#include "../ProcessLocale.h"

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
    return c;
}

} // namespace

TEST(MeterConfigFile, RoundTripKeepsValuesAndNothingOfThePassword) {
    const MeterConfig c = sample();
    const QByteArray json = toJson(c);
    EXPECT_FALSE(json.contains("password"));
    QString error;
    const auto back = fromJson(json, error);
    ASSERT_TRUE(back.has_value()) << error.toStdString();
    EXPECT_EQ(back->serial, c.serial);
    EXPECT_EQ(back->boardSerials, c.boardSerials);
    EXPECT_EQ(back->saved, c.saved);
    ASSERT_EQ(back->settings.size(), 3U);
    EXPECT_EQ(back->settings.at(2).value, "Boiler, \"3\"");

    // A file of an earlier version, with a hash of the password, is still read.
    QByteArray older = json;
    older.replace("\"saved\"",
                  "\"password\": {\"salt\": \"AAAA\", \"sha256\": \"BBBB\"},\n\"saved\"");
    EXPECT_TRUE(fromJson(older, error).has_value()) << error.toStdString();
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
    // A line feed at the end of a value would end the request early.
    QByteArray lineFeed = good;
    lineFeed.replace("\"0.5\"", "\"0.5\\n\"");
    // The meter takes printable ASCII only; "€" would reach it as "?".
    QByteArray umlaut = good;
    umlaut.replace("Boiler, \\\"3\\\"", "K\u00fchlraum");
    QByteArray tooLong = good;
    tooLong.replace("Boiler, \\\"3\\\"", QByteArray(24, 'x'));
    // The parser keeps one of two equal keys; the file could say one value and mean another.
    QByteArray twice = good;
    twice.replace("\"value\": \"0.5\"", "\"value\": \"0.5\", \"value\": \"7\"");
    // The same key written with an escape is the same key to the parser.
    QByteArray escapedTwice = good;
    escapedTwice.replace("\"value\": \"0.5\"", "\"value\": \"0.5\", \"valu\\u0065\": \"7\"");
    MeterConfig none = sample();
    none.settings.clear();
    const QByteArray empty = toJson(none);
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
        {lineFeed, "parameter 29"},
        {umlaut, "parameter 282"},
        {tooLong, "parameter 282"},
        {twice, "\"value\" twice"},
        {escapedTwice, "\"value\" twice"},
        {empty, "holds no settings"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(fromJson(c.json, error).has_value()) << c.says;
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << error.toStdString();
    }
}

// A restore writes what the file holds: a number setting must hold a number the meter can keep,
// read with "." whatever the desktop's locale, and the refusal names the setting.
TEST(MeterConfigFile, NumberSettingsMustHoldNumbersInTheMetersRange) {
    const ProcessLocale german; // a decimal comma in the C library, where it is generated
    const struct {
        int parameter;
        const char* value;
        const char* says; // nullptr: read
    } cases[] = {
        {29, "NaN", "Low-flow cutoff (parameter 29), is no number: \"NaN\""},
        {29, "abc", "Low-flow cutoff (parameter 29), is no number"},
        {29, "", "Low-flow cutoff (parameter 29), is no number"},
        {29, "0,5", "is no number"}, // a decimal comma is no point in a file
        {29, "0.5 SCFM", "is no number"},
        {29, "1e999", "Low-flow cutoff (parameter 29), is out of the meter's range"},
        {102, "-1e39", "High flow alarm (parameter 102), is out of the meter's range"},
        {22, "1.5", "Flow unit (parameter 22), is no whole number from 0 up"},
        {283, "-1", "BACnet device ID (parameter 283), is no whole number from 0 up"},
        {29, " 0.75 ", nullptr},
        {102, "1.5E3", nullptr},
        {105, "-40", nullptr},
        {26, "3.4e38", nullptr},
        {22, "1", nullptr},
        {282, "007", nullptr}, // a text: no number needed
    };
    for (const auto& c : cases) {
        MeterConfig config = sample();
        for (SettingValue& s : config.settings) {
            if (s.parameter == c.parameter) {
                s.value = QString::fromLatin1(c.value);
            }
        }
        if (findSetting(config, c.parameter) == nullptr) {
            config.settings.push_back({c.parameter, QString::fromLatin1(c.value)});
        }
        QString error;
        const auto read = fromJson(toJson(config), error);
        if (c.says == nullptr) {
            ASSERT_TRUE(read.has_value()) << c.value << ": " << error.toStdString();
            EXPECT_EQ(findSetting(*read, c.parameter)->value, QString::fromLatin1(c.value));
        } else {
            EXPECT_FALSE(read.has_value()) << c.value;
            EXPECT_TRUE(error.contains(QLatin1String(c.says))) << error.toStdString();
        }
    }
}

TEST(MeterConfigFile, ComparisonAndCsv) {
    EXPECT_TRUE(sameValue(102, "1000", "1000.000"));
    EXPECT_TRUE(sameValue(102, " 5", "5"));
    EXPECT_TRUE(sameValue(102, "1.5E3", "1500"));
    EXPECT_FALSE(sameValue(102, "1000", "1000.5"));
    EXPECT_FALSE(sameValue(282, "KR420", "KR421"));
    EXPECT_FALSE(sameValue(102, "1e3x", "1000"));
    EXPECT_FALSE(sameValue(102, "NaN", "0"));
    // The BACnet device name is a text: "007" is not "7".
    EXPECT_FALSE(sameValue(282, "7", "007"));
    EXPECT_TRUE(sameValue(283, "7", "007"));

    MeterConfig file = sample();
    MeterConfig meter = file;
    meter.settings.at(1).value = "0.75";
    const auto rows = compareConfigs(file, meter);
    ASSERT_EQ(rows.size(), 4U);
    EXPECT_FALSE(rows.at(0).differs);
    EXPECT_TRUE(rows.at(1).differs);
    EXPECT_EQ(rows.at(1).name, "Low-flow cutoff");
    EXPECT_EQ(rows.at(3).parameter, kPasswordParameter);
    EXPECT_FALSE(rows.at(3).differs);
    EXPECT_EQ(rows.at(3).right, "not compared");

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

TEST(MeterConfigFile, MixComparesAcrossFirmwareGenerations) {
    // A file of the older firmware keeps the mix at 184..195, the newer meter at 496..507.
    MeterConfig older = sample();
    MeterConfig newer = sample();
    for (int i = 0; i < 12; ++i) {
        const QString percent = i == 0 ? "80" : i == 1 ? "20.000000" : "0";
        older.settings.push_back({184 + i, percent});
        newer.settings.push_back({496 + i, i == 1 ? "20" : percent});
    }
    for (const auto& [left, right] : {std::pair{older, newer}, std::pair{newer, older}}) {
        for (const Difference& d : compareConfigs(left, right)) {
            EXPECT_FALSE(d.differs) << d.parameter;
        }
    }
    newer.settings.back().value = "5";
    const auto rows = compareConfigs(older, newer);
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                            [](const Difference& d) { return d.differs && d.parameter == 195; }));
    // A restore writes the file's mix to this meter's numbers.
    const auto plan = restorePlan(older, newer);
    ASSERT_EQ(plan.size(), 1U);
    EXPECT_EQ(plan.front().parameter, 507);
    EXPECT_EQ(plan.front().value, "0");
}

TEST(MeterConfigFile, NewPasswordMustBeMeant) {
    const struct {
        const char* typed;
        const char* again;
        const char* says; // nullptr: it may be written
    } cases[] = {
        {"", "", "No password"},
        {"1234", "1243", "differ"},
        {"K\u00fchl", "K\u00fchl", "cannot take"},
        {"a-very-long-secret-password-123", "a-very-long-secret-password-123", "too long"},
        {"4321", "4321", nullptr},
    };
    for (const auto& c : cases) {
        const QString refusal =
            passwordRefusal(QString::fromUtf8(c.typed), QString::fromUtf8(c.again));
        if (c.says == nullptr) {
            EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        } else {
            EXPECT_TRUE(refusal.contains(QLatin1String(c.says))) << refusal.toStdString();
            if (*c.typed != '\0') { // a refusal never repeats the password
                EXPECT_FALSE(refusal.contains(QString::fromUtf8(c.typed)));
            }
        }
    }
}

// The restore's summary never claims the meter holds a setting the check could not read.
TEST(RestoreSummary, SaysWhatTheCheckRead) {
    using O = config::RestoreOutcome;
    const auto row = [](int parameter, bool written, O outcome) {
        return config::RestoreRow{parameter, "p", "1", {}, written, outcome, {}};
    };
    // A write the meter did not answer, and what the check then read of it.
    const auto unanswered = [](int parameter, bool checked, bool holds) {
        return config::RestoreRow{parameter,     "p", "1",     {},   false,
                                  O::NotWritten, {},  checked, holds};
    };
    struct Case {
        std::vector<config::RestoreRow> rows;
        QString summary;
    };
    const std::vector<Case> cases = {
        {{row(29, true, O::Restored)},
         "1 written: 1 restored, 0 refused; 0 not tried. The meter now holds every setting of "
         "the file."},
        {{row(29, true, O::NotVerified)},
         "1 written: 0 restored, 0 refused, 1 not read back; 0 not tried. 1 setting(s) could not "
         "be read back."},
        {{row(29, true, O::Restored), row(102, false, O::NotVerified), row(104, true, O::Refused)},
         "2 written: 1 restored, 1 refused; 0 not tried. The meter still differs from the file in "
         "1 setting(s); 1 setting(s) could not be read back."},
        // An unanswered write is not counted as written; the check says what the meter holds.
        {{row(29, true, O::Restored), unanswered(102, true, false)},
         "1 written: 1 restored, 0 refused; 1 not written; 0 not tried. The meter still differs "
         "from the file in 1 setting(s)."},
        {{unanswered(102, true, true)},
         "0 written: 0 restored, 0 refused; 1 not written; 0 not tried. The meter now holds every "
         "setting of the file."},
        {{unanswered(102, false, false)},
         "0 written: 0 restored, 0 refused; 1 not written; 0 not tried. 1 setting(s) could not be "
         "read back."},
    };
    for (const Case& c : cases) {
        config::RestoreReport report;
        report.rows = c.rows;
        EXPECT_EQ(config::restoreSummary(report), c.summary);
    }
    EXPECT_EQ(config::outcomeText(row(102, false, O::NotVerified)), "not read back");
    EXPECT_EQ(config::outcomeText(row(102, true, O::NotVerified)), "written, not read back");
    EXPECT_EQ(config::outcomeText(unanswered(102, true, false)), "not written");
}
