// The logging run without its window: ticks and saves driven by the test, each save tick
// standing for 30 s, into a workbook read back afterwards.

#include "XlsxReader.h"

#include "logger/LogRun.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <optional>

using logger::LogRun;

class LogRunTest : public QObject {
    Q_OBJECT
private slots:
    void saveOutageIsOneFailure();
    void unitChangeStartsANewHeaderBlock();
    void aRunThatGoesWritesItsLastSave();
};

namespace {

// A run whose rows are what the test sets: the titles the columns have now and one value.
struct Run {
    Run()
        : run({[this] { return titles; },
               [this]() -> std::optional<std::vector<double>> {
                   return ready ? std::optional(std::vector{value}) : std::nullopt;
               }},
              // The test is the clock: no timer of the run fires on its own.
              LogRun::Intervals{std::chrono::hours(1), std::chrono::hours(1)}) {
        QObject::connect(&run, &LogRun::saveEnded, &run,
                         [this](const LogRun::SaveResult& r) { results.push_back(r); });
    }
    // One save tick after `seconds` of one-second ticks; the save's result.
    std::optional<LogRun::SaveResult> after(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            run.tick();
            value += 1;
        }
        const size_t before = results.size();
        run.saveTick();
        if (!QTest::qWaitFor([&] { return results.size() > before; }, 5000)) {
            return std::nullopt;
        }
        return results.back();
    }

    QStringList titles{"Flow [SCFM]"};
    double value = 100;
    bool ready = true; // every selected parameter has been read
    std::vector<LogRun::SaveResult> results;
    LogRun run;
};

// The cells of a sheet's column A that head a block, by row.
QList<int> headerRows(const XlsxSheet& sheet) {
    QList<int> rows;
    for (auto cell = sheet.cells.cbegin(); cell != sheet.cells.cend(); ++cell) {
        if (cell.key().startsWith('A') && cell->value == QLatin1String("Time Stamp")) {
            rows << cell.key().mid(1).toInt();
        }
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

void LogRunTest::saveOutageIsOneFailure() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("stick"));
    const QString name = dir.filePath("stick/run.xlsx");
    Run r;
    r.run.start(name, 1);
    auto saved = r.after(30);
    QVERIFY(saved && saved->ok);
    const QDateTime afterGoodSave = QDateTime::currentDateTime();

    // The stick is pulled for 100 s: four save ticks fail, and only the first says so. Every
    // one names the time the rows on disk reach: that of the last good save, not a later one.
    QVERIFY(QDir(dir.filePath("stick")).removeRecursively());
    QDateTime since;
    for (int tick = 0; tick < 4; ++tick) {
        saved = r.after(30);
        QVERIFY(saved);
        QVERIFY(!saved->ok);
        QVERIFY(saved->current);
        QCOMPARE(saved->failureBegins, tick == 0);
        QVERIFY(!saved->failureEnds);
        QVERIFY(!saved->lastRows); // the rows are still in the run
        if (tick == 0) {
            since = saved->unsavedSince;
        }
        QCOMPARE(saved->unsavedSince, since);
    }
    QVERIFY(since.isValid());
    QVERIFY(since <= afterGoodSave);
    QVERIFY(r.run.logging());

    // The stick is back: the next save writes every row, the outage's included.
    QVERIFY(QDir(dir.path()).mkdir("stick"));
    saved = r.after(10);
    QVERIFY(saved && saved->ok);
    QVERIFY(saved->failureEnds);
    QVERIFY(!saved->unsavedSince.isValid());
    const auto sheet = XlsxReader(name).sheet(0);
    QVERIFY(sheet);
    const int rows = 1 + 30 + 4 * 30 + 10; // the first tick's row, then one a tick
    QCOMPARE(sheet->cells.value(QStringLiteral("B%1").arg(9 + rows)).value,
             QString::number(rows - 1));
    QVERIFY(!sheet->cells.contains(QStringLiteral("B%1").arg(10 + rows)));

    // A later outage is a failure of its own again.
    QVERIFY(QDir(dir.filePath("stick")).removeRecursively());
    saved = r.after(1);
    QVERIFY(saved && saved->failureBegins);

    // The failing run stops, and a new one starts before its last save has ended: that save's
    // failure is the old run's, and the new run's first failure is still told.
    QVERIFY(QDir(dir.path()).mkdir("other"));
    r.run.stop();
    r.run.start(dir.filePath("other/next.xlsx"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(r.results.size(), size_t(8), 5000);
    QVERIFY(!r.results.back().ok);
    QVERIFY(!r.results.back().current);
    QVERIFY(r.results.back().lastRows);
    QVERIFY(QDir(dir.filePath("other")).removeRecursively());
    saved = r.after(1);
    QVERIFY(saved && !saved->ok && saved->current);
    QVERIFY(saved->failureBegins);
}

void LogRunTest::unitChangeStartsANewHeaderBlock() {
    QTemporaryDir dir;
    const QString name = dir.filePath("units.xlsx");
    Run r;
    r.run.setSheetRows(30); // data rows 10 to 30: the run goes on on a second sheet
    // The first row waits for readings; the units become known meanwhile: the header that
    // has no row yet takes them, and no block is left empty.
    r.titles = {"Flow []"};
    r.ready = false;
    r.run.start(name, 1);
    r.titles = {"Flow [SCFM]"};
    r.ready = true;
    r.run.readingsArrived();
    for (int i = 0; i < 34; ++i) {
        if (i == 4) {
            r.titles = {"Flow [SCFH]"}; // the meter's flow unit changed
        }
        r.value += 1;
        r.run.tick();
    }
    QSignalSpy saved(&r.run, &LogRun::saveEnded);
    r.run.stop();
    QVERIFY(saved.wait(5000));

    XlsxReader reader(name);
    QCOMPARE(reader.sheetNames().size(), 2);
    const auto first = reader.sheet(0);
    const auto second = reader.sheet(1);
    QVERIFY(first && second);
    // Five rows under the old unit, an empty row, the new header and the rows under it.
    QCOMPARE(headerRows(*first), QList<int>({9, 16}));
    QCOMPARE(first->cells["C9"].value, QString("Flow [SCFM]"));
    QCOMPARE(first->cells["C14"].value, QString("104"));
    QVERIFY(!first->cells.contains("A15"));
    QCOMPARE(first->cells["C16"].value, QString("Flow [SCFH]"));
    QCOMPARE(first->cells["C17"].value, QString("105"));
    // The next sheet repeats the header in force: the new unit's.
    QCOMPARE(headerRows(*second), QList<int>({9}));
    QCOMPARE(second->cells["C9"].value, QString("Flow [SCFH]"));
}

void LogRunTest::aRunThatGoesWritesItsLastSave() {
    QTemporaryDir dir;
    const QString name = dir.filePath("going.xlsx");
    std::optional<Run> r(std::in_place);
    r->run.start(name, 1);
    for (int i = 0; i < 10; ++i) {
        r->run.tick();
    }
    r->run.saveTick(); // on its way when the run is stopped
    for (int i = 0; i < 5; ++i) {
        r->run.tick();
    }
    // Stopped and gone at once, as at the program's end: the last save waits behind the one on
    // its way, and is written before the run goes, with every row.
    r->run.stop();
    r.reset();
    const auto sheet = XlsxReader(name).sheet(0);
    QVERIFY(sheet);
    const int rows = 1 + 10 + 5; // the first tick's row, then one a tick
    QCOMPARE(sheet->cells.value(QStringLiteral("B%1").arg(9 + rows)).value,
             QString::number(rows - 1));
    QVERIFY(!sheet->cells.contains(QStringLiteral("B%1").arg(10 + rows)));
}

QTEST_MAIN(LogRunTest)
#include "LogRunTest.moc"
