// The live loop without its window, against the software meter: what goes on the wire on each
// tick, the chart samples merged into the refresh's batch or read alone, a refresh still running
// when the next falls due, and the configuration window open.

#include "MeterFixture.h"

#include "shell/LiveLoop.h"

#include <QSignalSpy>

#include <future>

Q_DECLARE_METATYPE(shell::ChartSample)
Q_DECLARE_METATYPE(app::LiveReadings)

using namespace std::chrono_literals;
using shell::LiveSchedule;

namespace {

const QStringList kRefresh{"R 022", "R 038", "R 036", "R 000", "R 012", "R 020", "R 021", "R 106"};

// The loop with the trends a test sets up, working for a context of its own.
struct Loop {
    explicit Loop(MeterFixture& f) : f(f) {
        f.state.MeterConnected = true;
        f.meter.clearLog();
    }
    ~Loop() {
        loop.stop();
        f.conversations.waitForDone(10000);
    }
    // A trend in `slot` taking a sample of `dataType` every `seconds`, the first one `seconds`
    // after `now`.
    void addTrend(std::size_t slot, int dataType, double seconds,
                  LiveSchedule::Clock::time_point now, bool shown = true) {
        dues.at(slot).start(now, seconds);
        trends.at(slot) = {&dues.at(slot), &sampling.at(slot), dataType, shown};
    }
    MeterFixture& f;
    std::array<charts::DueTime, shell::kLiveTrends> dues{};
    std::array<bool, shell::kLiveTrends> sampling{};
    shell::LiveTrends trends{};
    QObject context;
    shell::LiveLoop loop{*f.services, &context, [this] { return trends; }};
    QSignalSpy refreshed{&loop, &shell::LiveLoop::refreshed};
    QSignalSpy sampled{&loop, &shell::LiveLoop::sampled};
    QSignalSpy blanked{&loop, &shell::LiveLoop::blanked};
    QStringList order; // "sample N" and "refresh" as they were delivered
};

shell::ChartSample sampleAt(const QSignalSpy& spy, int i) {
    return spy.at(i).at(0).value<shell::ChartSample>();
}

} // namespace

class LiveLoopTest : public QObject {
    Q_OBJECT
private slots:
    void chartReadsDueWithARefreshFollowItInItsBatch();
    void chartDueWithoutARefreshIsReadAlone();
    void refreshStillRunningWhenTheNextIsDue();
    void chartWindowGoneWhileItsReadIsOnItsWayGetsNoSample();
    void configurationWindowOpenSkipsReadsAndSamples();
};

void LiveLoopTest::chartReadsDueWithARefreshFollowItInItsBatch() {
    MeterFixture f;
    QVERIFY(f.started);
    QVERIFY(f.link.openPort(f.meter.devicePath()));
    f.meter.setValue(0, "12.5");
    f.meter.setValue(12, "21.5");
    Loop l(f);
    const auto now = LiveSchedule::Clock::now();
    // Both main charts fall due with the first refresh; chart window 0 too, but it is not shown:
    // its schedule moves on without a read. Chart window 1 is not made.
    l.addTrend(0, 0, 0.5, now);
    l.addTrend(1, 2, 0.5, now);
    l.addTrend(2, 1, 0.5, now, false);
    QObject::connect(&l.loop, &shell::LiveLoop::sampled, &l.context,
                     [&](const shell::ChartSample& s) {
                         l.order << QStringLiteral("sample %1").arg(s.trend);
                         // Its flag is down by the time it is delivered.
                         QVERIFY(!l.sampling.at(s.trend));
                     });
    QObject::connect(&l.loop, &shell::LiveLoop::refreshed, &l.context,
                     [&] { l.order << QStringLiteral("refresh"); });
    l.loop.begin(now);
    QVERIFY(l.refreshed.wait(5000));
    l.loop.stop();
    QVERIFY(f.settle());
    // The refresh's own reads, then the samples in the trends' order (read as the charts always
    // read, without leading zeros), as one batch.
    QCOMPARE(f.meter.requests(), kRefresh + QStringList({"R 0", "R 12"}));
    QCOMPARE(l.order, QStringList({"sample 0", "sample 1", "refresh"}));
    QCOMPARE(sampleAt(l.sampled, 0).value, 12.5);
    QCOMPARE(sampleAt(l.sampled, 1).value, 21.5);
    QCOMPARE(sampleAt(l.sampled, 1).dataType, 2);
    QVERIFY(sampleAt(l.sampled, 0).at > now + 500ms);
    // The hidden window's schedule moved on with the others.
    QCOMPARE(l.dues.at(2).next(), l.dues.at(0).next());
    QVERIFY(l.dues.at(0).next() > now + 500ms);
    QCOMPARE(l.refreshed.at(0).at(0).value<app::LiveReadings>().flow.text.left(2), QString("12"));
}

void LiveLoopTest::chartDueWithoutARefreshIsReadAlone() {
    MeterFixture f;
    QVERIFY(f.started);
    QVERIFY(f.link.openPort(f.meter.devicePath()));
    f.meter.setValue(20, "345.5");
    Loop l(f);
    const auto now = LiveSchedule::Clock::now();
    // Due on the third tick, well before the first refresh on the sixth.
    l.addTrend(3, 1, 0.25, now);
    l.loop.begin(now);
    QVERIFY(l.sampled.wait(5000));
    QCOMPARE(sampleAt(l.sampled, 0).trend, std::size_t{3});
    QCOMPARE(sampleAt(l.sampled, 0).value, 345.5);
    QCOMPARE(f.meter.requests().value(0), QString("R 20"));
    // The refresh comes in its own time, its reads in one piece.
    QVERIFY(l.refreshed.wait(5000));
    l.loop.stop();
    QVERIFY(f.settle());
    QCOMPARE(f.meter.requests().mid(1, 8), kRefresh);
}

void LiveLoopTest::refreshStillRunningWhenTheNextIsDue() {
    MeterFixture f;
    QVERIFY(f.started);
    QVERIFY(f.link.openPort(f.meter.devicePath()));
    Loop l(f);
    const auto now = LiveSchedule::Clock::now();
    l.addTrend(0, 0, 0.5, now);
    // The wire is taken from a thread of the test's own: the first refresh, with the chart's
    // read in its batch, waits behind it.
    auto taking = std::async(std::launch::async, [&f] { return f.link.hold(); });
    QTRY_VERIFY_WITH_TIMEOUT(taking.wait_for(0s) == std::future_status::ready, 5000);
    std::unique_ptr<meterlink::LinkHold> wire = taking.get();
    l.loop.begin(now);
    QTRY_VERIFY_WITH_TIMEOUT(l.loop.refreshRunning(), 5000);
    QVERIFY(l.sampling.at(0));
    // Two more refreshes and samples fall due meanwhile: none starts, the schedules move on.
    QTRY_VERIFY_WITH_TIMEOUT(l.loop.schedule().next() > now + 1500ms, 5000);
    QVERIFY(l.dues.at(0).next() > now + 1000ms);
    QVERIFY(l.loop.refreshRunning());
    l.loop.stop();
    wire.reset();
    QVERIFY(l.refreshed.wait(5000));
    QVERIFY(f.settle());
    QCOMPARE(l.refreshed.count(), 1);
    QCOMPARE(l.sampled.count(), 1);
    QVERIFY(!l.loop.refreshRunning());
    QVERIFY(!l.sampling.at(0));
    QCOMPARE(f.meter.requests(), kRefresh + QStringList{"R 0"});
}

void LiveLoopTest::chartWindowGoneWhileItsReadIsOnItsWayGetsNoSample() {
    MeterFixture f;
    QVERIFY(f.started);
    QVERIFY(f.link.openPort(f.meter.devicePath()));
    auto closed = std::make_unique<QObject>();
    auto remade = std::make_unique<QObject>();
    charts::DueTime remadeDue;
    bool remadeSampling = false;
    Loop l(f);
    const auto now = LiveSchedule::Clock::now();
    l.addTrend(0, 0, 0.5, now);
    l.addTrend(2, 0, 0.5, now);
    l.addTrend(3, 0, 0.5, now);
    l.trends.at(2).window = closed.get();
    l.trends.at(3).window = remade.get();
    // The wire is held, so the refresh with the three reads in its batch stays on its way.
    auto taking = std::async(std::launch::async, [&f] { return f.link.hold(); });
    QTRY_VERIFY_WITH_TIMEOUT(taking.wait_for(0s) == std::future_status::ready, 5000);
    std::unique_ptr<meterlink::LinkHold> wire = taking.get();
    l.loop.begin(now);
    QTRY_VERIFY_WITH_TIMEOUT(l.loop.refreshRunning(), 5000);
    l.loop.stop();
    QVERIFY(l.sampling.at(0) && l.sampling.at(2) && l.sampling.at(3));
    // Chart window 0 closes; chart window 1 closes and is made again, with a read of its own
    // on its way.
    closed.reset();
    l.trends.at(2) = {};
    remade = std::make_unique<QObject>();
    remadeDue.start(now, 0.5);
    remadeSampling = true;
    l.trends.at(3) = {&remadeDue, &remadeSampling, 0, true, remade.get()};
    wire.reset();
    QVERIFY(l.refreshed.wait(5000));
    QVERIFY(f.settle());
    QCOMPARE(l.sampled.count(), 1);
    QCOMPARE(sampleAt(l.sampled, 0).trend, std::size_t{0});
    QVERIFY(!l.sampling.at(0));
    QVERIFY(remadeSampling);
}

void LiveLoopTest::configurationWindowOpenSkipsReadsAndSamples() {
    MeterFixture f;
    QVERIFY(f.started);
    QVERIFY(f.link.openPort(f.meter.devicePath()));
    Loop l(f);
    f.state.ConfigActive = true;
    const auto now = LiveSchedule::Clock::now();
    l.addTrend(0, 0, 0.5, now);
    l.loop.begin(now);
    // Each refresh that falls due blanks the readings; nothing is read, the charts' due times
    // still move on.
    QTRY_VERIFY_WITH_TIMEOUT(l.blanked.count() >= 2, 5000);
    QVERIFY(l.dues.at(0).next() > now + 1000ms);
    QVERIFY(f.settle());
    QVERIFY(f.meter.requests().isEmpty());
    QCOMPARE(l.sampled.count(), 0);
    f.state.ConfigActive = false;
    QVERIFY(l.refreshed.wait(5000));
    QTRY_VERIFY_WITH_TIMEOUT(l.sampled.count() >= 1, 5000);
}

QTEST_MAIN(LiveLoopTest)
#include "LiveLoopTest.moc"
