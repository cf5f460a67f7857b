// One meter's validation history read back from scrambled logs: records, meters, runs, the
// trend and the CSV export.

#include "validation/ZTestHistory.h"
#include "validation/ValidationLog.h"
#include "validation/ZTestTrend.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

using namespace validation;

namespace {

const QLocale kGerman(QLocale::German, QLocale::Germany);

MonthNames englishAndGerman() {
    return MonthNames({kGerman});
}

// A record as a run writes it, its date in the language of the PC that ran it.
QStringList record(const QString& serial, const QDate& date, const QString& value,
                   const QString& verdict = QStringLiteral("Z-Test PASS "),
                   const QLocale& locale = QLocale::c(), const QString& comments = " ") {
    return {serial,     locale.toString(date, QStringLiteral("MMMM dd yyyy")),
            "14:07:31", value,
            verdict,    " 21.3 C",
            "QA team",  "TI-204",
            comments};
}

void write(const QString& path, const QList<QStringList>& records) {
    for (const QStringList& r : records) {
        ASSERT_TRUE(appendRecord(path, r));
    }
}

void appendRawLine(const QString& path, const QString& line) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(toWindows1252(scramble(line)) + "\r\n");
}

HistoryRecord run(const QDate& date, double value) {
    HistoryRecord r;
    r.serial = QStringLiteral("A6049");
    r.date = date;
    r.time = QTime(12, 0);
    r.value = value;
    r.verdict = QStringLiteral("Z-Test PASS ");
    return r;
}

} // namespace

TEST(ZTestHistory, DatesInEnglishOrTheDesktopsLanguage) {
    const MonthNames months = englishAndGerman();
    EXPECT_EQ(parseRecordDate(u"March 05 2024", months), QDate(2024, 3, 5));
    EXPECT_EQ(parseRecordDate(u"März 05 2024", months), QDate(2024, 3, 5));
    EXPECT_EQ(parseRecordDate(u"dezember 31 2023", months), QDate(2023, 12, 31));
    // Not a date: an unknown month, a day the month lacks, a two-digit year, no year.
    for (const char16_t* bad : {u"Mars 05 2024", u"February 30 2024", u"March 05 24", u"March 05",
                                u"", u"March 5x 2024"}) {
        EXPECT_FALSE(parseRecordDate(bad, months)) << QString::fromUtf16(bad).toStdString();
    }
    // A language not asked for is not guessed.
    EXPECT_FALSE(parseRecordDate(u"März 05 2024", MonthNames({})));
    EXPECT_EQ(parseRecordTime(u"14:07:31"), QTime(14, 7, 31));
    EXPECT_FALSE(parseRecordTime(u"25:07:31"));
    EXPECT_FALSE(parseRecordTime(u"14:07"));
}

TEST(ZTestHistory, ValuesReadInTheCLocaleOrTheRecordsOwnDecimalComma) {
    EXPECT_EQ(recordValue(u"0.42"), 0.42);
    EXPECT_EQ(recordValue(u"-1.50"), -1.5);
    EXPECT_EQ(recordValue(u"0,42"), 0.42); // written on a decimal-comma desktop
    EXPECT_EQ(recordValue(u" 2 "), 2.0);
    for (const char16_t* bad : {u"", u"abc", u"nan", u"inf", u"1e5", u"1,234", u"1.234,56",
                                u"0.4.2", u"--1", u"1 000.00"}) {
        EXPECT_FALSE(recordValue(bad)) << QString::fromUtf16(bad).toStdString();
    }
}

TEST(ZTestHistory, MetersAndRunsFromSeveralLogsWithDuplicatesAndUnreadLines) {
    QTemporaryDir dir;
    const QString first = dir.filePath("laptop-a.txt");
    const QString second = dir.filePath("laptop-b.txt");
    write(first, {record("A6049", {2022, 3, 5}, "0.10"),
                  record("B7000", {2023, 1, 9}, "-0.85", "Z-Test WARNING "),
                  record("A6049", {2023, 3, 7}, "0,25", "Z-Test PASS ", kGerman)});
    appendRawLine(first, "A6049\tMarch 05 2024\t14:07:31\t0.3"); // too few fields
    appendRawLine(first, "A6049\tMarz 05 2024\t14:07:31\t0.30\tZ-Test PASS \t \t \t \t ");
    appendRawLine(first, "A6049\tMarch 05 2024\t14:07:31\tabc\tZ-Test PASS \t \t \t \t ");
    // The second laptop has a copy of the first record and one of its own.
    write(second, {record("A6049", {2022, 3, 5}, "0.10"),
                   record("A6049", {2024, 3, 1}, "0.40", "Z-Test PASS ", QLocale::c(),
                          "=HYPERLINK(\"x\")")});

    const History h = readHistory({first, second, dir.filePath("missing.txt")}, englishAndGerman());
    ASSERT_EQ(h.sources.size(), 3U);
    EXPECT_EQ(h.records.size(), 4U);
    EXPECT_EQ(h.duplicates, 1);
    EXPECT_EQ(h.sources[0].unreadLines, (QList<int>{7, 8, 9})); // header and two empty lines
    EXPECT_EQ(h.unreadLines(), 3);
    EXPECT_EQ(h.unreadText(), "3 lines could not be read: laptop-a.txt lines 7, 8, 9");
    EXPECT_EQ(h.unreadableFiles(), QStringList{dir.filePath("missing.txt")});

    const std::vector<MeterSummary> list = meters(h);
    ASSERT_EQ(list.size(), 2U);
    EXPECT_EQ(list[0].serial, "A6049");
    EXPECT_EQ(list[0].runs, 3);
    EXPECT_EQ(list[0].last, QDateTime(QDate(2024, 3, 1), QTime(14, 7, 31)));
    EXPECT_EQ(list[1].serial, "B7000");
    EXPECT_EQ(list[1].runs, 1);

    const std::vector<HistoryRecord> runs = runsOf(h, "A6049");
    ASSERT_EQ(runs.size(), 3U);
    EXPECT_EQ(runs[0].date, QDate(2024, 3, 1)); // newest first
    EXPECT_EQ(runs[1].date, QDate(2023, 3, 7));
    EXPECT_DOUBLE_EQ(runs[1].value, 0.25);
    EXPECT_EQ(runs[2].date, QDate(2022, 3, 5));
    EXPECT_EQ(verdictKind(runsOf(h, "B7000")[0].verdict), VerdictKind::Warning);

    // The export: ISO dates, "." decimals, and a comment a spreadsheet would run stays text.
    const QStringList lines = QString::fromUtf8(historyCsv(runs)).split("\r\n");
    EXPECT_EQ(lines[0],
              "Serial,Date,Time,Z-Test value,Verdict,Temperature,Performed by,Tag,Comments");
    EXPECT_EQ(lines[1], "A6049,2024-03-01,14:07:31,0.40,Z-Test PASS,21.3 C,QA team,TI-204,"
                        "\"'=HYPERLINK(\"\"x\"\")\"");
    EXPECT_EQ(lines[2], "A6049,2023-03-07,14:07:31,0.25,Z-Test PASS,21.3 C,QA team,TI-204,");
    EXPECT_EQ(QString::fromUtf8(metersCsv(list)).split("\r\n")[2], "B7000,1,2023-01-09,14:07:31");
}

// A log read whole gives, line by line, what the line parser gives for the same text: the
// records, and the numbers of the lines that are none. The lines carry the code page's own
// characters, tabs in odd places, and records that differ in one text only.
TEST(ZTestHistory, ALogReadWholeAgreesWithItsLinesReadOneByOne) {
    const QString pass = "A6049\tMarch 05 2024\t14:07:31\t0.30\tZ-Test PASS \t 21.3 C\tQA team\t"
                         "TI-204\t";
    const QStringList lines{
        pass + "yearly check",
        pass + "yearly check", // the same run again: counted once
        pass + "yearly check.",
        pass + QString::fromUtf8("Müller, 5 € ‰ “fine”"),
        pass + "yearly check\textra",                         // ten fields
        pass + "yearly check\t",                              // ten fields, the last empty
        "A6049\tMarch 05 2024\t14:07:31\t0.30\tZ-Test PASS ", // five
        "x\t\t\t\t\t\t\t\t",                                  // nine fields, the last eight empty
        QString::fromUtf8("B7000\tMärz 06 2024\t08:00:00\t-0,85\tZ-Test WARNING \t\t\t\t"),
        "B7000 \t dezember 31 2023 \t 23:59:59 \t 1.00 \tZ-Test FAIL  \t x \t y \t z \t w ",
        "Ser.Nb\tDate\tTime\tVerify\tPASS/FAIL\tTemp\tPerform by:\tTAG\tComments", // not first
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("log.txt");
    for (const QString& line : lines) {
        appendRawLine(path, line);
    }
    const MonthNames months = englishAndGerman();
    const History h = readHistory({path}, months);

    std::vector<HistoryRecord> expected;
    QList<int> unread;
    for (int i = 0; i < lines.size(); ++i) {
        const std::optional<HistoryRecord> r = parseRecord(lines[i], months);
        if (!r) {
            unread << i + 1;
        } else if (std::find(expected.begin(), expected.end(), *r) == expected.end()) {
            expected.push_back(*r);
        }
    }
    EXPECT_EQ(h.records, expected);
    EXPECT_EQ(h.duplicates, 1);
    ASSERT_EQ(h.sources.size(), 1U);
    EXPECT_EQ(h.sources[0].unreadLines, unread);
    EXPECT_EQ(unread, (QList<int>{5, 6, 7, 8, 11}));
    EXPECT_EQ(h.records.size(), 5U);
    EXPECT_EQ(h.records[2].comments, QString::fromUtf8("Müller, 5 € ‰ “fine”"));
}

TEST(ZTestHistory, VerdictKinds) {
    EXPECT_EQ(verdictKind("Z-Test PASS "), VerdictKind::Pass);
    EXPECT_EQ(verdictKind("Z-Test WARNING "), VerdictKind::Warning);
    EXPECT_EQ(verdictKind("Z-Test FAIL "), VerdictKind::Fail);
    EXPECT_EQ(verdictKind("Z-Test FAIL  "), VerdictKind::SensorFailure);
    EXPECT_EQ(verdictKind("?"), VerdictKind::Other);
}

TEST(ZTestTrend, OnlyWhereItMeansSomething) {
    const QDate d0(2020, 1, 1);
    struct Case {
        const char* name;
        std::vector<HistoryRecord> runs;
        std::optional<double> limit;
        Trend::Kind kind;
        std::size_t crossings;
    };
    std::vector<HistoryRecord> steady;
    for (int i = 0; i < 6; ++i) { // +0.1 a year from 0.2, a little noise
        steady.push_back(run(d0.addDays(i * 183), 0.2 + 0.05 * i + (i % 2 == 0 ? 0.01 : -0.01)));
    }
    std::vector<HistoryRecord> flat;
    for (int i = 0; i < 6; ++i) {
        flat.push_back(run(d0.addDays(i * 200), i % 2 == 0 ? 0.31 : 0.29));
    }
    std::vector<HistoryRecord> crossing;
    for (int i = 0; i < 5; ++i) { // -0.4 a year, through -0.8 and the limit 1.5
        crossing.push_back(run(d0.addDays(i * 365), -0.1 - 0.4 * i));
    }
    const std::vector<Case> cases{
        {"no runs", {}, 2.0, Trend::Kind::NotEnoughRuns, 0},
        {"one", {run(d0, 0.1)}, 2.0, Trend::Kind::NotEnoughRuns, 0},
        {"two a year apart",
         {run(d0, 0.1), run(d0.addYears(1), 0.5)},
         2.0,
         Trend::Kind::NotEnoughRuns,
         0},
        {"three within 30 days",
         {run(d0, 0.1), run(d0.addDays(10), 0.3), run(d0.addDays(29), 0.6)},
         2.0,
         Trend::Kind::NotEnoughRuns,
         0},
        {"steady drift", steady, 2.0, Trend::Kind::Drift, 1},
        {"flat", flat, 2.0, Trend::Kind::NoDrift, 0},
        {"crossing the limit", crossing, 1.5, Trend::Kind::Drift, 2},
    };
    for (const Case& c : cases) {
        const Trend t = trendOf(c.runs, c.limit);
        EXPECT_EQ(t.kind, c.kind) << c.name;
        EXPECT_EQ(t.crossings.size(), c.crossings) << c.name;
    }
    EXPECT_EQ(trendOf({}, {}).text(), "Not enough runs for a trend");
    EXPECT_EQ(trendOf(flat, 2.0).text(), "No drift distinguishable from zero");

    // The steady drift: about +0.1 a year, at 0.45 by mid-2022, the band edge 0.8 in 2025.
    const Trend s = trendOf(steady, 2.0);
    EXPECT_NEAR(s.slopePerYear, 0.1, 0.01);
    EXPECT_GT(s.slopeErrorPerYear, 0);
    EXPECT_LT(s.slopeErrorPerYear, 0.02);
    ASSERT_EQ(s.crossings.size(), 1U);
    const Crossing& edge = s.crossings[0];
    EXPECT_FALSE(edge.limit);
    EXPECT_FALSE(edge.reached);
    EXPECT_DOUBLE_EQ(edge.level, 0.8);
    EXPECT_EQ(edge.at.date().year(), 2026);
    EXPECT_LT(edge.earliest, edge.at);
    ASSERT_TRUE(edge.latest);
    EXPECT_GT(*edge.latest, edge.at);
    EXPECT_NEAR(s.valueAt(edge.at), 0.8, 1e-6);
    EXPECT_TRUE(s.text().startsWith("Drift +0.096 per year (± 0.006 standard error), 6 runs over "
                                    "2.5 years; reaches"))
        << s.text().toStdString();
    EXPECT_TRUE(s.text().contains("reaches the warning band edge 0.8 around 2026-"))
        << s.text().toStdString();
    // The limit is more than five years away: not projected.
    EXPECT_FALSE(s.text().contains("limit")) << s.text().toStdString();

    // A series already through both levels: met, not projected, on the side it drifts to.
    const Trend x = trendOf(crossing, 1.5);
    ASSERT_EQ(x.crossings.size(), 2U);
    EXPECT_TRUE(x.crossings[0].reached);
    EXPECT_DOUBLE_EQ(x.crossings[0].level, -0.8);
    EXPECT_TRUE(x.crossings[1].limit);
    EXPECT_DOUBLE_EQ(x.crossings[1].level, -1.5);
    EXPECT_TRUE(x.text().contains("met the limit -1.50 around 2023-")) << x.text().toStdString();

    // Without a known limit only the band edge counts.
    EXPECT_EQ(trendOf(crossing, std::nullopt).crossings.size(), 1U);
}
