// The data logger's saves against the software meter: a save that fails once, an outage of
// many save ticks, a last save that fails at a stop or at the program's end, a save cut short.

#include "../ui/TextFits.h"
#include "LoggerFixture.h"

#include <QLabel>
#include <QRegularExpression>

using Reading = LoggerControls::Reading;

class LoggerSaveTest : public QObject {
    Q_OBJECT
private slots:
    void failedSaveLetsLoggingGoOn();
    void saveOutageShowsOneBox();
    void failedLastSaveAtExitIsReported();
    void failedLastSaveOffersAnotherFile();
    void interruptedSaveKeepsThePreviousFile();
};

void LoggerSaveTest::failedSaveLetsLoggingGoOn() {
    QTemporaryDir dir;
    const QString name = blockedName(dir);
    OpenLogger l(name, "1");
    QVERIFY(l.open());
    QSignalSpy rows(l.window, &logger::Form_Datalog_Excel::rowLogged);
    QVERIFY(l.startFlowRun());
    QSignalSpy saved(l.window, &logger::Form_Datalog_Excel::saveFinished);
    l.window->Timer_save_to_file_Timer();
    QVERIFY(saved.wait(5000));
    QCOMPARE(saved.first().first().toBool(), false);
    QTRY_VERIFY(l.f.prompt.askedTexts().contains(notSaved(name)));
    QVERIFY(l.window->logging());
    QVERIFY(rows.wait(3000)); // logging goes on
}

void LoggerSaveTest::saveOutageShowsOneBox() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("stick"));
    const QString name = dir.filePath("stick/run.xlsx");
    OpenLogger l(name, "1");
    QVERIFY(l.open());
    QVERIFY(l.startFlowRun());
    auto* status = l.controls().saveStatus();
    QSignalSpy rows(l.window, &logger::Form_Datalog_Excel::rowLogged);
    QSignalSpy saved(l.window, &logger::Form_Datalog_Excel::saveFinished);
    // Save ticks of the stick pulled for 100 s, each standing for 30 s; the box of the first
    // is left open, as a user away from the desk would.
    l.f.prompt.holdAnswers(true);
    QVERIFY(QDir(dir.filePath("stick")).removeRecursively());
    for (int tick = 1; tick <= 4; ++tick) {
        l.window->Timer_save_to_file_Timer();
        QTRY_COMPARE_WITH_TIMEOUT(saved.size(), tick, 5000);
        QCOMPARE(saved.last().first().toBool(), false);
    }
    QCOMPARE(l.f.prompt.askedTexts().count(notSaved(name)), 1);
    QVERIFY(status->text().startsWith("Not saved since "));
    QCOMPARE(status->toolTip(), notSaved(name));
    QCOMPARE(clippedTexts(l.window), QStringList());
    QVERIFY(l.window->logging());
    QTRY_VERIFY_WITH_TIMEOUT(rows.size() >= 1, 3000); // logging goes on

    // The stick is back: the next save succeeds with every row, and the status goes.
    QVERIFY(QDir(dir.path()).mkdir("stick"));
    l.window->Timer_save_to_file_Timer();
    QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 5, 5000);
    QCOMPARE(saved.last().first().toBool(), true);
    QCOMPARE(status->text(), QString());
    const auto logged = rows.size();

    // A stick that comes and goes: while the first box is still unanswered no second one
    // joins it; the status says it again. Once it has been answered, a new outage gets its box.
    for (const int boxesAfter : {1, 2}) {
        if (boxesAfter == 2) {
            QCOMPARE(l.f.prompt.openCount(), 1);
            l.f.prompt.answerOpen({true, {}});
        }
        QVERIFY(QDir(dir.filePath("stick")).removeRecursively());
        l.window->Timer_save_to_file_Timer();
        QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 4 + 2 * boxesAfter, 5000);
        QCOMPARE(saved.last().first().toBool(), false);
        QVERIFY(status->text().startsWith("Not saved since "));
        QCOMPARE(l.f.prompt.askedTexts().count(notSaved(name)), boxesAfter);
        QVERIFY(QDir(dir.path()).mkdir("stick"));
        l.window->Timer_save_to_file_Timer();
        QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 5 + 2 * boxesAfter, 5000);
        QCOMPARE(status->text(), QString());
    }
    l.f.prompt.closeAll();
    QVERIFY(l.stop());
    const auto sheet = XlsxReader(name).sheet(0);
    QVERIFY(sheet);
    QVERIFY(column(*sheet, 'B').size() >= logged + 1);
    QCOMPARE(l.f.prompt.askedTexts().count(notSaved(name)), 2);
}

void LoggerSaveTest::failedLastSaveAtExitIsReported() {
    QTemporaryDir dir;
    const QString name = blockedName(dir);
    OpenLogger l(name, "1");
    QVERIFY(l.open());
    QVERIFY(l.startFlowRun());
    QSignalSpy rows(l.window, &logger::Form_Datalog_Excel::rowLogged);
    QTRY_VERIFY_WITH_TIMEOUT(rows.size() >= 1, 3000);
    const int logged = 1 + static_cast<int>(rows.size());

    l.f.prompt.holdAnswers(true);
    QSignalSpy quit(l.f.main.get(), &shell::Form_main::quitRequested);
    QSignalSpy saved(l.window, &logger::Form_Datalog_Excel::saveFinished);
    l.f.main->close();
    QTRY_COMPARE(l.f.prompt.openCount(), 1); // the program waits for the user to read it
    QCOMPARE(l.f.prompt.askedTexts().last(), notSaved(name));
    QVERIFY(!l.window->logging());
    QVERIFY(!quit.wait(500));
    QVERIFY(l.f.meter.requests().filter(QRegularExpression("^S ")).isEmpty());
    l.f.prompt.answerOpen({true, {}});
    // The run's rows are nowhere else: the user is offered another file, and the program waits.
    QTRY_COMPARE(l.f.prompt.openCount(), 1);
    const app::PromptRequest offer = l.f.prompt.asked().back();
    QCOMPARE(offer.kind, app::PromptRequest::Kind::SaveFile);
    QCOMPARE(offer.defaultText, name);
    QVERIFY(!quit.wait(300));
    const QString elsewhere = dir.filePath("elsewhere.xlsx");
    l.f.prompt.answerOpen({true, elsewhere});
    QVERIFY(quit.wait(5000));
    QVERIFY(!saved.isEmpty());
    QCOMPARE(saved.last(), QVariantList({true, elsewhere}));
    const auto sheet = XlsxReader(elsewhere).sheet(0);
    QVERIFY(sheet.has_value());
    QVERIFY(column(*sheet, 'B').size() >= logged);
    QCOMPARE(l.f.meter.requests().filter(QRegularExpression("^S ")),
             QStringList({"S 24 5093", "S 57 4", "S 24 ?"}));
}

void LoggerSaveTest::failedLastSaveOffersAnotherFile() {
    QTemporaryDir dir;
    const QString name = blockedName(dir);
    OpenLogger l(name, "1");
    QVERIFY(l.open());
    QVERIFY(l.startFlowRun());
    l.f.prompt.holdAnswers(true);
    QVERIFY(!l.stop());
    QTRY_COMPARE(l.f.prompt.openCount(), 1);
    QCOMPARE(l.f.prompt.askedTexts().last(), notSaved(name));
    l.f.prompt.answerOpen({true, {}});
    QTRY_COMPARE(l.f.prompt.openCount(), 1);
    QCOMPARE(l.f.prompt.asked().back().kind, app::PromptRequest::Kind::SaveFile);
    // A name that is no workbook is refused, and the offer stands again.
    l.f.prompt.answerOpen({true, dir.filePath("rows.txt")});
    QTRY_COMPARE(l.f.prompt.openCount(), 2);
    QVERIFY(l.f.prompt.askedTexts().contains("Log Filename needs to be an Excel type"));
    l.f.prompt.answerOpen({true, {}});
    // Cancel: the user gives the rows up, and nothing more is asked or written.
    l.f.prompt.answerOpen({false, {}});
    const size_t asked = l.f.prompt.asked().size();
    // A wait for nothing to happen: no further box and no save may come of the Cancel.
    QTest::qWait(500);
    QCOMPARE(l.f.prompt.asked().size(), asked);
    QCOMPARE(l.f.prompt.openCount(), 0);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

void LoggerSaveTest::interruptedSaveKeepsThePreviousFile() {
    QTemporaryDir dir;
    const QString name = dir.filePath("run.xlsx");
    OpenLogger l(name, "1");
    QVERIFY(l.open());
    l.tick(Reading::Flow);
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
    logger::LoggerTestSeam::run(*l.window).interruptNextSave(1);
    l.window->Timer_save_to_file_Timer();
    QVERIFY(saved.wait(5000));
    QCOMPARE(saved.last().first().toBool(), false);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), first);
    QVERIFY(XlsxReader(name).ok());
    QVERIFY(l.window->logging());
}

QTEST_MAIN(LoggerSaveTest)
#include "LoggerSaveTest.moc"
