// The data logger window against the software meter: settings, lists, start checks, a run
// with its workbook and its header blocks.

#include "../ui/TextFits.h"
#include "LoggerFixture.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>

using Reading = LoggerControls::Reading;

// Each private slot is run by QTest as one test; a slot ending in _data supplies the rows for the
// slot of the same name without the suffix, which then runs once per row and reads its columns
// with QFETCH.
class LoggerTest : public QObject {
    Q_OBJECT
private slots:
    void storedSampleTimeFillsTheLists_data();
    void storedSampleTimeFillsTheLists();
    void zeroSampleTime();
    void fileChoice();
    void checkBoxOrderAndPreview();
    void startChecks();
    void runWritesTheWorkbook();
    void failedReadsAreNotLogged_data();
    void failedReadsAreNotLogged();
    void everyRunStepsBySampleTime();
    void selectionChangeLogsOnlyReadings();
    void selectDuringARunPreparesTheNextRun();
    void overwriteQuestion_data();
    void overwriteQuestion();
    void unitChangeMidRunStartsAHeaderBlock();
};

// Each row pairs a stored sample time in seconds with the list indices it must select: 3661 is
// 3600 + 60 + 1, so hours 1, minutes 1, seconds 1; 90 is one minute and 30 seconds; with nothing
// stored the seconds list is expected on index 5 and the others on 0.
void LoggerTest::storedSampleTimeFillsTheLists_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("seconds");
    QTest::newRow("90") << "90" << 0 << 1 << 30;
    QTest::newRow("3661") << "3661" << 1 << 1 << 1;
    QTest::newRow("nothing stored") << "" << 0 << 0 << 5;
}

void LoggerTest::storedSampleTimeFillsTheLists() {
    QFETCH(QString, stored);
    QFETCH(int, hours);
    QFETCH(int, minutes);
    QFETCH(int, seconds);
    OpenLogger l({}, stored);
    QVERIFY(l.open());
    QCOMPARE(l.controls().hours()->currentIndex(), hours);
    QCOMPARE(l.controls().minutes()->currentIndex(), minutes);
    QCOMPARE(l.controls().seconds()->currentIndex(), seconds);
    // The lists run up to and including 24 hours and 60 minutes or seconds, so they hold 25 and 61
    // entries and index 60 reads "60"; a sample time is not cut back to a clock time.
    QCOMPARE(l.controls().hours()->count(), 25);
    QCOMPARE(l.controls().seconds()->count(), 61);
    QCOMPARE(l.controls().minutes()->itemText(60), QString("60"));
    QVERIFY(l.window->logFileName().endsWith(".xlsx"));
    // No text in the window may be clipped before anything is ticked; the loop below checks again
    // with the preview full.
    QCOMPARE(clippedTexts(l.window), QStringList());
    // Every parameter ticked: the preview's names fit their column too.
    for (const Reading reading : LoggerControls::kReadings) {
        l.tick(reading);
    }
    QCOMPARE(clippedTexts(l.window), QStringList());
}

void LoggerTest::zeroSampleTime() {
    QTemporaryDir dir;
    // A stored 60 seconds starts the lists on 00:01:00, so choosing minute 0 is what brings every
    // list to zero.
    OpenLogger l(dir.filePath("zero.xlsx"), "60");
    QVERIFY(l.open());
    l.tick(Reading::Flow);
    l.choose(l.controls().minutes(), 0); // 00:00:00 through the minutes list stays zero
    QCOMPARE(l.window->sampleTime(), 0LL);
    QSignalSpy checked(l.window, &logger::Form_Datalog_Excel::startChecked);
    // The Cancel answer is queued before the click so the start check's box gets it; the check
    // must then report false, ask only the zero-interval text, as an OK/Cancel box, and leave
    // logging off.
    l.f.prompt.push({false, {}});
    l.controls().startStop()->click();
    QVERIFY(checked.wait(3000));
    QCOMPARE(checked.first().first().toBool(), false);
    QCOMPARE(l.f.prompt.askedTexts(),
             QStringList({"Sample Time Interval is zero, select it and try again"}));
    QCOMPARE(l.f.prompt.asked().back().kind, app::PromptRequest::Kind::OkCancel);
    QVERIFY(!l.window->logging());

    // With hours and minutes already zero, choosing second 0 is moved to index 1, so the seconds
    // list alone never yields a zero sample time.
    l.choose(l.controls().seconds(), 0); // 00:00:00 through the seconds list: one second
    QCOMPARE(l.controls().seconds()->currentIndex(), 1);
    QCOMPARE(l.window->sampleTime(), 1LL);
    // The largest choice is 24 × 3600 + 60 × 60 + 60 = 90060 seconds, which must come out as such
    // rather than wrap into a day.
    l.choose(l.controls().hours(), 24);
    l.choose(l.controls().minutes(), 60);
    l.choose(l.controls().seconds(), 60);
    QCOMPARE(l.window->sampleTime(), 90060LL); // no wrap-around

    // During a run, 00:00:00 through the minutes list keeps the run's sample time.
    l.choose(l.controls().hours(), 0);
    l.choose(l.controls().minutes(), 1);
    l.choose(l.controls().seconds(), 0);
    QCOMPARE(l.window->sampleTime(), 60LL);
    l.f.prompt.clear();
    QVERIFY(l.start());
    // Once a run has started, the zero choice is undone: the lists go back to 00:01:00 and the
    // sample time stays 60.
    l.choose(l.controls().minutes(), 0);
    QCOMPARE(l.window->sampleTime(), 60LL);
    QCOMPARE(l.controls().minutes()->currentIndex(), 1);
    QCOMPARE(l.controls().seconds()->currentIndex(), 0);
}

void LoggerTest::fileChoice() {
    QTemporaryDir dir;
    OpenLogger l(dir.filePath("first.xlsx"));
    QVERIFY(l.open());
    QCOMPARE(l.controls().fileName()->text(), dir.filePath("first.xlsx"));
    l.f.prompt.push({true, dir.filePath("LOG.XLS")}); // capitals: no ".xl"
    l.controls().selectFile()->click();
    // The refused name leaves the window's file name as it was; the box was an open-file box
    // seeded with the current name.
    QTRY_VERIFY(l.f.prompt.askedTexts().contains("Log Filename needs to be an Excel type"));
    QCOMPARE(l.f.prompt.asked().front().kind, app::PromptRequest::Kind::OpenFile);
    QCOMPARE(l.f.prompt.asked().front().defaultText, dir.filePath("first.xlsx"));
    QCOMPARE(l.window->logFileName(), dir.filePath("first.xlsx"));
    // An .xls name is accepted and its extension widened to .xlsx; the result is shown in the
    // field and stored under Log_Setting/Filename.
    l.f.prompt.push({true, dir.filePath("second.xls")});
    l.controls().selectFile()->click();
    QTRY_COMPARE(l.window->logFileName(), dir.filePath("second.xlsx"));
    QCOMPARE(l.controls().fileName()->text(), dir.filePath("second.xlsx"));
    QCOMPARE(QSettings().value("Log_Setting/Filename").toString(), dir.filePath("second.xlsx"));
    l.f.prompt.push({false, {}}); // Cancel changes nothing
    l.controls().selectFile()->click();
    QVERIFY(l.f.settle()); // the file dialog's conversation has ended and given its answer
    QCOMPARE(l.window->logFileName(), dir.filePath("second.xlsx"));
}

void LoggerTest::checkBoxOrderAndPreview() {
    OpenLogger l;
    // Parameter 20 is the total, read as 1520.5; the flow keeps the software meter's own value.
    l.f.meter.setValue(20, "1520.5");
    QVERIFY(l.open());
    l.tick(Reading::Total);
    l.tick(Reading::Flow);
    // The selection is ordered by parameter number, not by tick order: total was ticked first, yet
    // flow (0) comes before total (20).
    QCOMPARE(l.window->selection(), (std::vector<int>{0, 20}));
    QSignalSpy preview(l.window, &logger::Form_Datalog_Excel::previewUpdated);
    QVERIFY(preview.wait(3000));
    // The preview grid has a header row 0, then one row per selected parameter with its number,
    // its name and unit, and its value; with two parameters row 3 is empty.
    auto* grid = l.controls().preview();
    QCOMPARE(grid->item(0, 2)->text(), QString("Value"));
    QCOMPARE(grid->item(1, 0)->text(), QString("0"));
    QCOMPARE(grid->item(1, 1)->text(), QString("Flow [SCFM]"));
    QCOMPARE(grid->item(2, 1)->text(), QString("Total [SCF]"));
    // The value in the desktop's decimal separator.
    QCOMPARE(grid->item(2, 2)->text(), QString("1520" + QLocale().decimalPoint() + "5"));
    QVERIFY(grid->item(3, 0)->text().isEmpty());
    // Each parameter is read twice: the value shown comes from the second read.
    QVERIFY(l.f.meter.requests().count("R 20") >= 2);
    // CSV ticked: it takes the first row, with no value until it is read; flow moves down
    // with its value.
    const QString flowValue = grid->item(1, 2)->text();
    l.tick(Reading::Csv);
    QCOMPARE(grid->item(1, 1)->text(), QString("Csv []"));
    QVERIFY(grid->item(1, 2)->text().isEmpty());
    QCOMPARE(grid->item(2, 1)->text(), QString("Flow [SCFM]"));
    QCOMPARE(grid->item(2, 2)->text(), flowValue);
    // Closing unticks everything and stores the sample time.
    l.window->close();
    QVERIFY(!l.controls().reading(Reading::Flow)->isChecked());
    // The sample time is stored under LogSetting/SampleTime, a different group name from the file
    // name's Log_Setting key.
    QCOMPARE(QSettings().value("LogSetting/SampleTime").toString(), QString("5"));
}

void LoggerTest::startChecks() {
    QTemporaryDir dir;
    OpenLogger l(dir.filePath("new/deeper/run.xlsx"));
    QVERIFY(l.open());
    l.controls().startStop()->click();
    QSignalSpy checked(l.window, &logger::Form_Datalog_Excel::startChecked);
    l.controls().startStop()->click();
    QVERIFY(checked.wait(3000));
    // Starting with nothing ticked stops at the parameter check with a single Note box and no
    // other question.
    QCOMPARE(l.f.prompt.askedTexts(), QStringList({"Please choose at least one parameter to log"}));
    QCOMPARE(l.f.prompt.asked().back().title, QString("Note"));
    QVERIFY(!l.window->logging());

    l.tick(Reading::Flow);
    l.f.prompt.clear();
    l.f.prompt.push({false, {}}); // do not create the folder
    l.controls().startStop()->click();
    QVERIFY(checked.wait(3000));
    // The folder question names the missing directory, ending in a separator, taken from the path
    // of the file name.
    QCOMPARE(l.f.prompt.askedTexts(),
             QStringList({"Directory :" + dir.filePath("new/deeper/") +
                          " does not exist.?\nDo you wish to create it?"}));
    QVERIFY(!l.window->logging());
    QCOMPARE(l.controls().startStop()->text(), QString("Start Data Logger"));
    // Declining leaves the folder uncreated and the button still offering Start.
    QVERIFY(!QFileInfo::exists(dir.filePath("new")));

    l.f.prompt.clear(); // Yes this time: the checks run again from the start
    QVERIFY(l.start());
    // One Yes makes both missing levels of the folder.
    QVERIFY(QFileInfo(dir.filePath("new/deeper")).isDir());
    QCOMPARE(l.controls().startStop()->text(), QString("Stop Data Logger"));
}

void LoggerTest::runWritesTheWorkbook() {
    QTemporaryDir dir;
    const QString name = dir.filePath("run.xlsx");
    OpenLogger l(name, "1");
    l.f.meter.setValue(20, "1520.5");
    QVERIFY(l.open());
    l.tick(Reading::Total);
    QSignalSpy preview(l.window, &logger::Form_Datalog_Excel::previewUpdated);
    QVERIFY(preview.wait(3000));
    QVERIFY(l.start());
    QSignalSpy rows(l.window, &logger::Form_Datalog_Excel::rowLogged);
    // At least two rows come under the first header block before the selection changes, then at
    // least two more under the second.
    QTRY_VERIFY_WITH_TIMEOUT(rows.size() >= 2, 5000);
    l.tick(Reading::Flow); // a new header block
    QTRY_VERIFY_WITH_TIMEOUT(rows.size() >= 4, 5000);
    QSignalSpy saved(l.window, &logger::Form_Datalog_Excel::saveFinished);
    l.controls().startStop()->click(); // stop: the last save
    QVERIFY(saved.wait(5000));
    QCOMPARE(saved.first().first().toBool(), true);
    QVERIFY(!l.window->logging());

    XlsxReader reader(name);
    QVERIFY(reader.ok());
    const auto sheet = reader.sheet(0);
    // The first header block puts its column names on row 9 and data from row 10; with a
    // one-second sample the elapsed column B steps 0, 1, and the time stamp carries a date-time
    // format.
    QCOMPARE(sheet->cells["C9"].value, QString("Total [SCF]"));
    QCOMPARE(sheet->cells["C10"].value, QString("1520.5"));
    QCOMPARE(sheet->cells["B10"].value, QString("0"));
    QCOMPARE(sheet->cells["B11"].value, QString("1"));
    QCOMPARE(sheet->cells["A10"].numberFormat, QString("m/d/yy h:mm:ss"));
    // The selection change: an empty row, then the header with the new order.
    int header = 11;
    while (header < 40 && sheet->cells.value(QStringLiteral("A%1").arg(header)).value !=
                              QLatin1String("Time Stamp")) {
        ++header;
    }
    QCOMPARE(sheet->cells[QStringLiteral("C%1").arg(header)].value, QString("Flow [SCFM]"));
    QCOMPARE(sheet->cells[QStringLiteral("D%1").arg(header)].value, QString("Total [SCF]"));
    // The row before the new header has no time stamp cell: that is the empty row separating the
    // blocks.
    QVERIFY(!sheet->cells.contains(QStringLiteral("A%1").arg(header - 1)));
    // The log view shows the value in the desktop's decimal separator, while the workbook holds it
    // with a point.
    QVERIFY(
        l.controls().logView()->toPlainText().contains("1520" + QLocale().decimalPoint() + "5"));
}

// Three ways a read can fail, each with the tooltip the preview must give the failed value.
void LoggerTest::failedReadsAreNotLogged_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("why");
    QTest::newRow("no answer") << "silent"
                               << "Not read: the meter did not answer";
    QTest::newRow("NaN") << "NaN"
                         << "Not read: the meter answered NaN";
    QTest::newRow("not a number") << "abc"
                                  << "Not read: the meter's answer is not a number";
}

void LoggerTest::failedReadsAreNotLogged() {
    QFETCH(QString, fault);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString name = dir.filePath("unread.xlsx");
    OpenLogger l(name, "1");
    l.f.meter.setValue(20, "1520.5");
    QVERIFY(l.open());
    l.tick(Reading::Flow);
    l.tick(Reading::Total);
    QSignalSpy preview(l.window, &logger::Form_Datalog_Excel::previewUpdated);
    QVERIFY(preview.wait(3000));
    // The total stops giving a number; the flow goes on.
    if (fault == "silent") {
        l.f.meter.setUnanswered(20, true);
    } else if (fault == "NaN") {
        l.f.meter.setNaN(20, true);
    } else {
        l.f.meter.setValue(20, fault);
    }
    auto* grid = l.controls().preview();
    // Up to 8 seconds are allowed for the preview to show ---- in place of the total's value, with
    // the fault's tooltip.
    QTRY_COMPARE_WITH_TIMEOUT(grid->item(2, 2)->text(), QString("----"), 8000);
    QCOMPARE(grid->item(2, 2)->toolTip(), why);
    QVERIFY(grid->item(1, 2)->toolTip().isEmpty()); // the flow is read
    QVERIFY(l.start());
    QSignalSpy rows(l.window, &logger::Form_Datalog_Excel::rowLogged);
    QTRY_VERIFY_WITH_TIMEOUT(rows.size() >= 2, 8000);
    QVERIFY(l.stop());
    // The log view marks the failed value with ---- set off by two spaces on each side.
    QVERIFY(l.controls().logView()->toPlainText().contains("  ----  "));

    // The row is written with its time and the flow; the total's cell stays empty.
    XlsxReader reader(name);
    QVERIFY(reader.ok());
    const auto sheet = reader.sheet(0);
    // Flow has the lower number, so it is column C and total D; rows 10 and 11 keep their stamp,
    // elapsed time and flow, while D has no cell at all.
    QCOMPARE(sheet->cells["D9"].value, QString("Total [SCF]"));
    for (const char* cell : {"A10", "B10", "C10", "A11", "C11"}) {
        QVERIFY2(sheet->cells.contains(cell), cell);
    }
    QVERIFY(!sheet->cells.contains("D10"));
    QVERIFY(!sheet->cells.contains("D11"));
}

// A three-second sample time: the first run is stopped after one row, then a second run on the
// same file is timed row by row.
void LoggerTest::everyRunStepsBySampleTime() {
    QTemporaryDir dir;
    const QString name = dir.filePath("runs.xlsx");
    OpenLogger l(name, "3");
    QVERIFY(l.open());
    l.tick(Reading::Flow);
    QSignalSpy rows(l.window, &logger::Form_Datalog_Excel::rowLogged);
    QVERIFY(l.start());
    QTRY_COMPARE_WITH_TIMEOUT(rows.size(), 1, 3000);
    QVERIFY(l.stop()); // stopped between rows

    // The same file again (OK on the overwrite question); when each row comes.
    QElapsedTimer clock;
    QList<qint64> rowTimes;
    connect(l.window, &logger::Form_Datalog_Excel::rowLogged, l.window,
            [&] { rowTimes << clock.elapsed(); });
    clock.start();
    QVERIFY(l.start());
    QTRY_VERIFY_WITH_TIMEOUT(rowTimes.size() >= 3, 10000);
    QVERIFY(l.stop());
    // Each gap between rows must be 3000 ms within 1000 ms, e.g. 2400 ms passes and 4100 ms fails;
    // a failing gap is printed.
    for (qsizetype i = 1; i < rowTimes.size(); ++i) {
        const qint64 gap = rowTimes.at(i) - rowTimes.at(i - 1);
        QVERIFY2(std::abs(gap - 3000) < 1000, qPrintable(QString::number(gap)));
    }

    XlsxReader reader(name);
    const auto sheet = reader.sheet(0);
    QVERIFY(sheet);
    const QList<double> stamps = column(*sheet, 'A');
    const QList<double> elapsed = column(*sheet, 'B');
    QVERIFY(stamps.size() >= 3);
    for (qsizetype i = 0; i < stamps.size(); ++i) {
        // Column A holds date serials in days, so 86400 turns them into seconds: 0.5 is 43200 s.
        // Rounding to the millisecond and to the second agree only for whole seconds.
        const double seconds = stamps.at(i) * 86400;
        QCOMPARE(std::round(seconds * 1000) / 1000, std::round(seconds)); // whole seconds
        // Elapsed is 0 in row 0 and grows by 3 per row, so the sheet must hold the second run
        // alone, counted from its own start.
        QCOMPARE(elapsed.at(i), 3.0 * static_cast<double>(i));
        // Each row's elapsed seconds match its time stamp, to the tick.
        QVERIFY2(std::abs(seconds - stamps.first() * 86400 - elapsed.at(i)) <= 1.001,
                 qPrintable(QString::number(seconds - stamps.first() * 86400)));
    }
}

// Flow reads 125.5 and total 1520.5, so a cell holding any other number is a value not read from
// the meter.
void LoggerTest::selectionChangeLogsOnlyReadings() {
    QTemporaryDir dir;
    const QString name = dir.filePath("change.xlsx");
    OpenLogger l(name, "1");
    l.f.meter.setValue(0, "125.5");
    l.f.meter.setValue(20, "1520.5");
    QVERIFY(l.open());
    QSignalSpy rows(l.window, &logger::Form_Datalog_Excel::rowLogged);
    l.tick(Reading::Flow);
    QVERIFY(l.start()); // before the preview has read anything
    QTRY_VERIFY_WITH_TIMEOUT(rows.size() >= 2, 5000);
    l.tick(Reading::Total);
    const auto before = rows.size();
    QTRY_VERIFY_WITH_TIMEOUT(rows.size() >= before + 2, 5000);
    QVERIFY(l.stop());

    XlsxReader reader(name);
    const auto sheet = reader.sheet(0);
    QVERIFY(sheet);
    int data = 0;
    // Flow stays in column C, total comes in D: every value logged is one the meter gave.
    for (auto cell = sheet->cells.cbegin(); cell != sheet->cells.cend(); ++cell) {
        const QString& ref = cell.key();
        // Text cells (the headers) and columns A and B (stamp and elapsed) are skipped, leaving
        // only parameter values.
        if (cell->text || ref.startsWith('A') || ref.startsWith('B')) {
            continue;
        }
        ++data;
        // A value in any column past D is expected to be 0.
        const double expected = ref.startsWith('C') ? 125.5 : ref.startsWith('D') ? 1520.5 : 0;
        QVERIFY2(cell->value.toDouble() == expected, qPrintable(ref + " " + cell->value));
    }
    // At least two flow rows and two more with both values were waited for, so five or more value
    // cells must exist.
    QVERIFY(data >= 5);
}

// Choosing a file while a run goes on only sets the name for the next run: saves keep going to the
// run's file, and the chosen file's bytes stay as written.
void LoggerTest::selectDuringARunPreparesTheNextRun() {
    QTemporaryDir dir;
    const QString running = dir.filePath("running.xlsx");
    const QString chosen = dir.filePath("yesterday.xlsx");
    QVERIFY(writePrecious(chosen));
    OpenLogger l(running, "1");
    QVERIFY(l.open());
    l.tick(Reading::Flow);
    // The file box is opened, the run started, and the box answered while the run goes on.
    l.f.prompt.holdAnswers(true);
    l.controls().selectFile()->click();
    QTRY_COMPARE(l.f.prompt.openCount(), 1);
    QVERIFY(l.start());
    // The file button is disabled during the run, yet the box opened before the start can still be
    // answered.
    QVERIFY(!l.controls().selectFile()->isEnabled());
    l.f.prompt.answerOpen({true, chosen});
    QTRY_COMPARE(l.window->logFileName(), chosen);
    QCOMPARE(l.window->runFileName(), running);
    QSignalSpy saved(l.window, &logger::Form_Datalog_Excel::saveFinished);
    l.window->Timer_save_to_file_Timer();
    QVERIFY(saved.wait(5000));
    // The save reports the run's file as its second argument, not the newly chosen one.
    QCOMPARE(saved.first().at(1).toString(), running);
    QVERIFY(l.stop());
    QCOMPARE(contents(chosen), QByteArray("precious"));
    QVERIFY(XlsxReader(running).ok());
    QVERIFY(l.controls().selectFile()->isEnabled());

    // The next run is the chosen file's, and asks before replacing it.
    l.f.prompt.holdAnswers(false);
    // Answers are given at once again; the queued Cancel answers the overwrite question, which
    // ends the start with runStopped.
    l.f.prompt.push({false, {}});
    QSignalSpy stopped(l.window, &logger::Form_Datalog_Excel::runStopped);
    l.controls().startStop()->click();
    QVERIFY(stopped.wait(3000));
    QCOMPARE(l.f.prompt.askedTexts().last(),
             "File " + chosen + " already exists. Do you want to overwrite it?");
    QCOMPARE(contents(chosen), QByteArray("precious"));
}

// Both ways out of the overwrite question end with no run: Cancel, and OK given after Stop was
// pressed while the question was open.
void LoggerTest::overwriteQuestion_data() {
    QTest::addColumn<bool>("stopFirst");
    QTest::addColumn<bool>("answer");
    QTest::newRow("Cancel") << false << false;
    QTest::newRow("OK after Stop") << true << true;
}

void LoggerTest::overwriteQuestion() {
    QFETCH(bool, stopFirst);
    QFETCH(bool, answer);
    QTemporaryDir dir;
    const QString name = dir.filePath("kept.xlsx");
    QVERIFY(writePrecious(name));
    OpenLogger l(name, "1");
    QVERIFY(l.open());
    l.tick(Reading::Flow);
    QSignalSpy rows(l.window, &logger::Form_Datalog_Excel::rowLogged);
    QSignalSpy stopped(l.window, &logger::Form_Datalog_Excel::runStopped);
    // Answers are held so the question stays open while the test optionally presses Stop.
    l.f.prompt.holdAnswers(true);
    QVERIFY(l.start());
    QTRY_COMPARE(l.f.prompt.openCount(), 1);
    QCOMPARE(l.f.prompt.askedTexts().last(),
             "File " + name + " already exists. Do you want to overwrite it?");
    if (stopFirst) {
        // Stop is pressed while the overwrite question is still unanswered.
        l.controls().startStop()->click();
    }
    // Even an OK that arrives after Stop must not start the run or touch the file.
    l.f.prompt.answerOpen({answer, {}});
    QTRY_COMPARE(stopped.size(), 1);
    QVERIFY(!l.window->logging());
    QCOMPARE(l.controls().startStop()->text(), QString("Start Data Logger"));
    // A wait for nothing to happen: a sample time and more in which no row may come.
    QTest::qWait(1500);
    QCOMPARE(rows.size(), 0);
    // No workbook object is left once the run has ended this way.
    QVERIFY(l.window->workbook() == nullptr);
    QCOMPARE(contents(name), QByteArray("precious"));
}

// Parameter 22 is the flow's unit at the meter; setting it to 1 mid-run must start a second header
// block with the new unit while the flow's value stays 125.5.
void LoggerTest::unitChangeMidRunStartsAHeaderBlock() {
    QTemporaryDir dir;
    const QString name = dir.filePath("units.xlsx");
    OpenLogger l(name, "1");
    l.f.meter.setValue(0, "125.5");
    QVERIFY(l.open());
    QVERIFY(l.startFlowRun());
    // The flow unit is changed at the meter: SCFM to SCFH.
    l.f.meter.setValue(22, "1");
    // The snapshot's header list growing to two shows the change was seen; up to 10 seconds are
    // allowed.
    QTRY_VERIFY_WITH_TIMEOUT(l.window->workbook()->snapshot().headers.size() == 2, 10000);
    QSignalSpy rows(l.window, &logger::Form_Datalog_Excel::rowLogged);
    QVERIFY(rows.wait(3000));
    QVERIFY(l.stop());

    const auto sheet = XlsxReader(name).sheet(0);
    QVERIFY(sheet);
    QCOMPARE(sheet->cells["C9"].value, QString("Flow [SCFM]"));
    int header = 11;
    while (header < 60 && sheet->cells.value(QStringLiteral("A%1").arg(header)).value !=
                              QLatin1String("Time Stamp")) {
        ++header;
    }
    QCOMPARE(sheet->cells[QStringLiteral("C%1").arg(header)].value, QString("Flow [SCFH]"));
    // As in runWritesTheWorkbook, an empty row precedes the new header, and the row right after it
    // carries the next value.
    QVERIFY(!sheet->cells.contains(QStringLiteral("A%1").arg(header - 1)));
    QCOMPARE(sheet->cells[QStringLiteral("C%1").arg(header + 1)].value, QString("125.5"));
}

// QTEST_MAIN supplies main() running every slot of LoggerTest; the .moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(LoggerTest)
#include "LoggerTest.moc"
