// The configuration window itself: its load, first fill and periodic refresh, the display and
// serial-bus windows opened over it, and its close.

#include "config/Form_Configure.h"

#include "app/AppInfo.h"
#include "app/AppState.h"
#include "app/Conversation.h"
#include "app/MeterActions.h"
#include "app/Prompt.h"
#include "config/Form_Display.h"
#include "config/Form_Serial_Com.h"
#include "link/ParameterAccess.h"
#include "link/Protocol.h"
#include "link/SerialLink.h"
#include "tables/NumberFormat.h"
#include "ui/AlarmLines.h"
#include "ui/WindowLayout.h"
#include "ui/WindowModality.h"
#include "ui/WindowPlaces.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <utility>

namespace config {

Form_Configure::Form_Configure(app::Services& services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint),
      m_services(services) {
    setObjectName(QStringLiteral("Form_Configure"));
    setWindowTitle(QStringLiteral("Configure"));
    buildWindow();
    m_timerPageUpdate.setObjectName(QStringLiteral("Timer_page_update"));
    m_timerPageUpdate.setInterval(std::chrono::milliseconds(750));
    connect(&m_timerPageUpdate, &QTimer::timeout, this, &Form_Configure::Timer_page_update_Timer);
    m_tmrShutDown.setObjectName(QStringLiteral("tmrShutDown"));
    m_tmrShutDown.setInterval(std::chrono::milliseconds(100));
    connect(&m_tmrShutDown, &QTimer::timeout, this, &Form_Configure::tmrShutDown_Timer);
}

QLineEdit* Form_Configure::field(const char* name) const {
    return m_fields.value(QLatin1String(name));
}

void Form_Configure::placeOn(QWidget* mainWindow) {
    if (mainWindow == nullptr) {
        return;
    }
    const QRect main = mainWindow->frameGeometry();
    ui::placeWindow(this, [&] {
        ui::moveOnScreen(this, {main.center().x() - width() / 2, main.top()});
    });
}

void Form_Configure::load(QWidget* mainWindow) {
    ui::setUpWindow(this, QStringLiteral("Configuration"));
    m_firstActivation = true;
    placeOn(mainWindow);

    struct LoadReplies {
        std::optional<int> gasLock;
        std::optional<long long> optionFlags;
    };
    auto& link = m_services.link;
    m_services.conversations.run(
        this,
        [&link] {
            LoadReplies r;
            QString reply;
            if (link.SendCommand(meterlink::plainReadRequest(meterlink::Parameter::GasLock),
                                 reply)) {
                if (const auto lock = meterlink::valueOfText(meterlink::valueField(reply).left(1));
                    lock.read()) {
                    r.gasLock = static_cast<int>(lock.value);
                }
            }
            const bool answered = link.SendCommand(
                meterlink::plainReadRequest(meterlink::Parameter::OptionFlags), reply);
            if (const auto flags = meterlink::replyValue(answered, reply); flags.read()) {
                r.optionFlags = tables::RoundHalfEven(flags.value);
            }
            return r;
        },
        [this](LoadReplies r) {
            applyLoad(r.gasLock, r.optionFlags);
            m_loaded = true;
            emit loaded();
        });
}

void Form_Configure::applyLoad(std::optional<int> gasLock, std::optional<long long> optionFlags) {
    // A lock the meter did not tell counts as set until it does: the gas is not changed on a
    // guess.
    m_gasLockKnown = gasLock.has_value();
    applyGasLock(!gasLock || *gasLock != 0);

    // Option flags not read leave the output frames as they are; the full refresh reads them.
    if (optionFlags) {
        const bool pulseOutputs = (*optionFlags & 1) != 0;
        m_frameFreq->setVisible(pulseOutputs);
        m_frameDigOut->setVisible(pulseOutputs);
        m_digOutLine->setVisible(pulseOutputs);
    }

    m_tmrShutDown.stop();
    m_closing = false;
    m_timerPageUpdate.start();

    m_comboFlowUnit->clear();
    m_comboFlowUnit->addItems(
        {"SCFM",    "SCFH",  "NM3/hr", "NM3/min", "Kg/hr", "Kg/min", "Kg/sec", "Lbs/hr", "Lbs/min",
         "Lbs/sec", "NLPH",  "NLPM",   "MMSCFD",  "Lbs/d", "SLPM",   "NLPS",   "MSCFD",  "SM3/hr",
         "MT/hr",   "NM3/d", "MMSCFM", "SCFD",    "MCFD",  "SM3/M",  "SM3/D"});
    m_comboTempUnit->clear();
    m_comboTempUnit->addItems({"Deg F", "Deg C"});
    m_comboPressUnit->clear();
    m_comboPressUnit->addItems({"mmHG", "PSIA", "Bara"});
}

void Form_Configure::showWindow(QWidget* mainWindow) {
    if (!m_loaded) {
        // Closed since the last "Configure": load again, then show.
        connect(
            this, &Form_Configure::loaded, this, [this, mainWindow] { showWindow(mainWindow); },
            Qt::SingleShotConnection);
        load(mainWindow);
        return;
    }
    placeOn(mainWindow);
    show();
    raise();
    activateWindow();
}

void Form_Configure::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_firstActivation && m_loaded && !m_closing) {
        activate();
    }
}

void Form_Configure::activate() {
    // The first activation fills the window; until it ends, the periodic refresh stays idle and
    // list changes write nothing.
    m_comboGas->clear();
    for (const GasEntry& gas : kGasList) {
        m_comboGas->addItem(QLatin1String(gas.name), gas.code);
    }
    QApplication::setOverrideCursor(Qt::BusyCursor);
    m_services.state.ConfigActive = true;
    m_passwordLevel->setText(m_services.state.Level1Login ? QStringLiteral("Level 1")
                                                          : QStringLiteral("Level 2"));
    struct FirstFill {
        ProcessVariables process;
        app::AlarmUpdate alarms;
        CfgScreen screen;
    };
    auto& params = m_services.params;
    const int slotCount = static_cast<int>(m_alarmSlots.size());
    m_services.conversations.run(
        this,
        [&params, slotCount, firmware = m_services.state.FirmwareVersion.load()] {
            // Units are read by every live refresh; a window opened before the first one
            // reads them itself rather than show values without units.
            if (params.units().FlowUnit.isEmpty()) {
                params.RefreshUnitNames();
            }
            FirstFill fill;
            fill.process = readProcessVariables(params);
            fill.alarms =
                app::readAlarms(params.serialLink(), app::AlarmWording::ConfigWindow, slotCount);
            fill.screen = readCfgScreen(params, firmware);
            return fill;
        },
        [this](const FirstFill& fill) {
            applyProcessVariables(fill.process);
            showAlarms(fill.alarms);
            applyCfgScreen(fill.screen);
            applyDigitalOutputRule(); // the list may have kept its entry from the last opening
            m_comboFrequencyOutput->setCurrentIndex(0);
            field("Text_maxfreq")->setEnabled(true);
            field("Text_maxflo")->setEnabled(true);
            field("Text_pu")->setEnabled(false);
            field("Text_up")->setEnabled(false);
            QApplication::restoreOverrideCursor();
            m_firstActivation = false;
            emit activated();
        });
}

void Form_Configure::UpdateCfgScreen(std::function<void()> done) {
    auto& params = m_services.params;
    m_services.conversations.run(
        this,
        [&params, firmware = m_services.state.FirmwareVersion.load(), dataSelect = m_dataSelect] {
            return readCfgScreen(params, firmware, dataSelect);
        },
        [this, done = std::move(done)](const CfgScreen& screen) {
            applyCfgScreen(screen);
            if (done) {
                done();
            }
        });
}

void Form_Configure::updateProcessVariables() {
    auto& params = m_services.params;
    m_services.conversations.run(
        this, [&params] { return readProcessVariables(params); },
        [this](const ProcessVariables& values) { applyProcessVariables(values); });
}

void Form_Configure::updateAlarms() {
    auto& link = m_services.link;
    const int slotCount = static_cast<int>(m_alarmSlots.size());
    m_services.conversations.run(
        this,
        [&link, slotCount] {
            return app::readAlarms(link, app::AlarmWording::ConfigWindow, slotCount);
        },
        [this](const app::AlarmUpdate& update) { showAlarms(update); });
}

void Form_Configure::showAlarms(const app::AlarmUpdate& update) {
    ui::showAlarmLines(m_alarmSlots, update);
}

void Form_Configure::UpdatePasswordLevel() {
    auto& link = m_services.link;
    m_services.conversations.run(
        this, [&link] { return readPasswordLevel(link); },
        [this](const app::Reading& level) { showPasswordLevel(level); });
}

void Form_Configure::UpdateFreqValues() {
    auto& params = m_services.params;
    m_services.conversations.run(
        this, [&params] { return readFreqValues(params.serialLink(), params.units().FlowUnit); },
        [this](const FreqValues& values) { applyFreqValues(values); });
}

void Form_Configure::Timer_page_update_Timer() {
    if (m_refreshBusy) {
        return; // a tick never overlaps the one before it
    }
    m_refreshBusy = true;
    const auto finish = [this] {
        if (m_closing) {
            m_timerPageUpdate.stop();
        }
        m_refreshBusy = false;
    };
    if (m_firstActivation) {
        finish();
        return;
    }
    auto& params = m_services.params;
    const int slotCount = static_cast<int>(m_alarmSlots.size());
    m_services.conversations.run(
        this, [&params, slotCount] { return readConfigTick(params, slotCount); },
        [this, finish](const ConfigTick& tick) {
            applyProcessVariables(tick.process);
            showAlarms(tick.alarms);
            showPasswordLevel(tick.level);
            finish();
            if (!m_screenComplete && tick.process.flow.good && !m_editorRunning && !m_closing) {
                m_screenComplete = true; // one refresh at a time; it says again if it lacks any
                UpdateCfgScreen();
            }
        });
}

void Form_Configure::closeEvent(QCloseEvent* event) {
    if (!m_loaded) {
        event->accept();
        return;
    }
    // Closed by the user: the window stays until the periodic refresh has stopped and its last
    // tick has ended, so no reply arrives for a window that is gone.
    event->ignore();
    if (!m_closing) {
        m_closing = true;
        m_tmrShutDown.start();
        // A tick waiting for a box of this window would hold the close for ever: the box gets
        // its default. Boxes of other windows stay open.
        m_services.prompt.dismissOpen(this);
    }
}

void Form_Configure::tmrShutDown_Timer() {
    if (m_timerPageUpdate.isActive() || m_refreshBusy) {
        return;
    }
    unload();
}

void Form_Configure::Check_display_Click() {
    if (m_subWindow) {
        return;
    }
    auto* window = new Form_Display(m_services, this);
    connect(window, &Form_Display::closed, this, &Form_Configure::subWindowClosed);
    window->load();
    openSubWindow(window);
}

void Form_Configure::Check_rs485_Click() {
    if (m_subWindow) {
        return;
    }
    auto* window = new Form_Serial_Com(m_services, this);
    connect(window, &Form_Serial_Com::closed, this, &Form_Configure::subWindowClosed);
    window->load();
    openSubWindow(window);
}

void Form_Configure::openSubWindow(QWidget* window) {
    // Over this window (left and top), on top of all others; this one waits until it closes.
    // It is not disabled for that: a box its refresh asks for meanwhile must stay answerable.
    m_subWindow = window;
    ui::placeWindow(window, [&] { ui::centreOver(window, this); });
    window->show();
    window->raise();
    window->activateWindow();
    ui::modalFor(window, this);
    emit subWindowOpened(window);
}

void Form_Configure::subWindowClosed() {
    m_subWindow = nullptr;
    // Once the window has gone, this one is in front again rather than whatever lies under it.
    QTimer::singleShot(0, this, [this] { ui::bringToFront(this); });
}

void Form_Configure::unload() {
    if (m_subWindow) {
        m_subWindow->close();
    }
    m_tmrShutDown.stop();
    m_timerPageUpdate.stop();
    m_services.state.ConfigActive = false;
    m_loaded = false;
    m_firstActivation = true;
    m_closing = false;
    hide();
    emit unloaded();
}

} // namespace config
