// --ztest-history: the options, the meters or one meter's runs printed from logs alone, and the
// exit codes.

#include "shell/HistoryCommand.h"
#include "shell/CommandLine.h"
#include "validation/ValidationLog.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using shell::CommandLine;
using shell::parseCommandLine;

namespace {

// Builds a nine-field record with padded verdict and temperature, a field beginning with '=', and
// a blank comment. The expected lines below show these written trimmed, with the '=' field quoted.
QStringList record(const QString& serial, const QString& date, const QString& value) {
    return {serial,   date, "09:30:00", value, "Z-Test PASS ", " 21.3 C", "=cmd|' /C calc'!A0",
            "TI-204", " "};
}

// rc stays -1 when the arguments do not parse to the history action; err then carries the parser's
// message instead.
struct Printed {
    int rc = -1;
    QString out;
    QString err;
};

// The program name is put in front so the arguments parse exactly as a real command line would.
Printed run(const QStringList& arguments) {
    const CommandLine options = parseCommandLine(QStringList{"kr420-view"} + arguments);
    Printed r;
    if (options.action != CommandLine::Action::ZTestHistory) {
        r.err = options.message;
        return r;
    }
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    r.rc = shell::runZTestHistory(options, out, err);
    return r;
}

} // namespace

TEST(HistoryCommand, Options) {
    // After --ztest-history, further bare arguments are taken as more logs.
    const auto two = parseCommandLine({"kr420-view", "--ztest-history", "a.txt", "b.txt"});
    EXPECT_EQ(two.action, CommandLine::Action::ZTestHistory);
    EXPECT_EQ(two.historyLogs, (QStringList{"a.txt", "b.txt"}));
    EXPECT_TRUE(two.historySerial.isEmpty());
    // The option may be repeated, in its "=" form too, with --serial between; the logs gather in
    // the order given.
    const auto serial = parseCommandLine(
        {"kr420-view", "--ztest-history=a.txt", "--serial", "A6049", "--ztest-history", "c.txt"});
    EXPECT_EQ(serial.action, CommandLine::Action::ZTestHistory);
    EXPECT_EQ(serial.historyLogs, (QStringList{"a.txt", "c.txt"}));
    EXPECT_EQ(serial.historySerial, "A6049");
    // No meter is needed, and no other window-less mode goes with it.
    for (const QStringList& wrong :
         {QStringList{"--serial", "A6049"}, QStringList{"--ztest-history", "a.txt", "--read", "0"},
          QStringList{"--ztest-history", "a.txt", "--serial", ""},
          QStringList{"--ztest-history", ""}}) {
        // Each wrong set fails: a serial without logs, a second window-less mode, an empty serial
        // or an empty log name.
        EXPECT_EQ(parseCommandLine(QStringList{"kr420-view"} + wrong).action,
                  CommandLine::Action::Error)
            << wrong.join(' ').toStdString();
    }
    const auto help = parseCommandLine({"kr420-view", "--help"});
    EXPECT_TRUE(help.message.contains("--ztest-history <LOG>"));
    EXPECT_TRUE(help.message.contains("--serial <S>"));
}

TEST(HistoryCommand, MetersOrOneMetersRunsAndTheTrend) {
    QTemporaryDir dir;
    const QString a = dir.filePath("a.txt");
    const QString b = dir.filePath("b.txt");
    // Log a holds two runs of A6049 and one of B7000. Log b repeats a's first record, adds a 2023
    // run, and ends with a four-field line that cannot be read.
    for (const QStringList& r :
         {record("A6049", "March 05 2022", "0.10"), record("A6049", "September 05 2022", "0.20"),
          record("B7000", "March 06 2023", "0.50")}) {
        ASSERT_TRUE(validation::appendRecord(a, r));
    }
    for (const QStringList& r : {record("A6049", "March 05 2022", "0.10"), // a copy
                                 record("A6049", "March 05 2023", "0.30"),
                                 QStringList{"A6049", "March 05 2023", "09:30:00", "x"}}) {
        ASSERT_TRUE(validation::appendRecord(b, r));
    }

    // A6049 counts 3: two from a and one new from b; the duplicate is not counted again. Dates are
    // printed as ISO, and the unreadable line is named on err while rc stays 0.
    const Printed list = run({"--ztest-history", a, b});
    EXPECT_EQ(list.rc, 0);
    EXPECT_EQ(list.out, "Serial,Runs,Last date,Last time\r\n"
                        "A6049,3,2023-03-05,09:30:00\r\n"
                        "B7000,1,2023-03-06,09:30:00\r\n");
    EXPECT_EQ(list.err, "kr420-view: 1 line could not be read: b.txt line 6\n");

    // Splitting on "\r\n" gives 7 parts: the header, three runs, a blank line, the trend and the
    // empty part after the last line break.
    const Printed one = run({"--ztest-history", a, b, "--serial", "A6049"});
    EXPECT_EQ(one.rc, 0);
    const QStringList lines = one.out.split("\r\n");
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0],
              "Serial,Date,Time,Z-Test value,Verdict,Temperature,Performed by,Tag,Comments");
    // Newest first, and a field a spreadsheet would run is written as text.
    EXPECT_EQ(lines[1], "A6049,2023-03-05,09:30:00,0.30,Z-Test PASS,21.3 C,\"'=cmd|' /C "
                        "calc'!A0\",TI-204,");
    // Newest first, so the March 2022 run comes third, after 2023-03-05 and 2022-09-05.
    EXPECT_TRUE(lines[3].startsWith("A6049,2022-03-05,"));
    EXPECT_EQ(lines[4], "");
    // Values 0.10, 0.20 and 0.30 over one year, from March 2022 to March 2023, give a drift of
    // +0.200 per year.
    EXPECT_TRUE(lines[5].startsWith("Trend: Drift +0.200 per year")) << lines[5].toStdString();

    // A log that cannot be read is named, and nothing is printed.
    const Printed missing = run({"--ztest-history", a, dir.filePath("gone.txt")});
    // One unreadable log fails the whole run with rc 2, even though log a alone could be listed.
    EXPECT_EQ(missing.rc, 2);
    EXPECT_TRUE(missing.out.isEmpty());
    EXPECT_EQ(missing.err, "kr420-view: cannot read the log " + dir.filePath("gone.txt") + "\n");
}
