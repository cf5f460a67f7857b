// The logger's sample times, cadence, log lines and titles, and its workbook read back from
// the saved file.

#include "logger/LogModel.h"
#include "logger/LogWorkbook.h"

#include "XlsxReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace logger;

namespace {

TEST(SampleTime, ListsShowWholeHoursMinutesAndSeconds) {
    const struct {
        long long seconds;
        int h, m, s;
    } cases[] = {{90, 0, 1, 30}, {3661, 1, 1, 1}, {5, 0, 0, 5}, {86400, 24, 0, 0}, {0, 0, 0, 0}};
    for (const auto& c : cases) {
        const SampleTimeParts p = splitSampleTime(c.seconds);
        EXPECT_EQ(p.hours, c.h) << c.seconds;
        EXPECT_EQ(p.minutes, c.m) << c.seconds;
        EXPECT_EQ(p.seconds, c.s) << c.seconds;
    }
    // Every choice up to 24:60:60 holds without wrapping round.
    EXPECT_EQ(sampleTimeOf(24, 60, 60), 90060);
    EXPECT_EQ(sampleTimeOf(9, 6, 8), 32768);
    const SampleTimeParts longest = splitSampleTime(90060);
    EXPECT_EQ(longest.hours, 24);
    EXPECT_EQ(longest.minutes, 60);
    EXPECT_EQ(longest.seconds, 60);
}

// The ticks of a run on which rows are written; the sample time becomes `later` at `changeAt`.
std::vector<int> rowTicks(LogCadence& cadence, long long sampleTime, int ticks, long long later = 0,
                          int changeAt = -1) {
    cadence.startRun(sampleTime);
    std::vector<int> rows;
    for (int tick = 0; tick < ticks; ++tick) {
        if (tick == changeAt) {
            sampleTime = later;
        }
        if (cadence.tick(sampleTime)) {
            rows.push_back(tick);
        }
    }
    return rows;
}

TEST(LogCadence, RowsOneSampleTimeApartInEveryRun) {
    LogCadence cadence;
    EXPECT_EQ(rowTicks(cadence, 5, 16), (std::vector<int>{0, 5, 10, 15}));
    // A run stopped part-way leaves nothing behind for the next one.
    EXPECT_EQ(rowTicks(cadence, 3, 2), (std::vector<int>{0}));
    EXPECT_EQ(rowTicks(cadence, 3, 10), (std::vector<int>{0, 3, 6, 9}));
    EXPECT_EQ(rowTicks(cadence, 1, 4), (std::vector<int>{0, 1, 2, 3}));
    // A new sample time counts from the next row, as the elapsed seconds do.
    EXPECT_EQ(rowTicks(cadence, 2, 12, 4, 3), (std::vector<int>{0, 2, 4, 8}));
}

TEST(LatestValues, ARowHoldsOnlyReadingsOfItsOwnSelection) {
    LatestValues v;
    v.select({0});
    const int flowOnly = v.version();
    EXPECT_FALSE(v.complete()); // ticked, never read
    v.take(flowOnly, 0, 125.5, 125.6);
    ASSERT_TRUE(v.complete());

    // Total ticked: flow keeps its reading, total has none, and a read begun before the tick
    // is not total's.
    v.select({0, 20});
    EXPECT_FALSE(v.complete());
    v.take(flowOnly, 20, 1520, 1520);
    EXPECT_FALSE(v.complete());
    EXPECT_EQ(v.shown(0), 125.6);
    EXPECT_EQ(v.shown(20), std::nullopt);
    v.take(v.version(), 20, 1521, 1522);
    ASSERT_TRUE(v.complete());
    EXPECT_EQ(v.values(), (std::vector<double>{125.5, 1521})); // the first read is logged
    EXPECT_EQ(v.shown(20), 1522);                              // the second one shown

    // A failed read is a reading: it is logged as not read (never a number), and the preview
    // no longer shows the value before it, but why there is none.
    for (const double failed : {-1e9, std::nan("")}) {
        v.take(v.version(), 0, failed, std::nullopt, "Not read: the meter answered NaN");
        const std::vector<double> row = v.values();
        ASSERT_EQ(row.size(), 2U);
        EXPECT_TRUE(isNotLogged(row.at(0)));
        EXPECT_EQ(row.at(1), 1521);
        EXPECT_EQ(v.shown(0), std::nullopt);
        EXPECT_EQ(v.notShownWhy(0), "Not read: the meter answered NaN");
        EXPECT_TRUE(v.complete());
        v.take(v.version(), 0, 125.5, 125.6);
        EXPECT_EQ(v.notShownWhy(0), "");
    }

    // Unticked and ticked again: read afresh.
    v.select({20});
    v.select({0, 20});
    EXPECT_FALSE(v.complete());
    EXPECT_EQ(v.shown(0), std::nullopt);
}

TEST(LogLines, ShowTheLastEightRowsOldestFirst) {
    LogLines lines;
    const QDateTime t(QDate(2026, 3, 4), QTime(7, 8, 9));
    EXPECT_EQ(logLine(t, {12.34, kNotLogged}),
              "3/4/26 07:08:09  12" + QLocale().decimalPoint() + "3  ----  \r\n");
    for (int i = 1; i <= 11; ++i) {
        lines.push(QStringLiteral("row %1\r\n").arg(i));
    }
    const QStringList shown = lines.text().split("\r\n", Qt::SkipEmptyParts);
    EXPECT_EQ(shown.size(), 8);
    EXPECT_EQ(shown.first(), "row 4");
    EXPECT_EQ(shown.last(), "row 11");
}

TEST(LogTitles, NamesWithUnits) {
    tables::CurrentUnits units;
    units.applyFlowCode(0);
    units.applyTempCode(1);
    const tables::ParameterCatalogue catalogue;
    EXPECT_EQ(parameterTitle(0, units, catalogue), "Flow [SCFM]");
    EXPECT_EQ(parameterTitle(20, units, catalogue), "Total [SCF]");
    EXPECT_EQ(parameterTitle(12, units, catalogue), "Gas_temp [Deg C]");
    EXPECT_EQ(parameterTitle(8, units, catalogue), "FloVol [NM3/H]");
    EXPECT_EQ(parameterTitle(15, units, catalogue), "Csv []");
    EXPECT_EQ(parameterTitle(21, units, catalogue), "ElapsedTime [Hrs]");
    EXPECT_EQ(offeredParameters(), (std::array<int, 6>{15, 0, 8, 12, 20, 21}));
}

TEST(LogFiles, NamesAndSerialDates) {
    const struct {
        const char* chosen;
        const char* saved; // nullptr: refused
    } cases[] = {
        {"/tmp/run.xls", "/tmp/run.xlsx"},
        {"/tmp/run.xlsx", "/tmp/run.xlsx"},
        {"/tmp/run.xlsm", "/tmp/run.xlsx"},
        {"/tmp/run.xlsb", "/tmp/run.xlsx"},
        {"/tmp/run.xltx", "/tmp/run.xlsx"},
        {"c:\\logs.x\\run.xls", "c:\\logs.x\\run.xlsx"},
        {"/tmp/LOG.XLS", nullptr},
        {"/tmp/run.xlsx.bak", nullptr},
        {"/tmp/data.xl/run.txt", nullptr},
        {"/tmp/run", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const auto saved = workbookFileName(QString::fromLatin1(c.chosen));
        if (c.saved == nullptr) {
            EXPECT_EQ(saved, std::nullopt) << c.chosen;
        } else {
            EXPECT_EQ(saved, QString::fromLatin1(c.saved)) << c.chosen;
        }
    }
    EXPECT_TRUE(defaultLogFileName().endsWith(".xlsx"));
    EXPECT_DOUBLE_EQ(spreadsheetSerial(QDateTime(QDate(2000, 1, 1), QTime(0, 0))), 36526);
    EXPECT_DOUBLE_EQ(spreadsheetSerial(QDateTime(QDate(2000, 1, 1), QTime(18, 0))), 36526.75);
    EXPECT_EQ(rowTime(QDateTime(QDate(2000, 1, 1), QTime(18, 0, 7, 999))),
              QDateTime(QDate(2000, 1, 1), QTime(18, 0, 7)));
}

TEST(LogWorkbook, LayoutReadBackFromTheSavedFile) {
    QTemporaryDir dir;
    const QString name = dir.filePath("run.xlsx");
    LogWorkbook book;
    book.startFirstBlock({"Flow [SCFM]", "Total [SCF]"});
    book.addRow(36526.5, 0, {125.5, 1520});
    book.addRow(36526.5 + 5.0 / 86400, 5, {kNotLogged, 1521});
    book.startNewBlock({"Csv []"});
    book.addRow(36526.6, 10, {1.25});
    ASSERT_TRUE(saveWorkbook(book.snapshot(), name));

    XlsxReader reader(name);
    ASSERT_TRUE(reader.ok());
    const auto sheet = reader.sheet(0);
    ASSERT_TRUE(sheet);
    const auto& c = sheet->cells;
    EXPECT_FALSE(c.contains("A8"));
    EXPECT_EQ(c["A9"].value, "Time Stamp");
    EXPECT_EQ(c["B9"].value, "Time (sec)");
    EXPECT_EQ(c["C9"].value, "Flow [SCFM]");
    EXPECT_EQ(c["D9"].value, "Total [SCF]");
    EXPECT_TRUE(c["C9"].centred);
    EXPECT_EQ(c["A10"].value.toDouble(), 36526.5);
    EXPECT_EQ(c["A10"].numberFormat, "m/d/yy h:mm:ss");
    EXPECT_TRUE(c["A10"].centred);
    EXPECT_EQ(c["B11"].value, "5");
    EXPECT_EQ(c["C10"].value, "125.5");
    EXPECT_FALSE(c.contains("C11")); // a value not read leaves its cell empty
    EXPECT_EQ(c["D11"].value, "1521");
    EXPECT_TRUE(c["D11"].centred);
    // After a selection change: one empty row, a new header row, data below it.
    EXPECT_FALSE(c.contains("A12"));
    EXPECT_EQ(c["A13"].value, "Time Stamp");
    EXPECT_EQ(c["C13"].value, "Csv []");
    EXPECT_EQ(c["B14"].value, "10");
    EXPECT_EQ(sheet->widths[1], 18 + 0.7109375); // the width as spreadsheets store it
    for (int col = 2; col <= 6; ++col) {
        EXPECT_EQ(sheet->widths[col], 11 + 0.7109375) << col;
    }
    EXPECT_FALSE(sheet->widths.contains(7));
}

TEST(LogWorkbook, AFullSheetGoesOnOnANewSheet) {
    QTemporaryDir dir;
    const QString name = dir.filePath("long.xlsx");
    LogWorkbook book(12); // sheets of twelve rows: data rows 10 to 12
    book.startFirstBlock({"Flow [SCFM]"});
    for (int i = 0; i < 5; ++i) {
        book.addRow(40000 + i, i, {100.0 + i});
    }
    EXPECT_EQ(book.sheetCount(), 2);
    ASSERT_TRUE(saveWorkbook(book.snapshot(), name));
    XlsxReader reader(name);
    ASSERT_EQ(reader.sheetNames().size(), 2);
    const auto first = reader.sheet(0);
    const auto second = reader.sheet(1);
    EXPECT_EQ(first->cells["C12"].value, "102");
    EXPECT_FALSE(first->cells.contains("A13"));
    EXPECT_EQ(second->cells["A9"].value, "Time Stamp");
    EXPECT_EQ(second->cells["C9"].value, "Flow [SCFM]");
    EXPECT_EQ(second->cells["C10"].value, "103");
    EXPECT_EQ(second->cells["B11"].value, "4");
}

TEST(LogWorkbook, AFailedSaveKeepsTheSavedFile) {
    QTemporaryDir dir;
    const QString name = dir.filePath("run.xlsx");
    LogWorkbook book;
    book.startFirstBlock({"Flow [SCFM]"});
    book.addRow(40000, 0, {1});
    ASSERT_TRUE(saveWorkbook(book.snapshot(), name));
    QFile saved(name);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray before = saved.readAll();
    saved.close();
    for (int i = 1; i < 100; ++i) {
        book.addRow(40000 + i, i, {1.0 + i});
    }
    EXPECT_FALSE(saveWorkbook(book.snapshot(), name, 50)); // interrupted half-way
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), before);
    EXPECT_TRUE(XlsxReader(name).ok());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"run.xlsx"}));
    // A name that cannot be written: nothing is left behind.
    EXPECT_FALSE(saveWorkbook(book.snapshot(), dir.filePath("missing/run.xlsx")));
}

} // namespace
