// The configuration window itself: it shows what its session reads at the load, the first fill
// and each tick, opens the display and serial-bus windows over it, and goes when the session
// says its last tick has ended.

#include "config/Form_Configure.h"

#include "app/AppInfo.h"
#include "app/AppState.h"
#include "app/Prompt.h"
#include "config/Form_Display.h"
#include "config/Form_Serial_Com.h"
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
      m_services(services), m_session(services, this) {
    setObjectName(QStringLiteral("Form_Configure"));
    setWindowTitle(QStringLiteral("Configure"));
    buildWindow();
    m_session.setAlarmLines(static_cast<int>(m_alarmSlots.size()));
    connect(&m_session, &ConfigSession::loadRead, this, [this](const LoadReplies& r) {
        applyLoad(r);
        m_loaded = true;
        emit loaded();
    });
    connect(&m_session, &ConfigSession::firstFilled, this, &Form_Configure::applyFirstFill);
    connect(&m_session, &ConfigSession::screenRead, this, &Form_Configure::applyCfgScreen);
    connect(&m_session, &ConfigSession::ticked, this, &Form_Configure::applyTick);
    connect(&m_session, &ConfigSession::processRead, this, &Form_Configure::applyProcessVariables);
    connect(&m_session, &ConfigSession::alarmsRead, this, &Form_Configure::showAlarms);
    connect(&m_session, &ConfigSession::levelRead, this, &Form_Configure::showPasswordLevel);
    connect(&m_session, &ConfigSession::freqValuesRead, this, &Form_Configure::applyFreqValues);
    connect(&m_session, &ConfigSession::readyToUnload, this, &Form_Configure::unload);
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
    placeOn(mainWindow);
    m_session.load();
}

void Form_Configure::applyLoad(const LoadReplies& replies) {
    const std::optional<int>& gasLock = replies.gasLock;
    const std::optional<long long>& optionFlags = replies.optionFlags;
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
    if (m_session.firstActivation() && m_loaded && !m_session.closing()) {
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
    m_session.activate(static_cast<int>(m_alarmSlots.size()));
}

void Form_Configure::applyFirstFill(const FirstFill& fill) {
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
    m_session.activated();
    emit activated();
}

void Form_Configure::UpdateCfgScreen(std::function<void()> done) {
    m_session.refresh(std::move(done));
}

void Form_Configure::updateProcessVariables() {
    m_session.readProcessVariables();
}

void Form_Configure::updateAlarms() {
    m_session.readAlarms(static_cast<int>(m_alarmSlots.size()));
}

void Form_Configure::showAlarms(const app::AlarmUpdate& update) {
    ui::showAlarmLines(m_alarmSlots, update);
}

void Form_Configure::UpdatePasswordLevel() {
    m_session.readPasswordLevel();
}

void Form_Configure::UpdateFreqValues() {
    m_session.readFreqValues();
}

void Form_Configure::applyTick(const ConfigTick& tick) {
    applyProcessVariables(tick.process);
    showAlarms(tick.alarms);
    showPasswordLevel(tick.level);
}

void Form_Configure::closeEvent(QCloseEvent* event) {
    if (!m_loaded) {
        event->accept();
        return;
    }
    // Closed by the user: the window stays until the periodic refresh has stopped and its last
    // tick has ended, so no reply arrives for a window that is gone.
    event->ignore();
    if (m_session.beginClose()) {
        // A tick waiting for a box of this window would hold the close for ever: the box gets
        // its default. Boxes of other windows stay open.
        m_services.prompt.dismissOpen(this);
    }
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
    m_session.stop();
    m_services.state.ConfigActive = false;
    m_loaded = false;
    hide();
    emit unloaded();
}

} // namespace config
