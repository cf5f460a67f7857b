// The main window's record of which meter it talks to: the identity reads of the start, and the
// user's choice to carry on with another meter after a reopened port led to one.

#include "shell/Form_main.h"

#include "app/AppState.h"
#include "app/Conversation.h"
#include "app/Prompt.h"
#include "link/ParameterAccess.h"
#include "link/Protocol.h"
#include "link/SerialLink.h"
#include "tables/NumberFormat.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

namespace shell {

using meterlink::Parameter;

namespace {

// An alarm line drawn muted keeps the style it had here.
constexpr auto kMutedStyle = "kr420StyleBeforeMuted";

} // namespace

void Form_main::followLinkState(meterlink::LinkHealthSnapshot::State state) {
    using State = meterlink::LinkHealthSnapshot::State;
    const bool down =
        state == State::NoAnswer || state == State::PortLost || state == State::OtherMeter;
    // Once as the link goes down: the failed refreshes of the outage draw the rest.
    const bool wentDown = down && !m_linkDown;
    m_linkDown = down;
    if (!wentDown || !m_services.state.MeterConnected || m_services.state.ConfigActive) {
        return;
    }
    // The readings on the screen are the last good ones: they are drawn stale as soon as the
    // link is down, not only when a refresh has failed (which a slow outage, or a box, delays).
    const QDateTime now = QDateTime::currentDateTime();
    for (QLineEdit* box : {m_txtFlow, m_txtTemperature, m_txtTotal, m_txtElapsedTime}) {
        if (!ui::StaleMarks::isStale(box)) {
            m_staleMarks.show(box, app::Reading{box->text(), false, QString()}, now);
        }
    }
    // The alarm lines keep their texts, muted; the next pass gives them their colour again.
    for (QLabel* line : std::as_const(m_lblAlarms)) {
        if (!line->property(kMutedStyle).isValid()) {
            line->setProperty(kMutedStyle, line->styleSheet());
            line->setStyleSheet(QStringLiteral("color: gray; font-weight: bold;"));
        }
    }
}

void Form_main::unmuteAlarmLines() {
    for (QLabel* line : std::as_const(m_lblAlarms)) {
        if (const QVariant style = line->property(kMutedStyle); style.isValid()) {
            line->setStyleSheet(style.toString());
            line->setProperty(kMutedStyle, QVariant());
        }
    }
}

void Form_main::buildUseMeterEntry() {
    m_checkUseMeter = new QPushButton(QStringLiteral("Use This Meter"), m_statusLine);
    m_checkUseMeter->setObjectName(QStringLiteral("Check_use_meter"));
    m_checkUseMeter->setToolTip(
        QStringLiteral("Carry on with the meter now connected; every open window is told"));
    m_checkUseMeter->hide();
    m_statusLine->addPermanentWidget(m_checkUseMeter);
    connect(m_checkUseMeter, &QPushButton::clicked, this, &Form_main::Check_use_meter_Click);
}

Form_main::MeterIdentityReads Form_main::readIdentity(meterlink::SerialLink& link) {
    MeterIdentityReads id;
    QString reply;
    (void)link.SendCommand(meterlink::plainReadRequest(Parameter::SimulationHidden), reply);
    id.hideSimulation = tables::LeadingInteger(meterlink::valueAtSixth(reply)) > 0;
    (void)link.SendCommand(meterlink::plainReadRequest(Parameter::FirmwareVersion), reply);
    const auto v = reply.indexOf(u'V');
    id.firmware = v < 0 ? 0 : tables::LeadingNumber(QStringView(reply).mid(v + 1));
    id.meter.version = meterlink::valueField(reply).trimmed();
    // The serial number tells two meters of one model and firmware apart after a reopen.
    (void)link.SendCommand(meterlink::readRequest(Parameter::SerialNumber), reply);
    id.meter.serial = meterlink::valueField(reply).trimmed();
    return id;
}

void Form_main::applyIdentity(const MeterIdentityReads& id) {
    m_checkSim->setVisible(!id.hideSimulation);
    m_services.state.FirmwareVersion = id.firmware;
    // A reopened port must lead to this meter again.
    m_services.link.setExpectedMeter(id.meter);
}

void Form_main::Check_use_meter_Click() {
    m_checkUseMeter->hide();
    m_services.link.useThisMeter();
    takeMeter(true);
}

void Form_main::takeMeter(bool tell) {
    auto& link = m_services.link;
    m_services.conversations.run(
        this, [&link] { return readIdentity(link); },
        [this, tell](const MeterIdentityReads& id) {
            applyIdentity(id);
            if (tell) {
                const QString serial =
                    id.meter.serial.isEmpty() ? QStringLiteral("not read") : id.meter.serial;
                const QString text =
                    QStringLiteral("Another meter is in use now (serial %1): what this window "
                                   "shows or sends from here on is that meter's.")
                        .arg(serial);
                // The main window's own line says it; each other open window gets a box of its
                // own, so no one goes on believing it still works on the earlier meter.
                for (QWidget* window :
                     {static_cast<QWidget*>(m_config.data()),
                      static_cast<QWidget*>(m_logger.data()), static_cast<QWidget*>(m_zTest.data()),
                      static_cast<QWidget*>(m_simulation.data()),
                      static_cast<QWidget*>(m_visit.data())}) {
                    if (window != nullptr && window->isVisible()) {
                        app::PromptRequest request;
                        request.text = text;
                        request.icon = app::PromptIcon::Information;
                        request.owner = window;
                        m_services.prompt.show(std::move(request), [](const app::PromptAnswer&) {});
                    }
                }
            }
            emit meterTaken(id.meter.serial);
        });
}

} // namespace shell
