// The output simulation window against the software meter: its load, Start with either value,
// Halt, a close that leaves the meter simulating, and the main window's warning meanwhile.

#include "../shell/MeterFixture.h"
#include "../ui/DefaultLocale.h"
#include "../ui/TextFits.h"
#include "SimulationControls.h"

#include "simulation/Form_simulation.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

#include <thread>

class SimulationTest : public QObject {
    Q_OBJECT
private slots:
    void loadLogsInAndReads();
    void haltWhenTheMeterAlreadySimulates();
    void startWithTemperatureOnly();
    void startWithFlowAndCloseLeavesItRunning();
    void typedValuesUnderADecimalComma();
};

namespace {

struct OpenSimulation {
    bool open() {
        if (!f.startUp()) {
            return false;
        }
        f.meter.clearLog();
        f.main->RunAction(shell::Form_main::Action::Simulation); // the live loop opens it
        window = f.main->simulationWindow();
        if (window == nullptr) {
            // Not yet opened by the live loop: wait for it, then for its load.
            if (!QTest::qWaitFor([this] { return f.main->simulationWindow() != nullptr; }, 3000)) {
                return false;
            }
            window = f.main->simulationWindow();
        }
        QSignalSpy loaded(window, &simulation::Form_simulation::loaded);
        return loaded.wait(5000);
    }
    [[nodiscard]] SimulationControls controls() const { return SimulationControls{window}; }
    QPushButton* button() const { return controls().startOrHalt(); }
    bool press() {
        QSignalSpy done(window, &simulation::Form_simulation::commandFinished);
        button()->click();
        return done.wait(5000);
    }
    // The simulation's own requests, without the main window's live reads.
    QStringList simulationRequests() const {
        static const QRegularExpression own("^(S 0?24 |[SR] 04[56]|R 058|[SR] 100|S 57 )");
        return f.meter.requests().filter(own);
    }
    // Writes on a thread of its own: the link's calls block.
    void send(const QString& request) {
        std::thread([this, request] {
            QString reply;
            (void)f.link.SendSetting(request, reply);
        }).join();
    }

    MeterFixture f;
    simulation::Form_simulation* window = nullptr;
};

} // namespace

void SimulationTest::loadLogsInAndReads() {
    OpenSimulation s;
    s.f.meter.setValue(45, "100.5");
    s.f.meter.setValue(46, "68");
    QVERIFY(s.open());
    QCOMPARE(s.window->windowTitle(), app::AppTitle() + " - Simulation");
    QCOMPARE(s.simulationRequests(),
             QStringList({"S 024 5093", "R 045", "R 058", "R 046", "R 100"}));
    QCOMPARE(s.controls().flow()->text(), QString("100.5"));
    QCOMPARE(s.controls().temperature()->text(), QString("68"));
    QCOMPARE(s.button()->text(), QString("Start Simulation"));
    QVERIFY(s.controls().flowOn()->isEnabled());
    QVERIFY(s.f.state.SimulationOpen);
    QTRY_VERIFY(s.f.main->liveTimerActive()); // the live readings go on
    QCOMPARE(clippedTexts(s.window), QStringList());
}

void SimulationTest::haltWhenTheMeterAlreadySimulates() {
    OpenSimulation s;
    QVERIFY(s.f.startUp());
    s.send("S 57 3\r");
    // The main window says so before anyone opens the simulation window.
    auto* banner = simulationWarning(s.f.main.get());
    QTRY_VERIFY_WITH_TIMEOUT(banner->isVisible(), 3000);
    QVERIFY(s.f.main->windowTitle().contains("SIMULATION"));
    QCOMPARE(clippedTexts(s.f.main.get()), QStringList());
    // The banner hides nothing of the window: none of the parts beside it, also when the window
    // has them in a scroll area (a screen it does not fit).
    for (const QWidget* w :
         banner->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w != banner && w->isVisible()) {
            QVERIFY2(!w->geometry().intersects(banner->geometry()), qPrintable(w->objectName()));
        }
    }

    s.f.meter.clearLog();
    s.f.main->RunAction(shell::Form_main::Action::Simulation);
    QTRY_VERIFY(s.f.main->simulationWindow() != nullptr);
    s.window = s.f.main->simulationWindow();
    QSignalSpy loaded(s.window, &simulation::Form_simulation::loaded);
    QVERIFY(loaded.wait(5000));
    QCOMPARE(s.button()->text(), QString("Halt Simulation"));
    QVERIFY(!s.controls().temperatureOn()->isEnabled());
    s.f.meter.clearLog();
    QVERIFY(s.press());
    QCOMPARE(s.simulationRequests(), QStringList({"S 57 4", "R 100"}));
    QCOMPARE(s.button()->text(), QString("Start Simulation"));
    QVERIFY(s.controls().temperatureOn()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!banner->isVisible(), 3000);
    QCOMPARE(s.f.main->windowTitle(), app::AppTitle());
}

void SimulationTest::startWithTemperatureOnly() {
    OpenSimulation s;
    QVERIFY(s.open());
    s.controls().temperatureOn()->setChecked(true);
    s.controls().temperature()->setText("55.5");
    s.controls().flow()->setText("12.5");
    s.f.meter.clearLog();
    QVERIFY(s.press());
    QCOMPARE(s.simulationRequests(), QStringList({"S 046 55.5", "R 046", "S 100 4", "S 57 3"}));
    QCOMPARE(s.button()->text(), QString("Halt Simulation"));
    QVERIFY(!s.controls().temperatureOn()->isEnabled());
    QVERIFY(!s.controls().flowOn()->isEnabled());
    QCOMPARE(s.controls().temperature()->text(), QString("55.5"));
}

void SimulationTest::startWithFlowAndCloseLeavesItRunning() {
    OpenSimulation s;
    QVERIFY(s.open());
    s.f.meter.refuseOutside(45, {0, 1000});
    s.controls().flowOn()->setChecked(true);
    s.controls().flow()->setText("12.5");
    s.f.meter.clearLog();
    QVERIFY(s.press());
    QCOMPARE(s.simulationRequests(), QStringList({"S 045 12.5", "R 045", "S 100 2", "S 57 3"}));
    QCOMPARE(s.controls().flow()->text(), QString("12.5")); // the meter's read-back

    s.f.meter.clearLog();
    s.window->close();
    QVERIFY(!s.f.state.SimulationOpen);
    QVERIFY(s.f.settle()); // a halt the close sent would be on the wire by now
    QVERIFY(!s.f.meter.requests().contains("S 57 4"));
    QTRY_VERIFY(simulationWarning(s.f.main.get())->isVisible()); // still simulating
    QVERIFY(s.f.main->liveTimerActive());
}

void SimulationTest::typedValuesUnderADecimalComma() {
    const DefaultLocale german(DefaultLocale::decimalComma());
    OpenSimulation s;
    QVERIFY(s.open());
    s.controls().flowOn()->setChecked(true);
    s.controls().temperatureOn()->setChecked(true);
    s.controls().flow()->setText("12,5");
    // A temperature that is no number stops the whole start: nothing reaches the meter.
    s.controls().temperature()->setText("2O");
    s.f.meter.clearLog();
    QVERIFY(s.press());
    QCOMPARE(s.simulationRequests(), QStringList());
    QVERIFY(s.f.prompt.askedTexts().last().startsWith("\"2O\" is not a number."));
    QCOMPARE(s.button()->text(), QString("Start Simulation"));
    QVERIFY(s.button()->isEnabled());

    s.controls().temperature()->setText("-20,25");
    QVERIFY(s.press());
    QCOMPARE(s.simulationRequests(),
             QStringList({"S 045 12.5", "R 045", "S 046 -20.25", "R 046", "S 100 6", "S 57 3"}));
}

QTEST_MAIN(SimulationTest)
#include "SimulationTest.moc"
