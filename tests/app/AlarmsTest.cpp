/*
 * Checks decodeAlarms, which turns a meter's reply to R 106 into alarm lines. The tests cover the
 * main window's and the configuration window's wordings, the number of slots a window has, and the
 * colours and clearing the result asks of the window.
 */
#include "app/Alarms.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

// The table test compares only the texts; colours are checked separately below.
QStringList texts(const AlarmUpdate& u) {
    QStringList out;
    for (const auto& line : u.lines) {
        out << line.text;
    }
    return out;
}

} // namespace

TEST(Alarms, DecodesBothWordings) {
    struct Case {
        const char* reply;
        int lines;
        QStringList main;
        QStringList config;
    };
    // The cases include a value holding several alarms (5 gives two texts), more alarms than slots
    // (65535 with 4 slots gives four texts), a single slot (-1), a non-numeric value ("Unknown
    // alarm"), surrounding spaces, and "None" read like 0.
    const Case cases[] = {
        {"R 106 0", 4, {"No alarms"}, {"No alarms"}},
        {"R 106 None", 4, {"No alarms"}, {"No alarms"}},
        {"R 106 5",
         4,
         {"System Initializing", "Flow is below low limit"},
         {"System Initializing", "Flow below low limit"}},
        {"R 106 32768", 4, {"Error Detected with Total"}, {"Error with Total"}},
        {"R 106 -1", 1, {"System Initializing"}, {"System Initializing"}},
        {"R 106 65535",
         4,
         {"System Initializing", "Flow is over high limit", "Flow is below low limit",
          "Temperature is over high limit"},
         {"System Initializing", "Flow over high limit", "Flow below low limit",
          "Temperature over high limit"}},
        {"R 106 x", 4, {"Unknown alarm"}, {"Unknown alarm"}},
        {"R 106  16384 ", 4, {"Corrupted Database Error"}, {"Database Error"}},
    };
    // Each reply is decoded once for each wording with the same slot count, and the reply is
    // printed alongside any mismatch.
    for (const auto& c : cases) {
        const QString reply = QString::fromLatin1(c.reply);
        EXPECT_EQ(texts(decodeAlarms(true, reply, AlarmWording::MainWindow, c.lines)), c.main)
            << c.reply;
        EXPECT_EQ(texts(decodeAlarms(true, reply, AlarmWording::ConfigWindow, c.lines)), c.config)
            << c.reply;
    }
}

// With 12 slots, the same 65535 that filled 4 slots above fills all 12, so the texts past the
// fourth depend on the slot count, not on the value.
TEST(Alarms, ConfigurationWindowShowsAsManyAsItHasSlots) {
    const auto update = decodeAlarms(true, "R 106 65535", AlarmWording::ConfigWindow, 12);
    ASSERT_EQ(update.lines.size(), 12);
    EXPECT_EQ(update.lines[9].text, "Frequency output out of range");
    EXPECT_EQ(update.lines[11].text, "4-20 mA temperature out of range");
}

// No reply leaves the other lines as they are (clearAll false) and shows only "No response"
// without changing its colour. A parsed 0 clears the lines and paints black, an alarm paints red,
// and an unreadable value clears the lines but keeps the colour.
TEST(Alarms, ColoursAndClearing) {
    const auto none = decodeAlarms(false, {}, AlarmWording::MainWindow, 4);
    EXPECT_FALSE(none.clearAll); // other lines keep their texts
    ASSERT_EQ(none.lines.size(), 1);
    EXPECT_EQ(none.lines[0].text, "No response");
    EXPECT_EQ(none.lines[0].colour, AlarmLine::Colour::Keep);

    const auto ok = decodeAlarms(true, "R 106 0", AlarmWording::MainWindow, 4);
    EXPECT_TRUE(ok.clearAll);
    EXPECT_EQ(ok.lines[0].colour, AlarmLine::Colour::Black);

    const auto alarm = decodeAlarms(true, "R 106 2", AlarmWording::MainWindow, 4);
    EXPECT_EQ(alarm.lines[0].colour, AlarmLine::Colour::Red);

    const auto unknown = decodeAlarms(true, "R 106 A", AlarmWording::MainWindow, 4);
    EXPECT_TRUE(unknown.clearAll);
    EXPECT_EQ(unknown.lines[0].colour, AlarmLine::Colour::Keep);
}
