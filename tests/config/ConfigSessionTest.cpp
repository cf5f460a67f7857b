// The configuration window's run without its window: the first fill, the ticks, the one editor
// at a time, the refresh that follows a value not read, and the close.

#include "../shell/MeterFixture.h"

#include "config/ConfigSession.h"
#include "link/Protocol.h"
#include "tables/NumberFormat.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

class ConfigSessionTest : public QObject {
    Q_OBJECT
private slots:
    void editorsRunOneAtATime();
    void tickWhileAnEditorWritesLeavesTheScreenAlone();
    void valueNotReadIsReadAgainAtTheNextAnsweredTick();
    void unitChangeShowsInTheRefreshThatEndsTheEditor();
    void unitChoiceShowsTheMetersUnitThenItsRefresh_data();
    void unitChoiceShowsTheMetersUnitThenItsRefresh();
    void closeWaitsForTheRunningTick();
};

namespace {

// A started program whose live loop stands aside, and a session filled for the first time.
struct Session {
    explicit Session(const std::function<void(virtualmeter::VirtualMeter&)>& setUp = {}) {
        if (setUp) {
            setUp(f.meter);
        }
    }
    // A test that stops before it lets a held editor go: the program's end waits for every
    // conversation, the held one included.
    ~Session() { release(); }

    bool open() {
        if (!f.startUp()) {
            return false;
        }
        f.state.ConfigActive = true; // as under the configuration window: no live reads
        QSignalSpy loaded(&session, &config::ConfigSession::loadRead);
        session.load();
        if (!loaded.wait(10000)) {
            return false;
        }
        QSignalSpy filled(&session, &config::ConfigSession::firstFilled);
        session.activate(12);
        if (!filled.wait(20000)) {
            return false;
        }
        first = filled.first().first().value<config::FirstFill>();
        session.activated();
        return true;
    }

    // An editor whose work goes on until release(), as one whose box is held open does.
    bool holdEditor() {
        return session.edit(
            [this] {
                while (!released.load()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                return true;
            },
            [this](bool) { ++editorsDone; });
    }
    void release() { released = true; }

    // Before the fixture, which waits for the held editor's conversation as it goes.
    std::atomic<bool> released = false;
    MeterFixture f;
    QObject context;
    config::ConfigSession session{*f.services, &context};
    config::FirstFill first;
    int editorsDone = 0;
};

} // namespace

void ConfigSessionTest::editorsRunOneAtATime() {
    Session s;
    QVERIFY(s.open());
    QVERIFY(s.first.screen.complete());
    QVERIFY(s.holdEditor());
    QVERIFY(s.session.editing());
    // A second editor, and a refresh that would stand for one, are refused while it runs.
    QVERIFY(!s.holdEditor());
    QVERIFY(!s.session.refreshAsEdit({}));
    s.release();
    QTRY_COMPARE_WITH_TIMEOUT(s.editorsDone, 1, 5000);
    QVERIFY(!s.session.editing());

    // The refresh as an editor: the editor is on until the screen is delivered, and down when
    // `done` runs, so that `done` may start the next one.
    QSignalSpy screens(&s.session, &config::ConfigSession::screenRead);
    bool editingAtTheEnd = true;
    QVERIFY(s.session.refreshAsEdit([&] { editingAtTheEnd = s.session.editing(); }));
    QVERIFY(s.session.editing());
    QVERIFY(!s.holdEditor());
    QVERIFY(screens.wait(20000));
    QTRY_VERIFY(!s.session.editing());
    QVERIFY(!editingAtTheEnd);
    // Plain refreshes are not editors: two may be asked for at once, and both are read.
    s.session.refresh();
    s.session.refresh();
    QTRY_COMPARE_WITH_TIMEOUT(screens.size(), 3, 30000);
}

void ConfigSessionTest::tickWhileAnEditorWritesLeavesTheScreenAlone() {
    // The first fill lacks the high flow limit: a tick the meter answers would read the screen
    // again, but not while an editor is on (its own refresh follows).
    Session s([](virtualmeter::VirtualMeter& m) { m.setUnanswered(102, true); });
    QVERIFY(s.open());
    QVERIFY(!s.first.screen.complete());
    QVERIFY(!s.first.screen.hiFlowLimit.good);
    s.f.meter.setUnanswered(102, false);
    QSignalSpy screens(&s.session, &config::ConfigSession::screenRead);
    QSignalSpy ticks(&s.session, &config::ConfigSession::ticked);
    QVERIFY(s.holdEditor());
    QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 2, 10000);
    QCOMPARE(screens.size(), 0);
    // The editor ends: the next answered tick reads the screen.
    s.release();
    QVERIFY(screens.wait(20000));
    QVERIFY(screens.last().first().value<config::CfgScreen>().complete());
}

void ConfigSessionTest::valueNotReadIsReadAgainAtTheNextAnsweredTick() {
    Session s([](virtualmeter::VirtualMeter& m) { m.setValue(31, "1"); });
    QVERIFY(s.open());
    QCOMPARE(s.session.dataSelect(), 1LL); // the 4-20 mA output carries the temperature
    QSignalSpy screens(&s.session, &config::ConfigSession::screenRead);
    QSignalSpy ticks(&s.session, &config::ConfigSession::ticked);
    // The meter stops answering the cutoff, the output data and the flow: the refresh says so
    // rather than show 0 or the first entry.
    for (const int parameter : {29, 31, 0}) {
        s.f.meter.setUnanswered(parameter, true);
    }
    s.session.refresh();
    QVERIFY(screens.wait(30000));
    const auto unread = screens.first().first().value<config::CfgScreen>();
    QVERIFY(!unread.complete());
    QVERIFY(!unread.cutoff.good);
    QCOMPARE(unread.cutoff.text, QString("----"));
    QVERIFY(!unread.dataSelect.index.has_value());
    QCOMPARE(s.session.dataSelect(), 1LL); // what the window shows stays
    // Ticks whose flow is not read do not read the screen again.
    ticks.clear();
    QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 2, 20000);
    QVERIFY(!ticks.last().first().value<config::ConfigTick>().process.flow.good);
    QCOMPARE(screens.size(), 1);
    // The meter answers again: the next tick it answers reads the screen, unasked.
    for (const int parameter : {29, 31, 0}) {
        s.f.meter.setUnanswered(parameter, false);
    }
    QTRY_VERIFY_WITH_TIMEOUT(screens.size() >= 2, 30000);
    QVERIFY(screens.at(1).first().value<config::CfgScreen>().complete());
}

void ConfigSessionTest::unitChangeShowsInTheRefreshThatEndsTheEditor() {
    Session s;
    QVERIFY(s.open());
    QCOMPARE(s.first.screen.units.FlowUnit, QString("SCFM"));
    QSignalSpy screens(&s.session, &config::ConfigSession::screenRead);
    auto& params = s.f.params;
    bool done = false;
    QVERIFY(s.session.edit(
        [&params] {
            QString reply;
            const bool written = params.serialLink().SendSetting(
                meterlink::plainSetRequest(meterlink::Parameter::FlowUnit, 1), reply);
            params.RefreshUnitNames();
            return written;
        },
        [&](bool written) {
            QVERIFY(written);
            s.session.refreshInEdit([&] { done = true; });
        }));
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    QCOMPARE(screens.size(), 1);
    const auto screen = screens.first().first().value<config::CfgScreen>();
    QCOMPARE(screen.units.FlowUnit, QString("SCFH"));
    QVERIFY2(screen.cutoff.text.endsWith(" SCFH"), qPrintable(screen.cutoff.text));
    QVERIFY(!s.session.editing());
}

void ConfigSessionTest::unitChoiceShowsTheMetersUnitThenItsRefresh_data() {
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QString>("unit");
    QTest::newRow("taken") << true << "SCFH";
    QTest::newRow("write unanswered") << false << "SCFM";
}

void ConfigSessionTest::unitChoiceShowsTheMetersUnitThenItsRefresh() {
    QFETCH(bool, answered);
    QFETCH(QString, unit);
    Session s([answered](virtualmeter::VirtualMeter& m) { m.setWriteUnanswered(22, !answered); });
    QVERIFY(s.open());
    // The list shows the unit the meter reports first, the full refresh follows, and the end
    // comes once it is shown.
    QStringList events;
    connect(&s.session, &config::ConfigSession::screenRead, &s.context,
            [&](const config::CfgScreen& screen) { events << "screen " + screen.units.FlowUnit; });
    std::optional<bool> written;
    s.session.writeUnit(
        meterlink::plainSetRequest(meterlink::Parameter::FlowUnit, 1),
        [&](const tables::CurrentUnits& units, bool writeAnswered) {
            events << QString("shown %1 %2").arg(units.FlowUnit).arg(writeAnswered);
        },
        [&](bool writeAnswered) {
            events << "done";
            written = writeAnswered;
        });
    QTRY_VERIFY_WITH_TIMEOUT(written.has_value(), 20000);
    QCOMPARE(*written, answered);
    QCOMPARE(events, QStringList({QString("shown %1 %2").arg(unit).arg(answered), "screen " + unit,
                                  "done"}));
}

void ConfigSessionTest::closeWaitsForTheRunningTick() {
    Session s;
    QVERIFY(s.open());
    // A silent meter makes a tick take seconds.
    s.f.meter.injectFault(virtualmeter::Fault::NoReply, -1);
    QTRY_VERIFY_WITH_TIMEOUT(s.session.tickRunning(), 5000);
    QSignalSpy ready(&s.session, &config::ConfigSession::readyToUnload);
    bool tickOverWhenReady = false;
    connect(&s.session, &config::ConfigSession::readyToUnload, &s.context,
            [&] { tickOverWhenReady = !s.session.tickRunning(); });
    QVERIFY(s.session.beginClose());
    QVERIFY(!s.session.beginClose()); // a second close waits with the first
    QVERIFY(s.session.closing());
    QVERIFY(ready.isEmpty());
    s.f.meter.clearFaults();
    QVERIFY(ready.wait(20000));
    QCOMPARE(ready.size(), 1);
    QVERIFY(tickOverWhenReady);
    s.session.stop();
    QVERIFY(!s.session.closing());
    QVERIFY(s.session.firstActivation());
}

QTEST_MAIN(ConfigSessionTest)
#include "ConfigSessionTest.moc"
