// A service visit kept within its folder and to its meter: state files that name anything but
// plain files of their folder, a visit begun only in an empty folder and on a meter with a serial
// number, notes and trace stopped while another meter is on the port, and a visit recorded as
// left finished away from the meter.

#include "VisitFixture.h"

#include "visit/Report.h"

#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>

class VisitGuardTest : public QObject {
    Q_OBJECT
private slots:
    void hostileStateFilesAreRefused_data();
    void hostileStateFilesAreRefused();
    void beginNeedsAnEmptyFolderAndASerialNumber();
    void endOnAnotherMeterTouchesNothing();
    void notesStopOnAnotherMeter();
    void zTestOfAnotherMeterOnTheSamePort();
    void meterSwappedBehindTheSameAdapter();
    void alarmSeenWhileConfiguring();
    void finishWithoutTheMeter();
    void finishWithoutTheMeterInTheWindow();
};

void VisitGuardTest::hostileStateFilesAreRefused_data() {
    QTest::addColumn<QString>("edit"); // copy:NAME, file:NAME or remove:NAME
    QTest::addColumn<QString>("named");
    QTest::newRow("copy up the tree") << "copy:../victim.txt"
                                      << "../victim.txt";
    QTest::newRow("absolute copy") << "copy:VICTIM"
                                   << "victim.txt";
    QTest::newRow("file in a sub-folder") << "file:sub/as-found.json"
                                          << "sub/as-found.json";
    QTest::newRow("Windows separator") << "file:..\\victim.txt"
                                       << "..\\victim.txt";
    QTest::newRow("missing file") << "remove:as-found-readings.csv"
                                  << "as-found-readings.csv is missing";
}

void VisitGuardTest::hostileStateFilesAreRefused() {
    QFETCH(QString, edit);
    QFETCH(QString, named);
    CliMeter c;
    QVERIFY(c.started);
    QTemporaryDir dir;
    const QString folder = dir.filePath("visit");
    const QString victim = dir.filePath("victim.txt");
    QFile v(victim);
    QVERIFY(v.open(QIODevice::WriteOnly) && v.write("the user's own file\n") > 0);
    v.close();
    QCOMPARE(c.begin(folder), 0);

    const QString kind = edit.section(':', 0, 0);
    const QString name = edit.section(':', 1).replace("VICTIM", victim);
    if (kind == "remove") {
        QVERIFY(QFile::remove(QDir(folder).filePath(name)));
    } else {
        QVERIFY(editState(folder, [&](QJsonObject& o) {
            if (kind == "copy") {
                // A workbook noted from a file outside, and a copy said to be outside too.
                o["workbooks"] = QJsonArray{QJsonObject{
                    {"time", "2024-03-05T14:07:00"}, {"source", victim}, {"copy", name}}};
            } else {
                QJsonArray files = o["files"].toArray();
                files.append(QJsonObject{{"name", name}, {"sha256", ""}, {"size", 0}});
                o["files"] = files;
            }
        }));
    }
    const auto before = filesUnder(dir.path());
    const auto inFolder = filesUnder(folder);
    c.meter.clearLog();

    // Refused before the meter is asked anything, so nothing reaches the trace either.
    QCOMPARE(c.end(folder), 2);
    QVERIFY2(c.err.contains(named), qPrintable(c.err));
    QVERIFY(c.meter.requests().isEmpty());
    QCOMPARE(c.run({"--finish", "--visit-report", folder}), 2);
    QCOMPARE(c.run({"--visit-report", folder}), 2);
    QCOMPARE(filesUnder(dir.path()), before);
    QCOMPARE(filesUnder(folder), inFolder);
    QCOMPARE(fileText(victim), QString("the user's own file\n"));
}

void VisitGuardTest::beginNeedsAnEmptyFolderAndASerialNumber() {
    CliMeter c;
    QVERIFY(c.started);
    QTemporaryDir dir;
    // A folder with a file of the user's: it would be emptied, replaced or listed as the visit's.
    const QString used = dir.filePath("used");
    QVERIFY(QDir().mkpath(used));
    QFile own(QDir(used).filePath("trace.txt"));
    QVERIFY(own.open(QIODevice::WriteOnly) && own.write("my own trace\n") > 0);
    own.close();
    QCOMPARE(c.begin(used), 2);
    QVERIFY2(c.err.contains("not empty") && c.err.contains("trace.txt"), qPrintable(c.err));
    QCOMPARE(QDir(used).entryList(QDir::Files), QStringList{"trace.txt"});
    QCOMPARE(fileText(QDir(used).filePath("trace.txt")), QString("my own trace\n"));

    // An empty folder takes a visit, and then holds one.
    const QString empty = dir.filePath("empty");
    QVERIFY(QDir().mkpath(empty));
    QCOMPARE(c.begin(empty), 0);
    QCOMPARE(c.begin(empty), 2);
    QVERIFY2(c.err.contains("already holds a service visit"), qPrintable(c.err));

    // A meter without a serial number: the visit could never be found again or ended.
    c.meter.setValue(34, "");
    const QString none = dir.filePath("no-serial");
    QCOMPARE(c.begin(none), 2);
    QVERIFY2(c.err.contains("no serial number"), qPrintable(c.err));
    QVERIFY(!QFileInfo::exists(none));
}

void VisitGuardTest::endOnAnotherMeterTouchesNothing() {
    CliMeter c;
    QVERIFY(c.started);
    QTemporaryDir dir;
    const QString folder = dir.filePath("visit");
    const QString serial = c.meter.value(34).trimmed();
    QCOMPARE(c.begin(folder), 0);
    const auto begun = filesUnder(folder);

    c.meter.setValue(34, "KR-999999");
    QCOMPARE(c.end(folder), 2);
    QVERIFY2(c.err.contains("This is meter KR-999999, not the visit's meter " + serial),
             qPrintable(c.err));
    QCOMPARE(filesUnder(folder), begun); // the trace too, byte for byte

    // Its own meter ends it; a setting a spreadsheet would run as a formula stays text.
    c.meter.setValue(34, serial);
    c.meter.setValue(282, "=2+3");
    QCOMPARE(c.end(folder), 0);
    const QString changes = fileText(QDir(folder).filePath("changes.csv"));
    QVERIFY2(changes.contains("BACnet device name,282,KR420,,\"'=2+3\","), qPrintable(changes));
}

void VisitGuardTest::notesStopOnAnotherMeter() {
    QTemporaryDir dir;
    MeterFixture f;
    QSettings().setValue("Z-Test/Filename", dir.filePath("Z-Test_log.txt"));
    virtualmeter::VirtualMeter other{{QStringLiteral("5093"), QStringLiteral("8651")}};
    QVERIFY(other.start());
    other.setValue(34, "KR-777777");
    other.setValue(106, "2");
    other.setZTest(2, "0.42");
    QVERIFY(f.startUp());
    const QString folder = dir.filePath("one-meter");
    auto* window = visitFoundIn(f, folder);
    QVERIFY(window != nullptr);
    const QString trace = QDir(folder).filePath("trace.txt");
    auto* stage = VisitControls{window}.stage();

    // The cable is pulled, and the port chosen next has another meter on it.
    const QString visitPort = f.meter.devicePath();
    f.meter.unplug();
    f.services->ports = meterlink::PortCatalog::fromMap({{3, visitPort}, {4, other.devicePath()}});
    QVERIFY(choosePortAfterLoss(f));
    QTRY_VERIFY_WITH_TIMEOUT(!window->onVisitMeter() && stage->text().contains("KR-777777"), 10000);
    QVERIFY(!VisitControls{window}.asLeft()->isEnabled());
    const qint64 traced = QFileInfo(trace).size();
    // Its alarm and its Z-Test are no part of the visit, nor are its exchanges in the trace.
    QSignalSpy refreshed(f.main.get(), &shell::Form_main::refreshFinished);
    QVERIFY(refreshed.wait(5000));
    QVERIFY(runZTest(f));
    QVERIFY(refreshed.wait(5000));
    QVERIFY(window->state().alarms.empty());
    QVERIFY(window->state().zTests.empty());
    QCOMPARE(QFileInfo(trace).size(), traced);

    // The visit's meter back on the port: notes and trace go on.
    QVERIFY(f.meter.replug());
    other.unplug();
    QVERIFY(choosePortAfterLoss(f));
    QTRY_VERIFY_WITH_TIMEOUT(window->onVisitMeter(), 10000);
    QVERIFY(!stage->text().contains("KR-777777"));
    f.meter.setValue(106, "2");
    QTRY_VERIFY_WITH_TIMEOUT(!window->state().alarms.empty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(trace).size() > traced, 5000);
}

void VisitGuardTest::zTestOfAnotherMeterOnTheSamePort() {
    // A meter swapped behind the same adapter gives no port event: the run's record names it.
    QTemporaryDir dir;
    MeterFixture f;
    QSettings().setValue("Z-Test/Filename", dir.filePath("Z-Test_log.txt"));
    f.meter.setZTest(2, "0.42");
    QVERIFY(f.startUp());
    auto* window = visitFoundIn(f, dir.filePath("swapped"));
    QVERIFY(window != nullptr);
    f.meter.setValue(34, "KR-555555");
    QVERIFY(runZTest(f));
    QVERIFY(window->state().zTests.empty());
    auto* notes = VisitControls{window}.notes();
    QTRY_VERIFY_WITH_TIMEOUT(
        !notes->findItems("Z-Test of meter KR-555555 not noted", Qt::MatchContains).isEmpty(),
        5000);
}

void VisitGuardTest::meterSwappedBehindTheSameAdapter() {
    // The cable is moved to another meter behind the same adapter: no port event, only a
    // silence. The meter that answers after it is asked who it is before anything is noted.
    QTemporaryDir dir;
    MeterFixture f;
    QVERIFY(f.startUp());
    const QString folder = dir.filePath("swapped");
    auto* window = visitFoundIn(f, folder);
    QVERIFY(window != nullptr);
    const QString serial = f.meter.value(34).trimmed();
    auto* stage = VisitControls{window}.stage();
    QSignalSpy refreshed(f.main.get(), &shell::Form_main::refreshFinished);

    f.meter.injectFault(virtualmeter::Fault::NoReply, -1);
    // The refresh under way ends; the next one goes unanswered from its start.
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.size() >= 2, 20000);
    f.meter.setValue(34, "KR-444444");
    f.meter.setValue(106, "2");
    f.meter.clearFaults();
    QTRY_VERIFY_WITH_TIMEOUT(!window->onVisitMeter() && stage->text().contains("KR-444444"), 10000);
    // Its alarm is no part of the visit.
    refreshed.clear();
    QVERIFY(refreshed.wait(10000));
    QVERIFY(window->state().alarms.empty());

    // The visit's meter back behind the adapter: its alarm is noted.
    refreshed.clear();
    f.meter.injectFault(virtualmeter::Fault::NoReply, -1);
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.size() >= 2, 20000);
    f.meter.setValue(34, serial);
    f.meter.clearFaults();
    QTRY_VERIFY_WITH_TIMEOUT(window->onVisitMeter(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!window->state().alarms.empty(), 10000);
}

void VisitGuardTest::alarmSeenWhileConfiguring() {
    // The main window's refresh pauses while the configuration window is open; that window's
    // own refresh reads the alarm word, and the visit hears it.
    QTemporaryDir dir;
    MeterFixture f;
    QVERIFY(f.startUp());
    auto* window = visitFoundIn(f, dir.filePath("configuring"));
    QVERIFY(window != nullptr);
    QVERIFY(f.openConfig() != nullptr);
    QVERIFY(f.state.ConfigActive);
    f.meter.setValue(106, "4");
    QTRY_VERIFY_WITH_TIMEOUT(!window->state().alarms.empty(), 10000);
    QVERIFY(f.state.ConfigActive);
}

void VisitGuardTest::finishWithoutTheMeter() {
    QTemporaryDir dir;
    const QString folder = dir.filePath("away");
    const QString foundOnly = dir.filePath("found-only");
    {
        CliMeter c;
        QVERIFY(c.started);
        QCOMPARE(c.begin(folder), 0);
        c.meter.setValue(104, "180");
        QVERIFY(c.recordAsLeft(folder));
        QCOMPARE(c.begin(foundOnly), 0);
        // The technician leaves; the meter is changed again after the as left.
        c.meter.setValue(104, "199");
    }
    const QString asLeft = fileText(QDir(folder).filePath("as-left.json"));
    // A workbook whose copy was never made: where it was made is only a note, never read.
    const QString victim = dir.filePath("victim.txt");
    QFile v(victim);
    QVERIFY(v.open(QIODevice::WriteOnly) && v.write("not the visit's\n") > 0);
    v.close();
    QVERIFY(editState(folder, [&](QJsonObject& o) {
        o["workbooks"] = QJsonArray{
            QJsonObject{{"time", "2024-03-05T14:07:00"}, {"source", victim}, {"copy", ""}}};
    }));

    QString err;
    QCOMPARE(runCli({}, {"--visit-report", folder}, err), 2);
    QVERIFY2(err.contains("--finish"), qPrintable(err));
    QCOMPARE(runCli({}, {"--finish", "--visit-report", foundOnly}, err), 2);
    QVERIFY2(err.contains("not recorded as left"), qPrintable(err));
    QCOMPARE(runCli({}, {"--finish", "--visit-report", folder}, err), 0);
    QCOMPARE(fileText(QDir(folder).filePath("as-left.json")), asLeft);
    QVERIFY(fileText(QDir(folder).filePath("changes.csv")).contains("High temperature alarm,104"));
    QVERIFY(!fileText(QDir(folder).filePath("changes.csv")).contains("199"));
    QVERIFY(QFileInfo(QDir(folder).filePath("report.pdf")).size() > 1000);
    QVERIFY(!QDir(folder).exists("victim.txt"));
    // Once finished, --finish only makes the report again.
    QCOMPARE(runCli({}, {"--finish", "--visit-report", folder}, err), 0);
}

void VisitGuardTest::finishWithoutTheMeterInTheWindow() {
    QTemporaryDir dir;
    const QString folder = dir.filePath("away");
    const QString foundOnly = dir.filePath("found-only");
    {
        CliMeter c;
        QVERIFY(c.started);
        QCOMPARE(c.begin(folder), 0);
        QVERIFY(c.recordAsLeft(folder));
        QCOMPARE(c.begin(foundOnly), 0);
    }
    // The program away from any meter: the port window never opened a port.
    MeterFixture f;
    auto* window = f.main->visitWindow();
    window->show();
    auto* box = VisitControls{window}.folder();
    box->setText(foundOnly);
    QVERIFY(!step(window, "Check_finish_without_meter", &visit::Form_Visit::reportMade));
    QVERIFY2(f.prompt.askedTexts().join('\n').contains("not recorded as left"),
             qPrintable(f.prompt.askedTexts().join('\n')));
    box->setText(QDir::toNativeSeparators(folder));
    QVERIFY(step(window, "Check_finish_without_meter", &visit::Form_Visit::reportMade));
    QVERIFY(VisitControls{window}.stage()->text().startsWith("Visit finished"));
    QVERIFY(QFileInfo(QDir(folder).filePath("report.pdf")).size() > 1000);
    QVERIFY(visit::makeReport(folder).ok);
}

QTEST_MAIN(VisitGuardTest)
#include "VisitGuardTest.moc"
