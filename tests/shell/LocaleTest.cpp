// Every window that shows a meter number, on a German desktop: the process locale is
// de_DE.UTF-8 (the C library's decimal point is a comma, as Qt sets it from LC_ALL at
// start-up), and the meter answers 123.456. Each window shows it with the user's decimal comma,
// and each file keeps it as the meter said it.

#include "MeterFixture.h"

#include "../config/ConfigControls.h"
#include "../logger/LoggerControls.h"
#include "../logger/XlsxReader.h"
#include "../validation/ZTestControls.h"

#include "charts/MainChart.h"
#include "config/Form_Configure.h"
#include "logger/Form_Datalog_Excel.h"
#include "validation/Form_ZCHK.h"
#include "validation/ValidationLog.h"
#include "validation/ZTestRun.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTemporaryDir>

#include <clocale>
#include <cstring>

namespace {

constexpr auto kGerman = "de_DE.UTF-8";

// True when the C library can take the German locale (scripts/deps.sh generates it).
bool germanLocaleGenerated() {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const QByteArray keep = previous == nullptr ? QByteArray("C") : QByteArray(previous);
    const bool there = std::setlocale(LC_ALL, kGerman) != nullptr;
    std::setlocale(LC_ALL, keep.constData());
    return there;
}

// The user's decimal comma in place of each ".".
QString german(const char* text) {
    return QString::fromLatin1(text).replace(u'.', QLocale().decimalPoint());
}

} // namespace

class LocaleTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void mainWindowAndChart();
    void configurationWindow();
    void loggerPreviewAndWorkbook();
    void zTestValueVerdictAndRecord();
};

void LocaleTest::initTestCase() {
    if (!germanLocaleGenerated()) {
        QSKIP("The de_DE.UTF-8 locale is not generated (scripts/deps.sh generates it).");
    }
    // The process runs as on a German desktop, not only with Qt's default locale set.
    QCOMPARE(QByteArray(std::localeconv()->decimal_point), QByteArray(","));
    QCOMPARE(QLocale().decimalPoint(), QString(","));
    QCOMPARE(QLocale::system().decimalPoint(), QString(","));
}

void LocaleTest::mainWindowAndChart() {
    MeterFixture f;
    QSettings().setValue("Chart Settings/ChartSampleTime0", "0.5"); // flow, every half second
    f.meter.setValue(0, "123.456");
    f.meter.setValue(12, "21.5");
    QVERIFY(f.startUp());
    QSignalSpy refreshed(f.main.get(), &shell::Form_main::refreshFinished);
    QVERIFY(refreshed.wait(10000));
    QCOMPARE(f.controls().flow()->text(), german("123.46 SCFM"));
    QCOMPARE(f.controls().temperature()->text(), german("21.5 Deg F"));
    const auto& chart = f.main->mainChart(0);
    QTRY_VERIFY_WITH_TIMEOUT(!chart.rows().empty() && chart.rows().back() == 123.456, 10000);
}

void LocaleTest::configurationWindow() {
    MeterFixture f;
    f.meter.setValue(0, "123.456");
    QVERIFY(f.startUp());
    config::Form_Configure* window = f.openConfig();
    QVERIFY(window != nullptr);
    const ConfigureControls controls{window};
    QCOMPARE(controls.field("Text_pipe_id")->text(), german("2.067 In"));
    QCOMPARE(controls.cutoff()->text(), german("0.5 SCFM"));
    QCOMPARE(controls.field("Text_pressure")->text(), german("14.696 Psia"));
    QTRY_COMPARE_WITH_TIMEOUT(controls.flowEngineering()->text(), german("123.456 SCFM"), 10000);
}

void LocaleTest::loggerPreviewAndWorkbook() {
    QTemporaryDir dir;
    const QString name = dir.filePath("german.xlsx");
    MeterFixture f;
    QSettings().setValue("Log_Setting/Filename", name);
    QSettings().setValue("LogSetting/SampleTime", "1");
    f.meter.setValue(0, "123.456");
    QVERIFY(f.startUp());
    f.main->RunAction(shell::Form_main::Action::Logger);
    logger::Form_Datalog_Excel* window = f.main->loggerWindow();
    QVERIFY(window != nullptr && window->isVisible());
    const LoggerControls controls{window};
    controls.reading(LoggerControls::Reading::Flow)->setChecked(true);
    QSignalSpy preview(window, &logger::Form_Datalog_Excel::previewUpdated);
    QVERIFY(preview.wait(10000));
    const auto* grid = controls.preview();
    QTRY_COMPARE_WITH_TIMEOUT(grid->item(1, 2)->text(), german("123.456"), 10000);

    QSignalSpy started(window, &logger::Form_Datalog_Excel::runStarted);
    QSignalSpy rows(window, &logger::Form_Datalog_Excel::rowLogged);
    controls.startStop()->click();
    QVERIFY(started.wait(10000));
    QTRY_VERIFY_WITH_TIMEOUT(rows.size() >= 2, 10000);
    QSignalSpy saved(window, &logger::Form_Datalog_Excel::saveFinished);
    controls.startStop()->click();
    QVERIFY(saved.wait(10000));
    QVERIFY(saved.first().first().toBool());
    QVERIFY(controls.logView()->toPlainText().contains(german("123.5")));

    // The workbook holds the number as the meter gave it, whatever the desktop's locale.
    XlsxReader reader(name);
    QVERIFY(reader.ok());
    const auto sheet = reader.sheet(0);
    QVERIFY(sheet);
    QCOMPARE(sheet->cells.value("C10").value, QString("123.456"));
    QVERIFY(!sheet->cells.value("C10").text);
    QCOMPARE(sheet->cells.value("B11").value, QString("1"));
    // The time stamp is a spreadsheet date: a fraction with a point, never a comma.
    QVERIFY2(!sheet->cells.value("A10").value.contains(u','),
             qPrintable(sheet->cells.value("A10").value));
}

void LocaleTest::zTestValueVerdictAndRecord() {
    QTemporaryDir dir;
    const QString log = dir.filePath("log.txt");
    MeterFixture f;
    QSettings().setValue("Z-Test/Filename", log);
    f.meter.setZTest(3, "123.456");
    f.meter.setValue(270, "123.5"); // the failure limit, just above the value
    f.meter.setValue(12, "21.347");
    f.meter.setValue(38, "1");
    QVERIFY(f.startUp());
    validation::Form_ZCHK* window = f.openZTest();
    QVERIFY(window != nullptr);
    const ZTestControls controls{window};
    QSignalSpy ended(window, &validation::Form_ZCHK::runEnded);
    controls.start()->click();
    QVERIFY(ended.wait(20000));
    const auto outcome = ended.first().first().value<validation::ZTestOutcome>();
    QCOMPARE(outcome.end, validation::ZTestOutcome::End::Recorded);
    // Above the warning threshold and below the limit: read as 123 each, it would fail.
    QCOMPARE(controls.result()->text(), german("Z-Test Warning (123.46)"));
    QCOMPARE(controls.zValue()->text(), german("123.46"));
    const QStringList fields = validation::readLogLines(log)->at(3).split(u'\t');
    QCOMPARE(fields.at(3), german("123.46"));
    QCOMPARE(fields.at(4), QString("Z-Test WARNING "));
    QCOMPARE(fields.at(5), QString(" 21.3 C"));
}

// As on a German desktop whatever the environment of the test run: the toolkit takes the
// process locale from LC_ALL when it starts.
int main(int argc, char** argv) {
    if (germanLocaleGenerated()) {
        qputenv("LC_ALL", kGerman);
        qputenv("LANG", kGerman);
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    LocaleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LocaleTest.moc"
