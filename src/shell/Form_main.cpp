#include "shell/Form_main.h"

#include "app/AppInfo.h"
#include "app/AppState.h"
#include "app/Conversation.h"
#include "app/LinkMonitor.h"
#include "app/Prompt.h"
#include "charts/TrendChart.h"
#include "config/Form_Configure.h"
#include "link/LinkHealth.h"
#include "link/ParameterAccess.h"
#include "link/SerialLink.h"
#include "shell/Dialog_Password_Entry.h"
#include "shell/Form_com_select.h"
#include "tables/NumberFormat.h"
#include "ui/AlarmLines.h"
#include "ui/FrameCache.h"
#include "ui/Repaints.h"
#include "ui/StatusLine.h"
#include "ui/WindowLayout.h"
#include "ui/WindowModality.h"
#include "ui/WindowPlaces.h"

#include <algorithm>

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QStatusBar>

namespace shell {

namespace {

QLineEdit* readingBox(const char* frameName, const QString& caption, const QString& start,
                      const char* boxName, int x, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(frameName));
    ui::placeTwips(frame, x, 240, 2535, 972);
    auto* label = ui::boldLabel(caption, frame);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(0, 0, frame->width(), ui::twips(300));
    auto* box = new QLineEdit(start, frame);
    box->setObjectName(QLatin1String(boxName));
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignCenter);
    QFont font = box->font();
    font.setPointSizeF(13.5);
    box->setFont(font);
    box->setGeometry(0, ui::twips(330), frame->width(), ui::twips(600));
    ui::paintsItsOwnBackground(box);
    ui::drawsItsFrameOnce(box);
    return box;
}

} // namespace

Form_main::Form_main(app::Services& services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint),
      m_services(services), m_live(services, this, [this] { return liveTrends(); }),
      m_exit(exitSteps()) {
    setObjectName(QStringLiteral("Form_main"));
    buildWindow();
    m_live.setParent(this); // its timer is found among the window's children
    connect(&m_live, &LiveLoop::refreshed, this, &Form_main::onRefreshed);
    connect(&m_live, &LiveLoop::blanked, this, &Form_main::showBlank);
    connect(&m_live, &LiveLoop::sampled, this, &Form_main::takeSample);
    connect(&m_live, &LiveLoop::simulationRequested, this, &Form_main::openSimulation);
}

Form_main::~Form_main() {
    for (QPointer<charts::Form_Chart>& window : m_chartWindows) {
        delete window;
    }
    delete m_logger; // a run still going is saved first
    delete m_zTest;  // a run still polling ends without a record
    delete m_simulation;
    delete m_visit;
    delete m_config;
    delete m_comSelect;
    delete m_passwordDialog;
    delete m_trace;
}

void Form_main::buildWindow() {
    ui::setUpFixedWhiteWindow(this, 17010, 8130);

    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::VLine);
    separator->setGeometry(ui::twips(13350), 0, 2, height());

    m_txtFlow = readingBox("Frame_flow", QStringLiteral("Flow"), QStringLiteral("----"), "TxtFlow",
                           300, this);
    m_txtTemperature = readingBox("Frame_temperature", QStringLiteral("Temperature"),
                                  QStringLiteral("----"), "TxtTemperature", 3555, this);
    m_txtTotal = readingBox("Frame_total", QStringLiteral("Total"), QStringLiteral("---"),
                            "txtTotal", 6810, this);
    m_txtElapsedTime = readingBox("Frame_elapsed_time", QStringLiteral("Elapsed Time"),
                                  QStringLiteral("----"), "txtElapsedTime", 10080, this);

    for (int i = 0; i < 2; ++i) {
        auto* chart = new charts::TrendChart(this);
        chart->setObjectName(QStringLiteral("chartMain(%1)").arg(i));
        // The left chart starts at the window's edge rather than past it, so its axis labels
        // are not cut off.
        ui::placeTwips(chart, i == 0 ? 0 : 6240, 1800, i == 0 ? 6240 : 6600, 3375);
        auto* axis = new QLabel(QStringLiteral("TIME (secs)"), this);
        axis->setObjectName(QStringLiteral("lblXaxis(%1)").arg(i));
        axis->setAlignment(Qt::AlignCenter);
        ui::placeTwips(axis, i == 0 ? 0 : 6240, 5280, i == 0 ? 6240 : 6495, 255);
        m_charts.at(i) = std::make_unique<charts::MainChart>(i, chart, axis);
    }

    auto* alarmFrame = new QFrame(this);
    alarmFrame->setObjectName(QStringLiteral("Frame2"));
    ui::placeTwips(alarmFrame, 360, 5685, 6255, 1935);
    ui::boldLabel(QStringLiteral("Alarms"), alarmFrame)
        ->setGeometry(0, 0, ui::twips(3000), ui::twips(300));
    for (int i = 0; i < 4; ++i) {
        auto* line = ui::boldLabel(QString(), alarmFrame);
        line->setObjectName(QStringLiteral("lblAlarms(%1)").arg(i));
        ui::placeTwips(line, 0, 360 + 360 * i, 6135, 375);
        m_lblAlarms << line;
    }

    // Shown while the meter simulates its outputs.
    m_simulationBanner =
        new QLabel(QStringLiteral("SIMULATION MODE: the readings are simulated values"), this);
    m_simulationBanner->setObjectName(QStringLiteral("lblSimulation"));
    m_simulationBanner->setAlignment(Qt::AlignCenter);
    m_simulationBanner->setStyleSheet(
        QStringLiteral("QLabel { background-color: #c00000; color: white; font-weight: bold; }"));
    ui::placeTwips(m_simulationBanner, 6840, 5745, 6255, 420);
    m_simulationBanner->hide();

    addButton("Check_reset_total", QStringLiteral("Reset Total and Elapsed Time"), 7920, 1200, 3495,
              495, "#123456", Action::ResetTotal);
    auto* charts =
        addButton("Check_chart", QStringLiteral("Charts"), 13650, 480, 3060, 675, "#656565", {});
    connect(charts, &QPushButton::clicked, this, &Form_main::Check_chart_Click);
    addButton("Check_Log", QStringLiteral("Collect Data To Excel"), 13650, 1605, 3060, 675,
              "#656565", Action::Logger);
    addButton("Check_cfg", QStringLiteral("Configure"), 13650, 2730, 3060, 675, "#656565",
              Action::Configure);
    m_checkSim = addButton("Check_sim", QStringLiteral("Simulation"), 13650, 3855, 3060, 675,
                           "#656565", Action::Simulation);
    addButton("Check_zero_check", QStringLiteral("Z-Test"), 13650, 4980, 3060, 675, "#656565",
              Action::ZTest);
    buildStatusLine();
    buildVisitEntry();
}

void Form_main::buildStatusLine() {
    // Along the bottom, below everything the window's layout places.
    m_statusLine = new ui::StatusLine(this);
    m_statusLine->setObjectName(QStringLiteral("StatusLine"));
    m_statusLine->setSizeGripEnabled(false);
    const auto label = [this](const char* name) {
        auto* l = new QLabel(m_statusLine);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    m_lblPort = label("lblPort");
    m_lblLinkState = label("lblLinkState");
    auto* counters = new ui::RoomyLabel(m_statusLine);
    counters->setObjectName(QStringLiteral("lblLinkCounters"));
    // Room for the counts of a long day's readings, so the line does not move each time a count
    // gains a digit. A long state with its buttons takes that room back.
    meterlink::LinkHealthSnapshot longDay;
    longDay.exchanges = 999999;
    longDay.retries = 9999;
    longDay.failures = 9999;
    counters->reserveRoom(meterlink::countersText(longDay));
    m_lblLinkCounters = counters;
    m_lblTraceState = label("lblTraceState"); // only when the trace file stopped
    m_lblTraceState->setStyleSheet(QStringLiteral("QLabel { color: #c00000; }"));
    m_lblTraceState->hide();
    m_checkChoosePort = new QPushButton(QStringLiteral("Choose Port…"), m_statusLine);
    m_checkChoosePort->setObjectName(QStringLiteral("Check_choose_port"));
    m_checkChoosePort->hide();
    connect(m_checkChoosePort, &QPushButton::clicked, this, &Form_main::Check_choose_port_Click);
    m_checkTrace = new QPushButton(QStringLiteral("Trace"), m_statusLine);
    m_checkTrace->setObjectName(QStringLiteral("Check_trace"));
    m_checkTrace->setToolTip(QStringLiteral("The exchanges with the meter (Ctrl+T)"));
    m_checkTrace->setEnabled(false); // until there is a link to watch
    connect(m_checkTrace, &QPushButton::clicked, this, &Form_main::openTrace);
    m_statusLine->addWidget(m_lblPort);
    m_statusLine->addWidget(m_lblLinkState, 1);
    m_statusLine->addWidget(m_lblTraceState);
    m_statusLine->addPermanentWidget(m_lblLinkCounters);
    m_statusLine->addPermanentWidget(m_checkChoosePort);
    buildUseMeterEntry();
    m_statusLine->addPermanentWidget(m_checkTrace);
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_T), this);
    // From any window of the program, a box in front included: the trace is where a person
    // looks when something goes wrong, and a box is often in front then.
    shortcut->setContext(Qt::ApplicationShortcut);
    connect(shortcut, &QShortcut::activated, this, &Form_main::openTrace);
    // A box of this window (a unit-string error in an outage) must not lock the way out.
    ui::usableUnderBoxes(m_statusLine);
    ui::usableUnderBoxes(shortcut);

    const int top = height();
    const int lineHeight = m_statusLine->sizeHint().height();
    setFixedHeight(top + lineHeight);
    m_statusLine->setGeometry(0, top, width(), lineHeight);
}

void Form_main::watchLink(app::LinkMonitor& monitor,
                          std::function<meterlink::PortCatalog()> discoverPorts) {
    m_monitor = &monitor;
    m_discoverPorts = std::move(discoverPorts);
    connect(&monitor, &app::LinkMonitor::changed, this, &Form_main::showLinkHealth);
    m_checkTrace->setEnabled(true);
    showLinkHealth();
}

void Form_main::showLinkHealth() {
    const meterlink::LinkHealthSnapshot health = m_monitor->health();
    using State = meterlink::LinkHealthSnapshot::State;
    int number = m_services.ports.numberOf(health.device);
    if (number == 0 && !health.followedFrom.isEmpty()) {
        number = m_services.ports.numberOf(health.followedFrom);
    }
    const auto show = [](QLabel* label, const QString& text) {
        if (label->text() != text) {
            label->setText(text);
        }
    };
    show(m_lblPort, health.device.isEmpty() ? QString() : meterlink::portText(number, health));
    // A lost port that is back but will not open says why; the remedy is in the tooltip.
    if (m_reopenCause.follow(health)) {
        m_services.conversations.run(
            this,
            [device = health.reopenFailed, error = health.reopenError, ports = m_services.ports] {
                return openDiagnosis(device, error, ports);
            },
            [this, device = health.reopenFailed,
             error = health.reopenError](const meterlink::Diagnosis& diagnosis) {
                if (m_reopenCause.set(device, error, diagnosis)) {
                    showLinkHealth();
                }
            });
    }
    const meterlink::Diagnosis& why = m_reopenCause.current();
    const QString state = meterlink::stateText(health) +
                          (why.cause.isEmpty() ? QString() : QStringLiteral(": ") + why.cause);
    const bool stateChanged = m_lblLinkState->text() != state;
    show(m_lblLinkState, state);
    // Set only when it changes: this runs with every batch of exchanges, and each set is an
    // event to the label.
    if (const QString tip = why.text(); m_lblLinkState->toolTip() != tip) {
        m_lblLinkState->setToolTip(tip);
    }
    // The counters move with every exchange: shown once a second, and with each new state.
    ui::showCounters(m_lblLinkCounters, meterlink::countersText(health), stateChanged);
    m_checkChoosePort->setVisible(health.state == State::PortLost ||
                                  health.state == State::OtherMeter);
    m_checkUseMeter->setVisible(health.state == State::OtherMeter);
    followLinkState(health.state);
    if (const QString error = m_monitor->traceError(); !error.isEmpty()) {
        show(m_lblTraceState, QStringLiteral("Trace stopped: ") + error);
        m_lblTraceState->show();
    }
}

void Form_main::openTrace() {
    if (m_monitor == nullptr) {
        return;
    }
    if (!m_trace) {
        m_trace = new Form_trace(m_services, *m_monitor);
    }
    m_trace->showOver(this);
}

void Form_main::Check_choose_port_Click() {
    if (!m_comSelect) {
        return;
    }
    // A port window that is open or still searching keeps the list it has (the search reads it
    // on a conversation thread) and only comes to the front.
    if (m_discoverPorts && !m_comSelect->isVisible() && !m_comSelect->searching()) {
        m_services.ports = m_discoverPorts();
    }
    m_comSelect->choose();
}

QPushButton* Form_main::addButton(const char* name, const QString& caption, int x, int y, int w,
                                  int h, const char* background, std::optional<Action> action) {
    auto* button = ui::mainButton(name, caption, background, this);
    ui::placeTwips(button, x, y, w, h);
    if (action) {
        connect(button, &QPushButton::clicked, this,
                [this, action = *action] { Start_Dialog(kCallerMain, action); });
    }
    return button;
}

void Form_main::start() {
    setWindowTitle(app::AppTitle());
    m_comSelect = new Form_com_select(m_services);
    connect(m_comSelect, &Form_com_select::closedByUser, this, &Form_main::quitRequested);
    // Only the first port starts the program; a port chosen later just carries the link on.
    connect(m_comSelect, &Form_com_select::portOpened, this, &Form_main::onPortOpened,
            Qt::SingleShotConnection);
    m_comSelect->load();
}

void Form_main::onPortOpened() {
    // The configuration window is created hidden here; its load is the first conversation on
    // the opened port. The main window takes its place under the port window.
    m_config = new config::Form_Configure(m_services);
    const QRect port = m_comSelect->frameGeometry();
    ui::placeWindow(this, [&] {
        ui::moveOnScreen(this,
                         {port.left() + port.width() / 2 - m_config->width() / 2, port.top()});
    });
    connect(m_config, &config::Form_Configure::loaded, this, &Form_main::continueStartup,
            Qt::SingleShotConnection);
    m_config->load(this);
}

void Form_main::continueStartup() {
    m_services.state.PasswordAccepted = false;
    auto& link = m_services.link;
    // A port chosen later ("Choose Port…") carries on with whatever meter is behind it.
    connect(m_comSelect, &Form_com_select::portOpened, this, [this] { takeMeter(false); });
    m_services.conversations.run(
        this, [&link] { return readIdentity(link); },
        [this](const MeterIdentityReads& id) {
            applyIdentity(id);
            // The unit tables, catalogue and display rows are built with the parameter access
            // before the window starts.
            QSettings store;
            for (auto& chart : m_charts) {
                chart->initMainCharts(store);
            }
            const auto now = LiveSchedule::Clock::now();
            for (auto& chart : m_charts) {
                chart->initUpdateRates(store, now);
            }
            m_live.begin(now);
            show();
            offerUnfinishedVisit();
            emit startupFinished();
        });
}

void Form_main::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        m_userName = app::WindowsUserName();
    }
}

void Form_main::onRefreshed(const app::LiveReadings& readings) {
    if (m_exit.refreshEnded()) {
        return; // the program is ending: the goodbye may go out now
    }
    showReadings(readings);
    emit refreshFinished();
}

void Form_main::showBlank() {
    const QString blank(6, u' ');
    for (QLineEdit* box : {m_txtFlow, m_txtTemperature, m_txtTotal, m_txtElapsedTime}) {
        m_staleMarks.showPlain(box, blank);
    }
}

void Form_main::openSimulation() {
    if (m_simulation && m_simulation->isVisible()) {
        ui::bringToFront(m_simulation);
        return;
    }
    // The live readings wait while the window logs in and reads; they go on once it is loaded.
    m_services.state.SimulationOpen = true;
    m_live.stop();
    if (!m_simulation) {
        m_simulation = new simulation::Form_simulation(m_services);
        // Loaded or closed, the readings go on, unless the program is ending.
        const auto resume = [this] {
            if (!m_exit.exiting()) {
                m_live.resume();
            }
        };
        connect(m_simulation, &simulation::Form_simulation::loaded, this, resume);
        connect(m_simulation, &simulation::Form_simulation::closed, this, resume);
    }
    m_simulation->load(this);
    emit windowRequested(Action::Simulation);
}

void Form_main::showReadings(const app::LiveReadings& readings) {
    if (m_services.state.ConfigActive) {
        return; // the configuration window took over while this refresh ran
    }
    // In UTC: the local time is only worked out when a stale box's tip tells it.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    m_staleMarks.show(m_txtFlow, readings.flow, now);
    m_staleMarks.show(m_txtTemperature, readings.temperature, now);
    m_staleMarks.show(m_txtTotal, readings.total, now);
    m_staleMarks.show(m_txtElapsedTime, readings.elapsed, now);
    unmuteAlarmLines();
    // An open visit notes alarms from the link itself, whichever window reads them.
    ui::showAlarmLines(m_lblAlarms, readings.alarms);
    if (readings.alarms.clearAll || !readings.alarms.lines.isEmpty()) {
        bool simulating = false;
        for (const app::AlarmLine& line : readings.alarms.lines) {
            simulating = simulating || line.text == QLatin1String("In simulation mode");
        }
        showSimulating(simulating);
    }
}

void Form_main::showSimulating(bool simulating) {
    // Simulated readings must never pass for real ones: the title and a banner say so.
    m_simulationBanner->setVisible(simulating);
    setWindowTitle(simulating ? app::AppTitle() + QStringLiteral(" - SIMULATION MODE")
                              : app::AppTitle());
}

void Form_main::closeEvent(QCloseEvent* event) {
    // The meter is told goodbye before the program ends; until then a close is refused.
    if (m_exit.closeRequested()) {
        event->accept();
    } else {
        event->ignore();
    }
}

} // namespace shell
