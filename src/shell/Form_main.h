#pragma once

#include "app/AppInfo.h"
#include "app/MeterActions.h"
#include "app/Services.h"
#include "charts/Form_Chart.h"
#include "charts/MainChart.h"
#include "config/Form_Configure.h"
#include "link/LinkHealth.h"
#include "link/PortIdentity.h"
#include "logger/Form_Datalog_Excel.h"
#include "shell/Dialog_Password_Entry.h"
#include "shell/ExitSequence.h"
#include "shell/Form_com_select.h"
#include "shell/Form_trace.h"
#include "shell/LiveLoop.h"
#include "shell/LiveSchedule.h"
#include "shell/PortTrouble.h"
#include "simulation/Form_simulation.h"
#include "ui/StaleMarks.h"
#include "validation/Form_ZCHK.h"
#include "visit/Form_Visit.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace app {
class LinkMonitor;
}

namespace shell {

// The main window: start-up, the live readings and alarm lines, the protected buttons and the
// exit sequence.
class Form_main : public QWidget {
    Q_OBJECT
public:
    // Caller code of the main window for the password dialog.
    static constexpr int kCallerMain = 12;
    // Actions behind the protected buttons; each has its row in actionRow()'s table.
    enum class Action { ZTest = 1, Configure = 6, Logger = 7, Simulation = 15, ResetTotal = 16 };
    Q_ENUM(Action)

    explicit Form_main(app::Services& services, QWidget* parent = nullptr);
    ~Form_main() override;

    // The start-up sequence: port window, identity reads, tables, live loop.
    void start();

    // Shows the link's health in the status line and offers its trace (the "Trace" entry and
    // Ctrl+T). `discoverPorts` lists the ports anew for "Choose Port…"; without it the list of
    // the start is offered again.
    void watchLink(app::LinkMonitor& monitor,
                   std::function<meterlink::PortCatalog()> discoverPorts = {});
    // The trace window, opened or brought to the front.
    void openTrace();
    [[nodiscard]] Form_trace* traceWindow() const { return m_trace; }
    // "Choose Port…": the port window again, to put the link on another port.
    void Check_choose_port_Click();
    // "Use This Meter": after a reopen led to another meter, the link carries on with it; its
    // identity is read as at start-up and every open window is told.
    void Check_use_meter_Click();

    // Runs `action` once access is granted: at once when a password was already accepted,
    // otherwise after the password dialog.
    void Start_Dialog(int caller, Action action);
    void RunAction(Action action);

    // One tick of the 100 ms live loop. The loop wakes only for the ticks where a refresh, a
    // chart sample or the simulation window is due.
    void tmrCharts_Timer() { m_live.tick(); }
    // The live loop runs (it stops while the simulation window loads).
    [[nodiscard]] bool liveTimerActive() const { return m_live.running(); }
    // When the live loop next wakes, while it runs.
    [[nodiscard]] LiveSchedule::Clock::time_point nextTick() const { return m_live.nextTick(); }

    [[nodiscard]] Form_com_select* portWindow() const { return m_comSelect; }
    [[nodiscard]] config::Form_Configure* configWindow() const { return m_config; }
    [[nodiscard]] Dialog_Password_Entry* passwordDialog() const { return m_passwordDialog; }
    [[nodiscard]] logger::Form_Datalog_Excel* loggerWindow() const { return m_logger; }
    [[nodiscard]] validation::Form_ZCHK* zTestWindow() const { return m_zTest; }
    [[nodiscard]] simulation::Form_simulation* simulationWindow() const { return m_simulation; }
    // The service visit window, made at its first use; it lives as long as this window.
    [[nodiscard]] visit::Form_Visit* visitWindow();
    // "Service Visit": shows the visit window.
    void openVisit();
    [[nodiscard]] charts::MainChart& mainChart(int index) const { return *m_charts.at(index); }
    // The chart window of a chart index, while it is open.
    [[nodiscard]] charts::Form_Chart* chartWindow(int index) const {
        return m_chartWindows.at(index);
    }

    // "Charts": opens both chart windows side by side, or places them again.
    void Check_chart_Click();
    // The chart windows' places the first time on a screen layout: clear of the readings.
    void placeChartsFirst(const QList<charts::Form_Chart*>& windows);
    // The logged-on user, read each time the window is activated.
    [[nodiscard]] QString userName() const {
        return m_userName.isEmpty() ? app::WindowsUserName() : m_userName;
    }

signals:
    void startupFinished();
    // The meter's identity was read again after the user took another meter (its serial
    // number as read).
    void meterTaken(const QString& serial);
    void refreshFinished();
    void actionFinished(shell::Form_main::Action action);
    // A window whose subsystem is not part of this build was asked for.
    void windowRequested(shell::Form_main::Action action);
    void quitRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildWindow();
    void buildStatusLine();
    void showLinkHealth();
    QPushButton* addButton(const char* name, const QString& caption, int x, int y, int w, int h,
                           const char* background, std::optional<Action> action);
    void onPortOpened();
    void continueStartup();
    void showReadings(const app::LiveReadings& readings);
    // A refresh of the live loop is over: its readings, or the goodbye once it was the last
    // exchange of a closing program.
    void onRefreshed(const app::LiveReadings& readings);
    void showBlank();
    void onPasswordEntered(const QString& password);
    void endPasswordDialog();
    // What the exit does with this window's parts (Form_mainExit.cpp).
    [[nodiscard]] ExitSequence::Steps exitSteps();
    // Every window but the logger closes for the exit; true while a restore still writes.
    bool closeWindowsForExit(std::function<void()> restoresDone);
    // The trends the live loop samples, as they are now; and a sample it read for one.
    [[nodiscard]] LiveTrends liveTrends() const;
    void takeSample(const ChartSample& sample);
    void openSimulation();
    void buildVisitEntry();
    void buildUseMeterEntry();
    // What the start-up reads of the meter, and the link's record of it.
    struct MeterIdentityReads {
        bool hideSimulation = false;
        double firmware = 0;
        meterlink::MeterIdentity meter;
    };
    [[nodiscard]] static MeterIdentityReads readIdentity(meterlink::SerialLink& link);
    void applyIdentity(const MeterIdentityReads& id);
    // The meter behind the port is the one to use from now on: read as at start-up, and every
    // open window told when `tell`.
    void takeMeter(bool tell);
    // Draws the readings and alarm lines stale as soon as the link is down, whatever box is
    // open; a good refresh draws them normally again.
    void followLinkState(meterlink::LinkHealthSnapshot::State state);
    void unmuteAlarmLines();
    // After start-up: an unfinished visit of this meter is offered to be continued.
    void offerUnfinishedVisit();
    // A visit notes the Z-Tests, certificates and workbooks these windows make.
    void watchForVisit(validation::Form_ZCHK* window);
    void watchForVisit(logger::Form_Datalog_Excel* window);
    // One protected action: the window it opens (none for a meter command), and what it does
    // once access is granted. `run` emits actionFinished() when the action is done.
    struct ActionRow {
        Action action;
        QWidget* (*window)(const Form_main&);
        void (*run)(Form_main&, Action);
    };
    [[nodiscard]] static const ActionRow& actionRow(Action action);
    // The window an action opens, while it is on the screen.
    [[nodiscard]] QWidget* openWindowOf(Action action) const;
    void showSimulating(bool simulating);

    app::Services& m_services;
    LiveLoop m_live;
    ExitSequence m_exit;
    int m_dialogCaller = 0;
    Action m_dialogAction = Action::ZTest;
    QString m_userName;

    QLineEdit* m_txtFlow = nullptr;
    QLineEdit* m_txtTemperature = nullptr;
    QLineEdit* m_txtTotal = nullptr;
    QLineEdit* m_txtElapsedTime = nullptr;
    QList<QLabel*> m_lblAlarms;
    ui::StaleMarks m_staleMarks;
    QPushButton* m_checkSim = nullptr;
    std::array<std::unique_ptr<charts::MainChart>, 2> m_charts;
    std::array<QPointer<charts::Form_Chart>, 2> m_chartWindows;

    QPointer<Form_com_select> m_comSelect;
    QPointer<config::Form_Configure> m_config;
    QPointer<logger::Form_Datalog_Excel> m_logger;
    QPointer<validation::Form_ZCHK> m_zTest;
    QPointer<simulation::Form_simulation> m_simulation;
    QPointer<visit::Form_Visit> m_visit;
    QPushButton* m_checkVisit = nullptr;
    QLabel* m_simulationBanner = nullptr;
    QPointer<Dialog_Password_Entry> m_passwordDialog;

    app::LinkMonitor* m_monitor = nullptr;
    std::function<meterlink::PortCatalog()> m_discoverPorts;
    QPointer<Form_trace> m_trace;
    QStatusBar* m_statusLine = nullptr;
    QLabel* m_lblPort = nullptr;
    QLabel* m_lblLinkState = nullptr;
    ReopenCause m_reopenCause; // why a lost port that is back will not open
    QLabel* m_lblLinkCounters = nullptr;
    QLabel* m_lblTraceState = nullptr;
    QPushButton* m_checkChoosePort = nullptr;
    QPushButton* m_checkUseMeter = nullptr;
    bool m_linkDown = false; // as the status line last showed it
    QPushButton* m_checkTrace = nullptr;
};

} // namespace shell
