// The link's health as the technician sees it: the status line, stale readings, the protocol
// trace window and the --trace file, against the software meter with its cable pulled and put
// back.

#include "../config/ConfigControls.h"
#include "../ui/OpenBox.h"
#include "../ui/TextFits.h"
#include "MeterFixture.h"

#include "app/TraceModel.h"
#include "config/Form_Configure.h"
#include "link/Protocol.h"
#include "link/TraceFile.h"
#include "shell/Batch.h"
#include "shell/Form_trace.h"
#include "ui/StaleMarks.h"
#include "ui/WindowLayout.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>

#include <mutex>
#include <thread>

using virtualmeter::Fault;

namespace {

// The status line follows the link's events within this time.
constexpr int kStatusLatencyMs = 500;

QString stateOf(const MeterFixture& f) {
    return f.controls().linkState()->text();
}

// One exchange from a conversation thread, as a window makes it.
QString exchange(meterlink::SerialLink& link, const QString& request) {
    QString reply;
    std::thread([&] { (void)link.SendCommand(request, reply); }).join();
    return reply;
}

QStringList modelTexts(const app::TraceModel& model) {
    QStringList rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model.columnCount(); ++c) {
            cells << model.index(r, c).data().toString();
        }
        rows << cells.join('\t');
    }
    return rows;
}

} // namespace

class LinkHealthWindowTest : public QObject {
    Q_OBJECT
private slots:
    void statusLineFollowsAPulledCable();
    void statusLineTellsAMeterThatStopsAnswering();
    void adapterBackUnderAnotherNameIsFollowed();
    void choosePortCarriesOnWithoutARestart();
    void anotherMeterStopsTheReadingsUntilTheUserChooses();
    void outageBoxIsShownOnceAndBlocksNothing();
    void staleReadingsAreMarkedAndUnmarked();
    void configurationProcessValuesAreMarkedToo();
    void traceWindowShowsTheExchangesMasked();
    void traceModelKeepsTheLastRowsOnly();
    void answersAreShownWithoutWakingTheWindows();
    void commandLineTraceFile();
    void traceFileThatStopsIsShown();
};

void LinkHealthWindowTest::statusLineFollowsAPulledCable() {
    MeterFixture f;
    QVERIFY(f.startUp());
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(f), QString("Connected"), 3000);
    QCOMPARE(f.controls().port()->text(), QString("COM3 (ttyKR420)"));
    // The main window reads nothing while the configuration window reads: what follows comes
    // from the port alone, with no traffic of the status line's own.
    f.state.ConfigActive = true;
    QVERIFY(f.settle()); // a refresh still on the wire ends
    f.meter.clearLog();

    f.meter.unplug();
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(f), QString("Port lost: waiting for ttyKR420"),
                              kStatusLatencyMs);
    QVERIFY(f.controls().choosePort()->isVisible());

    QVERIFY(f.meter.replug());
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(f), QString("Port open"), 3000);
    QVERIFY(f.meter.receivedBytes().isEmpty());
    QVERIFY(!f.controls().choosePort()->isVisible());
    QVERIFY(exchange(f.link, "R 059\r").startsWith("R 59 "));
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(f), QString("Connected"), kStatusLatencyMs);
    QVERIFY(f.controls().linkCounters()->text().startsWith("Exchanges "));
}

void LinkHealthWindowTest::statusLineTellsAMeterThatStopsAnswering() {
    MeterFixture f;
    QVERIFY(f.startUp());
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(f), QString("Connected"), 3000);
    const QTime before = QTime::currentTime();
    f.meter.injectFault(Fault::NoReply, -1);
    QTRY_VERIFY_WITH_TIMEOUT(stateOf(f).startsWith("No answer since "), 5000);
    // The time of the first failure, and the count going up with the next ones.
    const QString since = stateOf(f).mid(16, 8);
    QVERIFY2(qAbs(before.secsTo(QTime::fromString(since, "hh:mm:ss"))) < 10,
             qPrintable(stateOf(f)));
    QTRY_VERIFY_WITH_TIMEOUT(stateOf(f).endsWith(" failed exchanges)"), 5000);
    QVERIFY(stateOf(f).contains(since));
    QVERIFY(!f.controls().choosePort()->isVisible());
    const QString counters = f.controls().linkCounters()->text();
    QVERIFY2(!counters.endsWith("failures 0"), qPrintable(counters));
    // Its longest state stays whole, inside the window, under the specified buttons.
    auto* line = f.controls().statusLine();
    QVERIFY(f.main->rect().contains(line->geometry()));
    QVERIFY(line->geometry().top() >= ui::twips(8130));
    QCOMPARE(clippedTexts(line), QStringList());

    f.meter.clearFaults();
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(f), QString("Connected"), 5000);
}

// Back under another name with the identity it had: the link reopens it there by itself, and
// the status line says so.
void LinkHealthWindowTest::adapterBackUnderAnotherNameIsFollowed() {
    MeterFixture f;
    // The system's port list, which knows the adapter by its USB identity wherever it is.
    struct Ports {
        std::mutex mutex;
        QString device;
    };
    auto ports = std::make_shared<Ports>();
    ports->device = f.meter.devicePath();
    const auto listed = [&ports](const QString& device) {
        std::lock_guard lock(ports->mutex);
        ports->device = device;
    };
    f.link.setPortLister([ports] {
        std::lock_guard lock(ports->mutex);
        std::vector<meterlink::SystemPort> list{{QStringLiteral("/dev/ttyS0"), {}}};
        if (!ports->device.isEmpty()) {
            list.push_back({ports->device, {0x0403, 0x6001, QStringLiteral("A50285BI")}});
        }
        return list;
    });
    QVERIFY(f.startUp());
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(f), QString("Connected"), 3000);

    f.meter.unplug();
    listed({});
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(f), QString("Port lost: waiting for ttyKR420"),
                              kStatusLatencyMs);
    QVERIFY(f.meter.replugAs("ttyKR420-1"));
    listed(f.meter.devicePath());
    QTRY_COMPARE_WITH_TIMEOUT(f.controls().port()->text(),
                              QString("COM3 (ttyKR420-1, was ttyKR420)"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(f), QString("Connected"), 3000);
    QVERIFY(!f.controls().choosePort()->isVisible());
}

void LinkHealthWindowTest::choosePortCarriesOnWithoutARestart() {
    MeterFixture f;
    QVERIFY(f.startUp());
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(f), QString("Connected"), 3000);
    const QString oldPath = f.meter.devicePath();
    QSignalSpy startups(f.main.get(), &shell::Form_main::startupFinished);
    QSignalSpy quit(f.main.get(), &shell::Form_main::quitRequested);

    // Back under another name, without an identity to follow it by: the user picks it.
    f.meter.unplug();
    QTRY_VERIFY_WITH_TIMEOUT(f.controls().choosePort()->isVisible(), 3000);
    QVERIFY(f.meter.replugAs("ttyKR420-b"));
    // Waits to see that the link does not follow the new name on its own.
    QTest::qWait(600);
    QCOMPARE(stateOf(f), QString("Port lost: waiting for ttyKR420"));
    f.services->ports = meterlink::PortCatalog::fromMap({{3, oldPath}, {4, f.meter.devicePath()}});

    auto* portWindow = f.main->portWindow();
    QSignalSpy probed(portWindow, &shell::Form_com_select::probeFinished);
    f.controls().choosePort()->click();
    QVERIFY(portWindow->isVisible());
    QVERIFY(probed.wait(10000));
    QCOMPARE(probed.last().first().toInt(), 4);
    PortControls{portWindow}.ok()->click();
    QTRY_VERIFY_WITH_TIMEOUT(portWindow->isHidden(), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(f), QString("Connected"), 3000);
    QCOMPARE(f.controls().port()->text(), QString("COM4 (ttyKR420-b)"));
    QCOMPARE(startups.count(), 0);

    // Closing the port window without a choice changes nothing and ends nothing.
    f.meter.unplug();
    QTRY_VERIFY_WITH_TIMEOUT(f.controls().choosePort()->isVisible(), 3000);
    f.controls().choosePort()->click();
    QVERIFY(probed.wait(10000));
    portWindow->close();
    QVERIFY(f.meter.replug());
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(f), QString("Connected"), 3000);
    QCOMPARE(quit.count(), 0);
    QVERIFY(f.main->isVisible());
}

// The port comes back with another meter behind it: nothing but the check of the meter reaches
// it until the user takes it, and then every open window hears of it.
void LinkHealthWindowTest::anotherMeterStopsTheReadingsUntilTheUserChooses() {
    MeterFixture f;
    QVERIFY(f.startUp());
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(f), QString("Connected"), 3000);
    auto* config = f.openConfig();
    QVERIFY(config != nullptr);
    f.meter.unplug();
    QTRY_VERIFY_WITH_TIMEOUT(stateOf(f).startsWith("Port lost"), 3000);
    f.meter.setValue(34, "KR-000777");
    f.meter.clearLog();
    QVERIFY(f.meter.replug());
    QTRY_COMPARE_WITH_TIMEOUT(
        stateOf(f), QString("Another meter is connected (serial KR-000777); readings stopped"),
        5000);
    QVERIFY(f.controls().useMeter()->isVisible());
    QVERIFY(f.controls().choosePort()->isVisible());
    // Its longest line, both buttons and the counters' room beside it, stays whole.
    QCOMPARE(clippedTexts(f.controls().statusLine()).join(u'|'), QString());
    // The configuration window's refresh keeps asking; the wait sees that nothing goes out.
    QTest::qWait(1600);
    QCOMPARE(f.meter.requests(), QStringList({"R 034", "R 023"}));
    QVERIFY(f.meter.requests().filter(QRegularExpression("^S ")).isEmpty());

    QSignalSpy taken(f.main.get(), &shell::Form_main::meterTaken);
    f.prompt.clear();
    f.controls().useMeter()->click();
    QVERIFY(taken.wait(5000));
    QCOMPARE(taken.first().first().toString(), QString("KR-000777"));
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(f), QString("Connected"), 3000);
    QVERIFY(!f.controls().useMeter()->isVisible());
    // The identity reads of the start, again; the configuration window is told.
    const QStringList asked = f.meter.requests();
    QVERIFY2(asked.contains("R 124") && asked.contains("R 23"), qPrintable(asked.join(',')));
    bool told = false;
    for (const app::PromptRequest& r : f.prompt.asked()) {
        told = told || (r.owner == config && r.text.contains("serial KR-000777"));
    }
    QVERIFY(told);
    // The meter taken is the one a later reopen must lead to.
    f.meter.unplug();
    QTRY_VERIFY_WITH_TIMEOUT(stateOf(f).startsWith("Port lost"), 3000);
    QVERIFY(f.meter.replug());
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(f), QString("Connected"), 5000);
}

// An outage that begins with a box of the main window, held open (nobody answers it): the box
// is not shown again, the readings go stale at once and go on without waiting for it, and the
// status line's ways out stay usable.
void LinkHealthWindowTest::outageBoxIsShownOnceAndBlocksNothing() {
    MeterFixture f{OnScreen{}};
    QVERIFY(f.startUp());
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(f), QString("Connected"), 3000);
    const auto boxes = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            n += qobject_cast<QMessageBox*>(w) != nullptr && w->isVisible() ? 1 : 0;
        }
        return n;
    };
    auto* flow = f.controls().flow();
    f.meter.unplug();
    QTRY_VERIFY_WITH_TIMEOUT(openBox<QMessageBox>() != nullptr, 5000);
    auto* box = openBox<QMessageBox>();
    QCOMPARE(box->text(), QString("Error in updating unit string"));
    QVERIFY(ui::StaleMarks::isStale(flow));
    QSignalSpy refreshed(f.main.get(), &shell::Form_main::refreshFinished);
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() >= 3, 5000);
    QCOMPARE(boxes(), 1);

    // The trace by its key with the box in front, and "Choose Port…" by the mouse.
    QVERIFY(QTest::qWaitForWindowActive(box));
    QTest::keyClick(box, Qt::Key_T, Qt::ControlModifier);
    QVERIFY(f.main->traceWindow() != nullptr && f.main->traceWindow()->isVisible());
    f.main->traceWindow()->close();
    auto* choose = f.controls().choosePort();
    QTRY_VERIFY_WITH_TIMEOUT(choose->isVisible(), 3000);
    QSignalSpy probed(f.main->portWindow(), &shell::Form_com_select::probeFinished);
    QTest::mouseClick(choose, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.main->portWindow()->isVisible(), 3000);
    // The search finds nothing while the cable is out, and says so over the port window, with
    // what it tried below.
    const auto notFound = [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* other = qobject_cast<QMessageBox*>(w);
            if (other != nullptr && other->isVisible() &&
                other->text().startsWith(QLatin1String("KR420 USB Port was not found\n"))) {
                return other;
            }
        }
        return static_cast<QMessageBox*>(nullptr);
    };
    QTRY_VERIFY_WITH_TIMEOUT(notFound() != nullptr, 10000);
    notFound()->button(QMessageBox::Ok)->click();
    QTRY_COMPARE_WITH_TIMEOUT(probed.count(), 1, 10000);
    f.main->portWindow()->close();

    // The meter is back: the readings go on, the box still stands until it is answered late.
    QVERIFY(f.meter.replug());
    QTRY_VERIFY_WITH_TIMEOUT(!ui::StaleMarks::isStale(flow), 5000);
    QCOMPARE(boxes(), 1);
    box->button(QMessageBox::Ok)->click();
    QTRY_COMPARE_WITH_TIMEOUT(boxes(), 0, 2000);
    // A new outage has a box of its own.
    f.meter.unplug();
    QTRY_COMPARE_WITH_TIMEOUT(boxes(), 1, 5000);
    refreshed.clear();
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() >= 3, 5000);
    QCOMPARE(boxes(), 1);
    QVERIFY(f.meter.replug());
}

void LinkHealthWindowTest::staleReadingsAreMarkedAndUnmarked() {
    // The tooltip carries the box's text as shown, here with a decimal comma.
    struct Locale {
        Locale() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
        ~Locale() { QLocale::setDefault(previous); }
        QLocale previous;
    } german;
    MeterFixture f;
    f.meter.setValue(0, "123.456");
    QVERIFY(f.startUp());
    QSignalSpy refreshed(f.main.get(), &shell::Form_main::refreshFinished);
    QVERIFY(refreshed.wait(3000));
    auto* flow = f.controls().flow();
    const QColor normal = flow->palette().color(QPalette::Text);
    QCOMPARE(flow->text(), QString("123,46 SCFM"));
    QVERIFY(!ui::StaleMarks::isStale(flow));
    QVERIFY(flow->toolTip().isEmpty());

    const QTime goodAt = QTime::currentTime();
    f.meter.injectFault(Fault::NoReply, -1);
    // Drawn stale as soon as the link is down, then with the failed refresh's own text.
    QTRY_VERIFY_WITH_TIMEOUT(ui::StaleMarks::isStale(flow), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(flow->text(), QString("----"), 10000); // not read, never a 0
    // Why, then the last good value and when it was read.
    const QStringList tip = flow->toolTip().split(u'\n');
    QCOMPARE(tip.size(), 2);
    QCOMPARE(tip.at(0), QString("Not read: the meter did not answer"));
    QVERIFY(tip.at(1).startsWith("Last good value 123,46 SCFM at "));
    QVERIFY2(qAbs(goodAt.secsTo(QTime::fromString(tip.at(1).mid(31), "hh:mm:ss"))) < 10,
             qPrintable(flow->toolTip()));
    QVERIFY(flow->palette().color(QPalette::Text) != normal);
    for (const char* box : {"TxtTemperature", "txtTotal", "txtElapsedTime"}) {
        QVERIFY2(ui::StaleMarks::isStale(f.child<QLineEdit>(box)), box);
    }
    QCOMPARE(f.controls().elapsed()->text(), QString("----"));

    f.meter.clearFaults();
    QTRY_VERIFY_WITH_TIMEOUT(!ui::StaleMarks::isStale(flow), 10000);
    QCOMPARE(flow->text(), QString("123,46 SCFM"));
    QVERIFY(flow->toolTip().isEmpty());
    QCOMPARE(flow->palette().color(QPalette::Text), normal);
}

void LinkHealthWindowTest::configurationProcessValuesAreMarkedToo() {
    MeterFixture f;
    QVERIFY(f.startUp());
    auto* config = f.openConfig();
    QVERIFY(config != nullptr);
    auto* flow = ConfigureControls{config}.flowEngineering();
    QTRY_VERIFY_WITH_TIMEOUT(flow->text().endsWith(" SCFM"), 5000);
    QVERIFY(!ui::StaleMarks::isStale(flow));
    const QString good = flow->text();

    f.meter.injectFault(Fault::NoReply, -1);
    QTRY_COMPARE_WITH_TIMEOUT(flow->text(), QString("no response"), 15000);
    QVERIFY(ui::StaleMarks::isStale(flow));
    QVERIFY(flow->toolTip().contains("\nLast good value " + good + " at "));
    QVERIFY(ui::StaleMarks::isStale(ConfigureControls{config}.elapsed()));

    f.meter.clearFaults();
    QTRY_VERIFY_WITH_TIMEOUT(!ui::StaleMarks::isStale(flow), 15000);
    QVERIFY(flow->toolTip().isEmpty());
}

void LinkHealthWindowTest::traceWindowShowsTheExchangesMasked() {
    MeterFixture f;
    QVERIFY(f.startUp());
    f.main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.main.get()));
    QTest::keyClick(f.main.get(), Qt::Key_T, Qt::ControlModifier);
    shell::Form_trace* trace = f.main->traceWindow();
    QVERIFY(trace != nullptr);
    QVERIFY(trace->isVisible());
    app::TraceModel& model = trace->model();
    const TraceControls traceControls{trace};
    QCOMPARE(traceControls.rows()->model(), &model);
    // The start-up's exchanges are there already: the ring records from the start.
    QVERIFY(modelTexts(model).join('\n').contains("\tR 124\tR 124 "));

    // The password of a login, and the meter's own one, never show.
    QString reply;
    std::thread([&] {
        (void)f.link.SendSetting("S 024 5093\r", reply);
        (void)f.link.SendCommand("R 042\r", reply);
    }).join();
    QTRY_VERIFY_WITH_TIMEOUT(modelTexts(model).join('\n').contains("R 042\tR 42 ****"), 2000);
    QVERIFY(modelTexts(model).join('\n').contains("S 024 ****\tS 24 ****\t1\t"));
    QVERIFY(!modelTexts(model).join('\n').contains("5093"));
    QVERIFY(!modelTexts(model).join('\n').contains("1234"));

    // Pause holds the rows while the live readings go on; Resume catches up.
    traceControls.pause()->click();
    const int held = model.rowCount();
    // Waits to see that no row comes in while paused.
    QTest::qWait(1200);
    QCOMPARE(model.rowCount(), held);
    traceControls.pause()->click();
    QVERIFY(model.rowCount() > held);

    // Save as Text writes what is shown, masked as shown.
    QTemporaryDir dir;
    const QString path = dir.filePath("trace.txt");
    f.prompt.push({true, path});
    QSignalSpy saved(trace, &shell::Form_trace::saveFinished);
    traceControls.save()->click();
    QVERIFY(saved.wait(5000));
    QCOMPARE(saved.first().first().toBool(), true);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.startsWith(meterlink::traceHeaderLine() + "\n"));
    QVERIFY(text.contains("\tS 024 ****\tS 24 ****\t"));
    QVERIFY(!text.contains("5093"));

    // Clear empties the window; new exchanges come in again.
    traceControls.clear()->click();
    QCOMPARE(model.rowCount(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(model.rowCount() > 0, 3000);
    QVERIFY(!modelTexts(model).join('\n').contains("S 024"));

    // The "Trace" entry brings the open window forward rather than a second one.
    f.controls().trace()->click();
    QCOMPARE(f.main->traceWindow(), trace);
}

// However long the run, the window holds what the ring holds: the newest rows, oldest first.
void LinkHealthWindowTest::traceModelKeepsTheLastRowsOnly() {
    app::LinkMonitor monitor;
    app::TraceModel model(monitor);
    const auto feed = [&monitor](int from, int to) {
        for (int i = from; i < to; ++i) {
            meterlink::LinkEvent e;
            e.request = QString::number(i);
            monitor.linkEvent(e);
        }
    };
    feed(0, 9990);
    model.pull();
    QCOMPARE(model.rowCount(), 9990);
    feed(9990, 10050);
    model.pull();
    QCOMPARE(model.rowCount(), 10000);
    QCOMPARE(model.event(0).request, QString("50"));
    QCOMPARE(model.event(9999).request, QString("10049"));
    // More than the ring holds between two batches: the rows left behind are gone from both.
    feed(10050, 30000);
    model.pull();
    QCOMPARE(model.rowCount(), 10000);
    QCOMPARE(model.event(0).request, QString("20000"));
    QCOMPARE(model.event(9999).request, QString("29999"));
}

// An answered exchange that changes nothing but the counters does not wake the windows' thread:
// it is shown when that thread next wakes, or by the monitor's own sweep. Anything that changes
// what the status line says wakes it at once.
void LinkHealthWindowTest::answersAreShownWithoutWakingTheWindows() {
    app::LinkMonitor monitor;
    struct Wakes : QObject {
        bool eventFilter(QObject*, QEvent* event) override {
            count += event->type() == QEvent::MetaCall ? 1 : 0;
            return false;
        }
        int count = 0;
    } wakes;
    monitor.installEventFilter(&wakes);
    QSignalSpy changed(&monitor, &app::LinkMonitor::changed);
    // As the link reports: from its own thread.
    const auto report = [&monitor](meterlink::LinkEvent::Result result, int afterMs = 0) {
        return std::thread([&monitor, result, afterMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
            meterlink::LinkEvent e;
            e.result = result;
            monitor.linkEvent(e);
        });
    };
    using R = meterlink::LinkEvent::Result;

    report(R::Ok).join(); // the first answer: "Connected"
    QVERIFY(changed.wait(1000));
    QCOMPARE(wakes.count, 1);

    // More answers while the thread sleeps: no wake-up; the sweep shows them.
    QTest::qWait(200);
    changed.clear();
    report(R::Ok).join();
    QVERIFY(changed.wait(3000)); // the sweep runs from here
    wakes.count = 0;
    changed.clear();
    std::thread quiet = report(R::Ok, 100);
    QVERIFY(changed.wait(3000));
    quiet.join();
    QCOMPARE(wakes.count, 0);
    QCOMPARE(monitor.health().exchanges, 3);

    // A failure changes the state line: it wakes the thread.
    QTest::qWait(200);
    changed.clear();
    std::thread failed = report(R::Timeout, 100);
    QVERIFY(changed.wait(3000));
    failed.join();
    QCOMPARE(wakes.count, 1);
    QCOMPARE(meterlink::stateText(monitor.health()).left(16), QString("No answer since "));
}

void LinkHealthWindowTest::commandLineTraceFile() {
    virtualmeter::VirtualMeter meter;
    QVERIFY(meter.start());
    QTemporaryDir dir;
    const QString path = dir.filePath("support/trace.txt");
    const auto run = [&](const QString& tracePath) {
        const shell::CommandLine options =
            shell::parseCommandLine({"kr420-view", "--port", meter.devicePath(), "--trace",
                                     tracePath, "--read", "0", "24"});
        QString output;
        QString errors;
        QTextStream out(&output);
        QTextStream err(&errors);
        const int rc = shell::runBatch(options, meter.devicePath(), out, err);
        return std::make_pair(rc, errors);
    };
    // A trace that cannot be written is an error, not a silent gap.
    const auto [failed, why] = run(path);
    QCOMPARE(failed, 2);
    QVERIFY2(why.startsWith("kr420-view: cannot write the trace " + path), qPrintable(why));

    QVERIFY(QDir(dir.path()).mkdir("support"));
    QCOMPARE(run(path).first, 0);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0), meterlink::traceHeaderLine());
    QVERIFY(lines.at(1).endsWith("\tport opened: " + meter.devicePath()));
    QVERIFY(lines.at(2).contains("\tR 000\tR 0 "));
    QVERIFY(lines.at(3).contains("\tR 024\tR 24 ****\t"));
}

// A --trace file whose folder is removed while the program runs: the rows that follow would be
// lost without a word; the status line says the trace stopped, and why.
void LinkHealthWindowTest::traceFileThatStopsIsShown() {
    MeterFixture f;
    QVERIFY(f.startUp());
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("support"));
    const QString path = dir.filePath("support/trace.txt");
    meterlink::TraceFile file;
    QVERIFY(file.open(path));
    file.setErrorHandler([&f](const QString& why) { f.monitor.traceStopped(why); });
    f.link.attach(file);
    auto* label = f.controls().traceState();
    // Waits to see that the status line says nothing while the trace is written.
    QTest::qWait(700);
    QVERIFY(!label->isVisible());
    QVERIFY(QDir(dir.filePath("support")).removeRecursively());
    QTRY_VERIFY_WITH_TIMEOUT(label->isVisible(), 5000);
    QCOMPARE(label->text(), "Trace stopped: " + path + " was removed");
    QCOMPARE(file.error(), path + " was removed");
    f.link.detach(file);
    file.setErrorHandler({});
}

QTEST_MAIN(LinkHealthWindowTest)
#include "LinkHealthWindowTest.moc"
