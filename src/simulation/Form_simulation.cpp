/*
 * Lets the user start or halt the meter's output simulation of a flow and a temperature. load
 * disables the button and hands m_flight two callables: the first logs in and reads the simulated
 * values and the status over the serial link, and the second puts those results into the widgets
 * and enables the button again. Each press goes through the same m_flight and runs either
 * startSimulation or haltSimulation. The choice comes from m_simulating, which only showSimulating
 * sets. Typed values are checked before any exchange starts. Closing only clears SimulationOpen in
 * the app state and emits closed.
 */
#include "simulation/Form_simulation.h"

#include "app/AppInfo.h"
#include "app/AppState.h"
#include "app/Conversation.h"
#include "app/Prompt.h"
#include "link/Protocol.h"
#include "link/SerialLink.h"
#include "tables/NumberFormat.h"
#include "ui/WindowLayout.h"
#include "ui/WindowPlaces.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace simulation {

using meterlink::MeterCommand;
using meterlink::Parameter;
using meterlink::readRequest;
using meterlink::setRequest;

namespace {

// One send and one receive, no checks or retries, while no other exchange may reach the wire.
// The value from the reply's 6th character on; nothing when the receive failed.
std::optional<QString> heldExchange(meterlink::SerialLink& link, const QString& request) {
    auto hold = link.hold();
    hold->SendRequest(request);
    QString reply;
    if (!hold->ReceiveReply(reply)) {
        return std::nullopt;
    }
    return meterlink::valueAtSixth(reply);
}

// What the load's first callable hands to its second. A read that failed leaves its text empty, so
// the box shows nothing.
struct Loaded {
    QString flow;
    QString temperature;
    bool simulating = false;
};

// A field stays nullopt when its quantity was not ticked, so that box keeps what the user typed.
struct Started {
    std::optional<QString> flow; // the read-back, when the flow was written
    std::optional<QString> temperature;
};

} // namespace

// The window flags give a fixed-size window that has only a title and a close button.
Form_simulation::Form_simulation(app::Services& services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_services(services) {
    setObjectName(QStringLiteral("Form_simulation"));
    setWindowTitle(QStringLiteral("Simulation"));
    buildWindow();
}

void Form_simulation::buildWindow() {
    ui::setUpFixedWhiteWindow(this, 4635, 3300);
    // Each frame is a styled panel 4395 wide and 1140 high at x 120, with its bold heading across
    // the top. The frames start at y 120 and y 1380, so the first one ends at 1260 and leaves a
    // gap of 120.
    const auto frame = [this](const char* name, const QString& heading, int y) {
        auto* f = new QFrame(this);
        f->setObjectName(QLatin1String(name));
        f->setFrameShape(QFrame::StyledPanel);
        ui::placeTwips(f, 120, y, 4395, 1140);
        ui::placeTwips(ui::boldLabel(heading, f), 120, 90, 4155, 300);
        return f;
    };
    QFrame* upper = frame("Frame_flow", QStringLiteral("Flow Simulation"), 120);
    m_flow = new QLineEdit(QStringLiteral("0"), upper);
    m_flow->setObjectName(QStringLiteral("txtFlow"));
    ui::placeTwips(m_flow, 120, 570, 2100, 345);
    m_flowEnable = new QCheckBox(QStringLiteral("Flow enable"), upper);
    m_flowEnable->setObjectName(QStringLiteral("Check_flow_sim"));
    ui::placeTwips(m_flowEnable, 2400, 570, 1875, 345);

    QFrame* lower = frame("Frame_temperature", QStringLiteral("Temperature Simulation"), 1380);
    m_temperature = new QLineEdit(QStringLiteral("0"), lower);
    m_temperature->setObjectName(QStringLiteral("txtTemperature"));
    ui::placeTwips(m_temperature, 120, 570, 2100, 345);
    m_tempEnable = new QCheckBox(QStringLiteral("Temp enable"), lower);
    m_tempEnable->setObjectName(QStringLiteral("Check_temp_sim"));
    ui::placeTwips(m_tempEnable, 2400, 570, 1875, 345);

    m_start =
        ui::mainButton("Check_Start_Sim", QStringLiteral("Start Simulation"), "#123456", this);
    ui::placeTwips(m_start, 120, 2640, 4395, 540);
    connect(m_start, &QPushButton::clicked, this, &Form_simulation::Check_Start_Sim_Click);
}

void Form_simulation::load(QWidget* mainWindow) {
    ui::setUpWindow(this, QStringLiteral("Simulation"));
    ui::placeWindow(this, [&] { ui::centreOver(this, mainWindow); });
    show();
    raise();
    activateWindow();
    // The button stays off until the second callable runs, so no Start or Halt press can start
    // while the load's exchanges are on the wire.
    m_start->setEnabled(false);
    auto& link = m_services.link;
    const QString password = m_services.access.factoryPassword;
    m_flight.runNow(
        [&link, password] {
            QString reply;
            (void)link.SendSetting(setRequest(Parameter::AccessPassword, password), reply);
            Loaded loaded;
            loaded.flow =
                heldExchange(link, readRequest(Parameter::SimulatedFlow)).value_or(QString());
            (void)heldExchange(link, readRequest(Parameter::SimulationReserved));
            loaded.temperature = heldExchange(link, readRequest(Parameter::SimulatedTemperature))
                                     .value_or(QString());
            (void)link.SendCommand(readRequest(Parameter::SimulationStatus), reply);
            // The status reply is read as an integer, and bit 128 means the meter simulates. A
            // status of 134 gives true; a status of 6 gives false.
            const long long bits = tables::LeadingInteger(meterlink::valueAtSixth(reply));
            loaded.simulating = (bits & 128) != 0;
            return loaded;
        },
        [this](const Loaded& read) {
            m_flow->setText(read.flow);
            m_temperature->setText(read.temperature);
            showSimulating(read.simulating);
            m_start->setEnabled(true);
            emit loaded();
        });
}

void Form_simulation::showSimulating(bool simulating) {
    // m_simulating is the window's only record of the meter's state, and the next press reads it.
    // While a simulation runs, the ticks cannot change.
    m_simulating = simulating;
    m_start->setText(simulating ? QStringLiteral("Halt Simulation")
                                : QStringLiteral("Start Simulation"));
    m_flowEnable->setEnabled(!simulating);
    m_tempEnable->setEnabled(!simulating);
}

void Form_simulation::Check_Start_Sim_Click() {
    if (m_flight.running()) {
        return; // the last press is still on the wire
    }
    // The button is enabled again only by the second callable of the run that follows, or of the
    // empty run when a typed value is refused.
    m_start->setEnabled(false);
    if (m_simulating) {
        haltSimulation();
    } else {
        startSimulation();
    }
}

void Form_simulation::startSimulation() {
    auto& link = m_services.link;
    // The ticks are read now and go to the callable as copies, so changing them later has no
    // effect on this press.
    const bool flow = m_flowEnable->isChecked();
    const bool temperature = m_tempEnable->isChecked();
    // A simulated value goes to the meter only when its box holds a number, written with ".".
    const auto typed = [this](bool ticked, const QLineEdit* box,
                              int parameter) -> std::optional<QString> {
        if (!ticked) {
            // An unticked quantity gives an empty text rather than nullopt, so only a ticked box
            // with a bad number stops the press.
            return QString();
        }
        const std::optional<tables::TypedNumber> number = tables::readTypedNumber(box->text());
        if (!number) {
            const app::PromptOwner owner(this); // the box stands over this window
            m_services.prompt.notify(tables::notANumberText(box->text()) +
                                         QStringLiteral("\nNothing was sent to the meter."),
                                     app::PromptIcon::Warning);
            return std::nullopt;
        }
        // Sent as typed; more digits than a request can carry are cut to the 15 a number holds.
        return meterlink::checkValueText(parameter, number->text) == meterlink::ValueText::Fits
                   ? number->text
                   : tables::NumberText(number->value).trimmed();
    };
    const std::optional<QString> flowText = typed(flow, m_flow, 45);
    // Temperature is checked only when flow passed, so one press shows at most one warning.
    const std::optional<QString> temperatureText =
        flowText ? typed(temperature, m_temperature, 46) : std::nullopt;
    if (!flowText || !temperatureText) {
        // Nothing is sent; the press ends as one that went to the meter does, after it returns.
        (void)m_flight.run([] { return false; },
                           [this](bool) {
                               m_start->setEnabled(true);
                               emit commandFinished();
                           });
        return;
    }
    (void)m_flight.run(
        [&link, flow, temperature, flowText = *flowText, temperatureText = *temperatureText] {
            Started started;
            // Flow adds 2 and temperature adds 4. Both ticked writes 6, flow alone writes 2, and
            // neither writes 0. The status and the start command are sent in every case.
            int bits = 0;
            if (flow) {
                bits += 2;
                (void)heldExchange(link, setRequest(Parameter::SimulatedFlow, flowText));
                started.flow =
                    heldExchange(link, readRequest(Parameter::SimulatedFlow)).value_or(QString());
            }
            if (temperature) {
                bits += 4;
                (void)heldExchange(link,
                                   setRequest(Parameter::SimulatedTemperature, temperatureText));
                started.temperature =
                    heldExchange(link, readRequest(Parameter::SimulatedTemperature))
                        .value_or(QString());
            }
            (void)heldExchange(link,
                               setRequest(Parameter::SimulationStatus, QString::number(bits)));
            (void)heldExchange(link, meterlink::commandRequest(MeterCommand::StartSimulation));
            return started;
        },
        [this](const Started& started) {
            // An unticked quantity has nothing read back, so its box keeps its text.
            if (started.flow) {
                m_flow->setText(*started.flow);
            }
            if (started.temperature) {
                m_temperature->setText(*started.temperature);
            }
            showSimulating(true);
            m_start->setEnabled(true);
            emit commandFinished();
        });
}

void Form_simulation::haltSimulation() {
    auto& link = m_services.link;
    (void)m_flight.run(
        [&link] {
            QString reply;
            (void)link.SendSetting(meterlink::commandRequest(MeterCommand::HaltSimulation), reply);
            (void)link.SendSetting(readRequest(Parameter::SimulationStatus), reply);
            return true;
        },
        [this](bool) {
            showSimulating(false);
            m_start->setEnabled(true);
            emit commandFinished();
        });
}

void Form_simulation::closeEvent(QCloseEvent* event) {
    // No command: a running simulation goes on in the meter.
    m_services.state.SimulationOpen = false;
    event->accept();
    emit closed();
}

} // namespace simulation
