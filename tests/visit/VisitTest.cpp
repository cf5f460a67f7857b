// A service visit against the software meter: from the main window's entry through as found,
// a changed setting, a Z-Test, an alarm and a data log, as left and the report read back from its
// PDF; a visit a closed program left behind, offered again at the next start; and the report made
// again from a folder whose files are missing or altered.

#include "../ui/TextFits.h"
#include "VisitFixture.h"

#include "link/LinkEvent.h"
#include "visit/Report.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QTemporaryDir>

class VisitTest : public QObject {
    Q_OBJECT
private slots:
    void wholeVisit();
    void unfinishedVisitIsOfferedAndFinishes();
    void reportThatFailedCanBeMadeAgain();
    void traceThatStopsIsShownAndReported();
    void reportAgainNamesWhatIsWrong_data();
    void reportAgainNamesWhatIsWrong();
};

void VisitTest::wholeVisit() {
    QTemporaryDir dir;
    MeterFixture f;
    QSettings().setValue("Z-Test/Filename", dir.filePath("Z-Test_log.txt"));
    QSettings().setValue("Log_Setting/Filename", dir.filePath("day-log.xlsx"));
    f.meter.setZTest(2, "0.42");
    QVERIFY(f.startUp());
    // The five main buttons keep their places; the visit's entry is in the status line, beside
    // the trace's.
    auto* entry = f.controls().visit();
    QCOMPARE(entry->parentWidget(), f.controls().trace()->parentWidget());
    QVERIFY(entry->isVisible());
    QCOMPARE(clippedTexts(f.main.get()), QStringList());
    auto* window = openVisit(f);
    QVERIFY(window != nullptr);
    QCOMPARE(clippedTexts(window), QStringList());
    // The default folder is named after the meter and the day.
    const QString serial = f.meter.value(34).trimmed();
    const VisitControls visitControls{window};
    QVERIFY2(QFileInfo(visitControls.folder()->text())
                 .fileName()
                 .startsWith(serial + '_' + QDate::currentDate().toString("yyyy-MM-dd")),
             qPrintable(visitControls.folder()->text()));

    const QString folder = dir.filePath("visit");
    QTest::keyClicks(visitControls.site(), "Boiler 3, FT-101");
    visitControls.folder()->setText(folder);
    visitControls.technician()->setText("Ann Smith");
    QVERIFY(step(window, "Check_as_found", &visit::Form_Visit::asFoundRecorded));
    // Written at once: a crash from here on loses nothing of it.
    for (const char* name : {"as-found.json", "as-found-readings.csv", "visit.json"}) {
        QVERIFY2(QFileInfo::exists(QDir(folder).filePath(name)), name);
    }
    QVERIFY(!visitControls.report()->isEnabled());
    // From here on the exchanges go to the folder's trace, passwords masked.
    const QString trace = QDir(folder).filePath("trace.txt");
    QVERIFY(QFileInfo::exists(trace));

    // The work of the day: one setting changed, an alarm seen, a Z-Test run.
    const QString before = f.meter.value(102).trimmed();
    f.meter.setValue(102, "150.0");
    f.meter.setValue(106, "2");
    QTRY_VERIFY_WITH_TIMEOUT(!window->state().alarms.empty(), 10000);
    f.meter.setValue(106, "0");
    QVERIFY(runZTest(f));
    QCOMPARE(window->state().zTests.size(), size_t(1));
    const visit::ZTestNote zTest = window->state().zTests.front();
    QVERIFY(zTest.judged);

    // A short data log: its workbook is copied into the folder when the visit ends.
    f.main->RunAction(shell::Form_main::Action::Logger);
    auto* logger = f.main->loggerWindow();
    QVERIFY(logger != nullptr);
    const LoggerControls loggerControls{logger};
    loggerControls.reading(LoggerControls::Reading::Flow)->setChecked(true);
    QSignalSpy rows(logger, &logger::Form_Datalog_Excel::rowLogged);
    QSignalSpy saved(logger, &logger::Form_Datalog_Excel::saveFinished);
    loggerControls.startStop()->click();
    QVERIFY(rows.wait(5000));
    loggerControls.startStop()->click();
    QVERIFY(saved.wait(5000) && saved.last().first().toBool());
    QCOMPARE(window->state().workbooks.size(), size_t(1));

    window->show();
    QVERIFY(step(window, "Check_as_left", &visit::Form_Visit::asLeftRecorded));
    QVERIFY(step(window, "Check_report", &visit::Form_Visit::reportMade));
    QVERIFY(!window->visitOpen());
    // The trace holds the Z-Test's polls and the as-left reads, and ended with the visit.
    const QString traced = fileText(trace);
    QVERIFY(traced.contains("\tR 268\t"));
    QVERIFY(traced.contains("\tR 102\tR 102 150.0"));
    QVERIFY(!traced.contains("5093") && !traced.contains("8651"));
    const qint64 endedAt = QFileInfo(trace).size();
    // Waits to see that nothing more is written.
    QTest::qWait(1200);
    QCOMPARE(QFileInfo(trace).size(), endedAt);

    const QDir d(folder);
    QStringList files = d.entryList(QDir::Files);
    files.sort();
    QCOMPARE(files, QStringList({"SHA256SUMS", "as-found-readings.csv", "as-found.json",
                                 "as-left-readings.csv", "as-left.json", "changes.csv",
                                 "day-log.xlsx", "report.pdf", "trace.txt", "visit.json"}));
    // Exactly the changed setting, with both values in the meter's unit.
    QCOMPARE(fileText(d.filePath("changes.csv")),
             QString("Setting,Parameter,As found,As found unit,As left,As left unit\r\n"
                     "High flow alarm,102,%1,SCFM,150.0,SCFM\r\n")
                 .arg(before));

    // Read as words: where a line breaks depends on the length of the paths.
    const QString report = pdfText(d.filePath("report.pdf")).simplified();
    for (const QString& text :
         {QString("Ann Smith"), QString("Boiler 3, FT-101"), serial, QString("High flow alarm"),
          before + " SCFM", QString("150.0 SCFM"), QString("Flow is over high limit"),
          zTest.verdict.trimmed(), zTest.value, QString("day-log.xlsx")}) {
        QVERIFY2(report.contains(text), qPrintable(text + "\n" + report));
    }
    QVERIFY(!report.contains("No Z-Test during this visit"));
    // Every file but the report itself is listed with its SHA-256, here and in SHA256SUMS.
    const QString sums = fileText(d.filePath("SHA256SUMS"));
    for (const QString& name : d.entryList(QDir::Files)) {
        if (name == "report.pdf" || name == "SHA256SUMS") {
            continue;
        }
        const QString digest = sha256(d.filePath(name));
        QVERIFY2(report.contains(digest), qPrintable(name));
        QVERIFY2(sums.contains(digest + "  " + name + "\n"), qPrintable(name));
    }
    // A finished visit is no longer offered, nor does it take notes.
    QVERIFY(!visit::anyOpenVisit());
}

void VisitTest::unfinishedVisitIsOfferedAndFinishes() {
    QTemporaryDir dir;
    const QString folder = dir.filePath("left-open");
    QString openVisits;
    {
        MeterFixture first;
        QVERIFY(first.startUp());
        QVERIFY(visitFoundIn(first, folder) != nullptr);
        openVisits = QSettings().value("Service Visit/Open").toString();
        // The program ends here with the visit open.
    }
    QVERIFY(openVisits.contains("left-open"));

    MeterFixture next;
    QSettings().setValue("Service Visit/Open", openVisits); // what the last run left
    next.meter.setValue(29, "0.75");
    QVERIFY(next.startUp());
    auto* window = next.main->visitWindow();
    QTRY_VERIFY_WITH_TIMEOUT(window->visitOpen(), 5000);
    QVERIFY(next.prompt.askedTexts().join('\n').contains("An unfinished service visit of meter"));
    QCOMPARE(QFileInfo(window->folder()).canonicalFilePath(),
             QFileInfo(folder).canonicalFilePath());
    QVERIFY(window->isVisible());
    QVERIFY(step(window, "Check_as_left", &visit::Form_Visit::asLeftRecorded));
    QVERIFY(step(window, "Check_report", &visit::Form_Visit::reportMade));
    QVERIFY(fileText(QDir(folder).filePath("changes.csv")).contains("Low-flow cutoff,29,0.5,"));
    // The trace went on where the first run left it: one title row, the as-left reads below.
    const QString traced = fileText(QDir(folder).filePath("trace.txt"));
    QCOMPARE(traced.count(meterlink::traceHeaderLine()), 1);
    QVERIFY(traced.contains("\tR 029\tR 29 0.75"));
    QVERIFY(QFileInfo(QDir(folder).filePath("report.pdf")).size() > 1000);

    // Once finished, it is offered no more.
    QVERIFY(!visit::anyOpenVisit());
}

void VisitTest::reportThatFailedCanBeMadeAgain() {
    QTemporaryDir dir;
    const QString folder = dir.filePath("full-stick");
    QString openVisits;
    {
        MeterFixture f;
        QVERIFY(f.startUp());
        auto* window = visitFoundIn(f, folder);
        QVERIFY(window != nullptr);
        QVERIFY(step(window, "Check_as_left", &visit::Form_Visit::asLeftRecorded));
        // The report cannot be written: the visit has ended on disk, its report has not.
        QVERIFY(QDir(folder).mkdir("report.pdf"));
        QVERIFY(!step(window, "Check_report", &visit::Form_Visit::reportMade));
        QVERIFY(!f.prompt.askedTexts().isEmpty());
        QCOMPARE(window->state().stage, visit::Stage::Finished);
        QVERIFY(VisitControls{window}.report()->isEnabled());
        QVERIFY(!VisitControls{window}.asLeft()->isEnabled());
        // The trace ended with the visit and keeps the digest the state gave it.
        const QString trace = QDir(folder).filePath("trace.txt");
        const qint64 endedAt = QFileInfo(trace).size();
        // Waits to see that nothing more is written.
        QTest::qWait(1200);
        QCOMPARE(QFileInfo(trace).size(), endedAt);
        openVisits = QSettings().value("Service Visit/Open").toString();
        // The program closes here.
    }
    QVERIFY(QDir(folder).rmdir("report.pdf"));
    // The next start offers it again, and its report is made.
    MeterFixture next;
    QSettings().setValue("Service Visit/Open", openVisits);
    QVERIFY(next.startUp());
    auto* window = next.main->visitWindow();
    QTRY_VERIFY_WITH_TIMEOUT(window->visitOpen(), 5000);
    QVERIFY(step(window, "Check_report", &visit::Form_Visit::reportMade));
    QVERIFY(QFileInfo(QDir(folder).filePath("report.pdf")).size() > 1000);
    QVERIFY(visit::makeReport(folder).ok);
    QVERIFY(!visit::anyOpenVisit());
}

void VisitTest::traceThatStopsIsShownAndReported() {
    QTemporaryDir dir;
    const QString folder = dir.filePath("stopped");
    MeterFixture f;
    QVERIFY(f.startUp());
    auto* window = visitFoundIn(f, folder);
    QVERIFY(window != nullptr);
    auto* stage = VisitControls{window}.stage();
    QVERIFY(!stage->text().contains("Trace stopped"));
    // The trace file is moved away under the open visit: its writer finds the file gone after
    // the next rows and stops for good, which the window learns from the writer's thread.
    const QString trace = QDir(folder).filePath("trace.txt");
    const QString moved = dir.filePath("trace-moved.txt");
    QVERIFY(QFile::rename(trace, moved));
    QVERIFY(step(window, "Check_as_left", &visit::Form_Visit::asLeftRecorded));
    QTRY_VERIFY_WITH_TIMEOUT(stage->text().contains("\nTrace stopped: "), 10000);
    QVERIFY2(stage->text().startsWith("As left recorded") && stage->text().contains("was removed"),
             qPrintable(stage->text()));
    const auto stopped = window->state().traceStopped;
    QVERIFY(stopped && stopped->error.contains("trace.txt was removed"));
    QString error;
    const auto kept = visit::readState(folder, error);
    QVERIFY(kept && kept->traceStopped && kept->traceStopped->error == stopped->error);

    // Back in place, the trace is whole up to the stop; the report says where it ends and why.
    QVERIFY(QFile::rename(moved, trace));
    QVERIFY(step(window, "Check_report", &visit::Form_Visit::reportMade));
    const QString report = pdfText(QDir(folder).filePath("report.pdf")).simplified();
    QVERIFY2(report.contains("trace.txt stopped " + visit::timeText(stopped->time) + ":"),
             qPrintable(report));
    QVERIFY(report.contains("was removed"));
    QVERIFY(stage->text().contains("Trace stopped: "));
}

void VisitTest::reportAgainNamesWhatIsWrong_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("damage"); // remove, append or empty
    QTest::addColumn<QString>("said");
    QTest::newRow("missing") << "as-left.json"
                             << "remove"
                             << "as-left.json is missing";
    QTest::newRow("altered") << "changes.csv"
                             << "append"
                             << "changes.csv is damaged or was changed";
    QTest::newRow("trace altered") << "trace.txt"
                                   << "append"
                                   << "trace.txt is damaged or was changed";
    QTest::newRow("state damaged") << "visit.json"
                                   << "empty"
                                   << "visit.json: it is damaged";
    // A technician's name changed after the end no longer passes: the state's digest was fixed.
    QTest::newRow("state edited") << "visit.json"
                                  << "edit"
                                  << "visit.json was changed since the visit ended";
    QTest::newRow("state missing") << "visit.json"
                                   << "remove"
                                   << "visit.json is missing";
    QTest::newRow("intact") << ""
                            << ""
                            << "";
}

void VisitTest::reportAgainNamesWhatIsWrong() {
    QFETCH(QString, file);
    QFETCH(QString, damage);
    QFETCH(QString, said);
    app::useSettingsName(QStringLiteral("KR420-View-tests"));
    QSettings().clear();
    virtualmeter::VirtualMeter meter{{QStringLiteral("5093"), QStringLiteral("8651")}};
    QVERIFY(meter.start());
    QTemporaryDir dir;
    const QString folder = dir.filePath("cli");
    const auto run = [&](const QStringList& options, QString& err) {
        QString out;
        QTextStream o(&out);
        QTextStream e(&err);
        const shell::CommandLine line =
            shell::parseCommandLine(QStringList{"kr420-view"} + options);
        return shell::runVisit(line, meter.devicePath(), o, e);
    };
    QString err;
    QCOMPARE(run({"--port", meter.devicePath(), "--visit-begin", folder, "--technician", "Bo",
                  "--site", "T-1"},
                 err),
             0);
    // The end of a visit that is not begun is refused before the meter is asked.
    QCOMPARE(run({"--port", meter.devicePath(), "--visit-end", dir.filePath("none")}, err), 2);
    QVERIFY(err.contains("visit.json is missing"));
    // A report before the visit ended is refused.
    err.clear();
    QCOMPARE(run({"--visit-report", folder}, err), 2);
    QVERIFY2(err.contains("not finished"), qPrintable(err));
    meter.setValue(104, "180");
    err.clear();
    QCOMPARE(run({"--port", meter.devicePath(), "--visit-end", folder}, err), 0);
    QVERIFY(fileText(QDir(folder).filePath("changes.csv")).contains("High temperature alarm,104"));
    QVERIFY(fileText(QDir(folder).filePath("trace.txt")).contains("\tR 104\tR 104 180"));
    if (file.isEmpty()) {
        // A trace that cannot be written is said, and the visit goes on without it (a visit
        // begins only in an empty folder, so the trace is blocked after its beginning).
        const QString other = dir.filePath("no-trace");
        QCOMPARE(run({"--port", meter.devicePath(), "--visit-begin", other}, err), 0);
        QVERIFY(QFile::remove(QDir(other).filePath("trace.txt")));
        QVERIFY(QDir().mkpath(other + "/trace.txt"));
        QVERIFY(editState(other, [](QJsonObject& o) {
            QJsonArray files;
            for (const QJsonValue f : o["files"].toArray()) {
                if (f.toObject()["name"] != "trace.txt") {
                    files.append(f);
                }
            }
            o["files"] = files;
        }));
        err.clear();
        QCOMPARE(run({"--port", meter.devicePath(), "--visit-end", other}, err), 0);
        QVERIFY2(err.contains("no trace"), qPrintable(err));
        QVERIFY(QFileInfo::exists(QDir(other).filePath("report.pdf")));
    }

    const QString path = QDir(folder).filePath(file);
    const QString sums = fileText(QDir(folder).filePath("SHA256SUMS"));
    if (damage == "remove") {
        QVERIFY(QFile::remove(path));
    } else if (damage == "edit") {
        QVERIFY(editState(folder, [](QJsonObject& o) { o["technician"] = "Al"; }));
    } else if (!damage.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(damage == "append" ? QIODevice::Append : QIODevice::WriteOnly));
        f.write(damage == "append" ? "x" : "");
    }
    QFile::remove(QDir(folder).filePath("report.pdf"));
    err.clear();
    const int rc = run({"--visit-report", folder}, err);
    if (said.isEmpty()) {
        QCOMPARE(rc, 0);
        QVERIFY(pdfText(QDir(folder).filePath("report.pdf")).contains("High temperature alarm"));
        // Made again from unchanged files, the sums are the same and still hold.
        QCOMPARE(fileText(QDir(folder).filePath("SHA256SUMS")), sums);
        QProcess check;
        check.setWorkingDirectory(folder);
        check.start("sha256sum", {"-c", "--quiet", "SHA256SUMS"});
        QVERIFY(check.waitForFinished(30000));
        QCOMPARE(check.exitCode(), 0);
    } else {
        QCOMPARE(rc, 2);
        QVERIFY2(err.contains(said), qPrintable(err));
        QVERIFY(!QFileInfo::exists(QDir(folder).filePath("report.pdf")));
        QCOMPARE(fileText(QDir(folder).filePath("SHA256SUMS")), sums);
    }
}

QTEST_MAIN(VisitTest)
#include "VisitTest.moc"
