// The data logger window against the software meter: settings, lists, start checks, a run
// with its workbook, saves that fail or are cut short.

#include "../shell/MeterFixture.h"
#include "../ui/TextFits.h"
#include "XlsxReader.h"

#include "logger/Form_Datalog_Excel.h"

#include <QCheckBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTemporaryDir>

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
    void cancelOnOverwriteLeavesTheFile();
    void failedSaveLetsLoggingGoOn();
    void interruptedSaveKeepsThePreviousFile();
};

namespace {

struct OpenLogger {
    explicit OpenLogger(const QString& fileName = {}, const QString& sampleTime = {}) {
        if (!fileName.isEmpty()) {
            QSettings().setValue("Log_Setting/Filename", fileName);
        }
        if (!sampleTime.isEmpty()) {
            QSettings().setValue("LogSetting/SampleTime", sampleTime);
        }
    }
    bool open() {
        if (!f.startUp()) {
            return false;
        }
        f.main->RunAction(shell::Form_main::kActionLogger);
        window = f.main->loggerWindow();
        return window != nullptr && window->isVisible();
    }
    template <typename T> T* child(const char* name) const {
        return window->findChild<T*>(QLatin1String(name));
    }
    void tick(const char* box) { child<QCheckBox>(box)->setChecked(true); }
    int listIndex(const char* name) const { return child<QComboBox>(name)->currentIndex(); }
    void choose(const char* name, int index) {
        auto* list = child<QComboBox>(name);
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    // Presses the start button and waits for the start checks to end.
    bool start() {
        QSignalSpy started(window, &logger::Form_Datalog_Excel::runStarted);
        child<QPushButton>("Check_DataLogEnable")->click();
        return started.wait(3000);
    }

    MeterFixture f;
    logger::Form_Datalog_Excel* window = nullptr;
};

} // namespace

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
    QCOMPARE(l.listIndex("Combo_hr"), hours);
    QCOMPARE(l.listIndex("Combo_min"), minutes);
    QCOMPARE(l.listIndex("Combo_sec"), seconds);
    QCOMPARE(l.child<QComboBox>("Combo_hr")->count(), 25);
    QCOMPARE(l.child<QComboBox>("Combo_sec")->count(), 61);
    QCOMPARE(l.child<QComboBox>("Combo_min")->itemText(60), QString("60"));
    QVERIFY(l.window->logFileName().endsWith(".xlsx"));
    QCOMPARE(clippedTexts(l.window), QStringList());
}

void LoggerTest::zeroSampleTime() {
    OpenLogger l({}, "60");
    QVERIFY(l.open());
    l.tick("CheckBox_Flow");
    l.choose("Combo_min", 0); // 00:00:00 through the minutes list stays zero
    QCOMPARE(l.window->sampleTime(), 0LL);
    QSignalSpy checked(l.window, &logger::Form_Datalog_Excel::startChecked);
    l.f.prompt.push({false, {}});
    l.child<QPushButton>("Check_DataLogEnable")->click();
    QVERIFY(checked.wait(3000));
    QCOMPARE(checked.first().first().toBool(), false);
    QCOMPARE(l.f.prompt.askedTexts(),
             QStringList({"Sample Time Interval is zero, select it and try again"}));
    QCOMPARE(l.f.prompt.asked().back().kind, app::PromptRequest::Kind::OkCancel);
    QVERIFY(!l.window->logging());

    l.choose("Combo_sec", 0); // 00:00:00 through the seconds list: one second
    QCOMPARE(l.listIndex("Combo_sec"), 1);
    QCOMPARE(l.window->sampleTime(), 1LL);
    l.choose("Combo_hr", 24);
    l.choose("Combo_min", 60);
    l.choose("Combo_sec", 60);
    QCOMPARE(l.window->sampleTime(), 90060LL); // no wrap-around
}

void LoggerTest::fileChoice() {
    QTemporaryDir dir;
    OpenLogger l(dir.filePath("first.xlsx"));
    QVERIFY(l.open());
    QCOMPARE(l.child<QLineEdit>("txtDataLogFilename")->text(), dir.filePath("first.xlsx"));
    l.f.prompt.push({true, dir.filePath("LOG.XLS")}); // capitals: no ".xl"
    l.child<QPushButton>("Check_excel_file_select")->click();
    QTRY_VERIFY(l.f.prompt.askedTexts().contains("Log Filename needs to be an Excel type"));
    QCOMPARE(l.f.prompt.asked().front().kind, app::PromptRequest::Kind::OpenFile);
    QCOMPARE(l.f.prompt.asked().front().defaultText, dir.filePath("first.xlsx"));
    QCOMPARE(l.window->logFileName(), dir.filePath("first.xlsx"));
    l.f.prompt.push({true, dir.filePath("second.xls")});
    l.child<QPushButton>("Check_excel_file_select")->click();
    QTRY_COMPARE(l.window->logFileName(), dir.filePath("second.xlsx"));
    QCOMPARE(l.child<QLineEdit>("txtDataLogFilename")->text(), dir.filePath("second.xlsx"));
    QCOMPARE(QSettings().value("Log_Setting/Filename").toString(), dir.filePath("second.xlsx"));
    l.f.prompt.push({false, {}}); // Cancel changes nothing
    l.child<QPushButton>("Check_excel_file_select")->click();
    QTest::qWait(100);
    QCOMPARE(l.window->logFileName(), dir.filePath("second.xlsx"));
}

void LoggerTest::checkBoxOrderAndPreview() {
    OpenLogger l;
    l.f.meter.setValue(20, "1520.5");
    QVERIFY(l.open());
    l.tick("CheckBox_Total");
    l.tick("CheckBox_Flow");
    QCOMPARE(l.window->selection(), (std::vector<int>{0, 20}));
    QSignalSpy preview(l.window, &logger::Form_Datalog_Excel::previewUpdated);
    QVERIFY(preview.wait(3000));
    auto* grid = l.child<QTableWidget>("MSFlexGrid1");
    QCOMPARE(grid->item(0, 2)->text(), QString("Value"));
    QCOMPARE(grid->item(1, 0)->text(), QString("0"));
    QCOMPARE(grid->item(1, 1)->text(), QString("Flow [SCFM]"));
    QCOMPARE(grid->item(2, 1)->text(), QString("Total [SCF]"));
    QCOMPARE(grid->item(2, 2)->text(), QString("1520.5"));
    QVERIFY(grid->item(3, 0)->text().isEmpty());
    // Each parameter is read twice: the value shown comes from the second read.
    QVERIFY(l.f.meter.requests().count("R 20") >= 2);
    // Closing unticks everything and stores the sample time.
    l.window->close();
    QVERIFY(!l.child<QCheckBox>("CheckBox_Flow")->isChecked());
    QCOMPARE(QSettings().value("LogSetting/SampleTime").toString(), QString("5"));
}

void LoggerTest::startChecks() {
    QTemporaryDir dir;
    OpenLogger l(dir.filePath("new/deeper/run.xlsx"));
    QVERIFY(l.open());
    l.child<QPushButton>("Check_DataLogEnable")->click();
    QSignalSpy checked(l.window, &logger::Form_Datalog_Excel::startChecked);
    l.child<QPushButton>("Check_DataLogEnable")->click();
    QVERIFY(checked.wait(3000));
    QCOMPARE(l.f.prompt.askedTexts(), QStringList({"Please choose at least one parameter to log"}));
    QCOMPARE(l.f.prompt.asked().back().title, QString("Note"));
    QVERIFY(!l.window->logging());

    l.tick("CheckBox_Flow");
    l.f.prompt.clear();
    l.f.prompt.push({false, {}}); // do not create the folder
    l.child<QPushButton>("Check_DataLogEnable")->click();
    QVERIFY(checked.wait(3000));
    QCOMPARE(l.f.prompt.askedTexts(),
             QStringList({"Directory :" + dir.filePath("new/deeper/") +
                          " does not exist.?\nDo you wish to create it?"}));
    QVERIFY(!l.window->logging());
    QCOMPARE(l.child<QPushButton>("Check_DataLogEnable")->text(), QString("Start Data Logger"));
    QVERIFY(!QFileInfo::exists(dir.filePath("new")));

    l.f.prompt.clear(); // Yes this time: the checks run again from the start
    QVERIFY(l.start());
    QVERIFY(QFileInfo(dir.filePath("new/deeper")).isDir());
    QCOMPARE(l.child<QPushButton>("Check_DataLogEnable")->text(), QString("Stop Data Logger"));
}

void LoggerTest::runWritesTheWorkbook() {
    QTemporaryDir dir;
    const QString name = dir.filePath("run.xlsx");
    OpenLogger l(name, "1");
    l.f.meter.setValue(20, "1520.5");
    QVERIFY(l.open());
    l.tick("CheckBox_Total");
    QSignalSpy preview(l.window, &logger::Form_Datalog_Excel::previewUpdated);
    QVERIFY(preview.wait(3000));
    QVERIFY(l.start());
    QSignalSpy rows(l.window, &logger::Form_Datalog_Excel::rowLogged);
    QTRY_VERIFY_WITH_TIMEOUT(rows.size() >= 2, 5000);
    l.tick("CheckBox_Flow"); // a new header block
    QTRY_VERIFY_WITH_TIMEOUT(rows.size() >= 4, 5000);
    QSignalSpy saved(l.window, &logger::Form_Datalog_Excel::saveFinished);
    l.child<QPushButton>("Check_DataLogEnable")->click(); // stop: the last save
    QVERIFY(saved.wait(5000));
    QCOMPARE(saved.first().first().toBool(), true);
    QVERIFY(!l.window->logging());

    XlsxReader reader(name);
    QVERIFY(reader.ok());
    const auto sheet = reader.sheet(0);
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
    QVERIFY(!sheet->cells.contains(QStringLiteral("A%1").arg(header - 1)));
    QVERIFY(l.child<QPlainTextEdit>("Text_log")
                ->toPlainText()
                .contains("1520" + QLocale().decimalPoint() + "5"));
}

void LoggerTest::cancelOnOverwriteLeavesTheFile() {
    QTemporaryDir dir;
    const QString name = dir.filePath("kept.xlsx");
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("precious");
    file.close();
    OpenLogger l(name, "1");
    QVERIFY(l.open());
    l.tick("CheckBox_Flow");
    l.f.prompt.push({false, {}}); // Cancel
    QSignalSpy stopped(l.window, &logger::Form_Datalog_Excel::runStopped);
    l.child<QPushButton>("Check_DataLogEnable")->click();
    QVERIFY(stopped.wait(3000));
    QCOMPARE(l.f.prompt.askedTexts().last(),
             "File " + name + " already exists. Do you want to overwrite it?");
    QVERIFY(!l.window->logging());
    QCOMPARE(l.child<QPushButton>("Check_DataLogEnable")->text(), QString("Start Data Logger"));
    QTest::qWait(1500);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("precious"));
}

void LoggerTest::failedSaveLetsLoggingGoOn() {
    QTemporaryDir dir;
    const QString name = dir.filePath("taken.xlsx");
    QVERIFY(QDir(dir.path()).mkdir("taken.xlsx")); // a folder where the workbook should go
    QVERIFY(QFile(name + "/inside").open(QIODevice::WriteOnly));
    OpenLogger l(name, "1");
    QVERIFY(l.open());
    l.tick("CheckBox_Flow");
    QVERIFY(l.start());
    QSignalSpy rows(l.window, &logger::Form_Datalog_Excel::rowLogged);
    QSignalSpy saved(l.window, &logger::Form_Datalog_Excel::saveFinished);
    QVERIFY(rows.wait(3000)); // the workbook has begun
    l.window->Timer_save_to_file_Timer();
    QVERIFY(saved.wait(5000));
    QCOMPARE(saved.first().first().toBool(), false);
    QTRY_VERIFY(l.f.prompt.askedTexts().contains(
        name + " was not saved.\n\nPossible cause is insufficient permission or file is "
               "read-only.\nPlease try changing folder or file name."));
    QVERIFY(l.window->logging());
    QVERIFY(rows.wait(3000)); // logging goes on
}

void LoggerTest::interruptedSaveKeepsThePreviousFile() {
    QTemporaryDir dir;
    const QString name = dir.filePath("run.xlsx");
    OpenLogger l(name, "1");
    QVERIFY(l.open());
    l.tick("CheckBox_Flow");
    QVERIFY(l.start());
    QSignalSpy rows(l.window, &logger::Form_Datalog_Excel::rowLogged);
    QTRY_VERIFY_WITH_TIMEOUT(rows.size() >= 1, 3000);
    QSignalSpy saved(l.window, &logger::Form_Datalog_Excel::saveFinished);
    l.window->Timer_save_to_file_Timer();
    QVERIFY(saved.wait(5000));
    QFile file(name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray first = file.readAll();
    file.close();
    QTRY_VERIFY_WITH_TIMEOUT(rows.size() >= 3, 5000);
    l.window->interruptNextSave(1);
    l.window->Timer_save_to_file_Timer();
    QVERIFY(saved.wait(5000));
    QCOMPARE(saved.last().first().toBool(), false);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), first);
    QVERIFY(XlsxReader(name).ok());
    QVERIFY(l.window->logging());
}

QTEST_MAIN(LoggerTest)
#include "LoggerTest.moc"
