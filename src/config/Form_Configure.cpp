#include "config/Form_Configure.h"

#include "app/AppInfo.h"
#include "app/AppState.h"
#include "app/Conversation.h"
#include "app/MeterActions.h"
#include "app/Prompt.h"
#include "config/ConfigTransfer.h"
#include "config/Editors.h"
#include "config/Form_Config_Compare.h"
#include "config/Form_Display.h"
#include "config/Form_Serial_Com.h"
#include "link/ParameterAccess.h"
#include "link/SerialLink.h"
#include "tables/FileHelpers.h"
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
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <memory>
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
            if (link.SendCommand(QStringLiteral("R 109\r"), reply)) {
                if (const auto lock = meterlink::valueOfText(meterlink::valueField(reply).left(1));
                    lock.read()) {
                    r.gasLock = static_cast<int>(lock.value);
                }
            }
            const bool answered = link.SendCommand(QStringLiteral("R 247\r"), reply);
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

void Form_Configure::Check_save_config_Click() {
    if (m_editorRunning) {
        return;
    }
    m_editorRunning = true;
    auto& params = m_services.params;
    auto& prompt = m_services.prompt;
    const QString preset = defaultConfigFileName();
    m_services.conversations.run(
        this,
        [&params, &prompt, preset] {
            const std::optional<QString> name =
                prompt.saveFile(preset, QStringLiteral("Save Configuration"), {configFileFilter()});
            if (!name) {
                return false;
            }
            QString error;
            const std::optional<MeterConfig> config = readMeterConfig(params, error);
            if (!config) {
                prompt.message(error + QStringLiteral("\rNothing was saved."),
                               app::PromptIcon::Error, QStringLiteral("Error"));
                return false;
            }
            if (!writeConfigFile(*name, *config)) {
                prompt.message(QStringLiteral("The configuration could not be saved to ") + *name,
                               app::PromptIcon::Error, QStringLiteral("Error"));
                return false;
            }
            prompt.message(QStringLiteral("The meter's configuration is saved in ") + *name);
            return true;
        },
        [this](bool) {
            m_editorRunning = false;
            emit editorFinished(QStringLiteral("Check_save_config"));
        });
}

void Form_Configure::openConfigFile(bool restore) {
    if (m_editorRunning) {
        return;
    }
    // One window of each kind: the button brings the open one to the front.
    for (const QPointer<Form_Config_Compare>& open : m_fileWindows) {
        if (open && open->isVisible() && open->property("kr420Restore").toBool() == restore) {
            ui::bringToFront(open);
            return;
        }
    }
    m_editorRunning = true;
    auto& params = m_services.params;
    auto& prompt = m_services.prompt;
    struct Opened {
        QString name;
        MeterConfig file;
        MeterConfig meter;
    };
    m_services.conversations.run(
        this,
        [&params, &prompt, restore]() -> std::optional<Opened> {
            const std::optional<QString> name = prompt.openFile(
                defaultConfigFileName(),
                restore ? QStringLiteral("Restore from File") : QStringLiteral("Compare with File"),
                {configFileFilter()});
            if (!name) {
                return std::nullopt;
            }
            QString error;
            const std::optional<MeterConfig> file = readConfigFile(*name, error);
            const QString nothing =
                restore ? QStringLiteral("\rNothing was written to the meter.") : QString();
            if (!file) {
                prompt.message(*name + QStringLiteral(":\r") + error + nothing,
                               app::PromptIcon::Error, QStringLiteral("Error"));
                return std::nullopt;
            }
            const std::optional<MeterConfig> meter = readMeterConfig(params, error);
            if (!meter) {
                prompt.message(error + nothing, app::PromptIcon::Error, QStringLiteral("Error"));
                return std::nullopt;
            }
            if (const QString refusal = modelRefusal(*file, *meter);
                restore && !refusal.isEmpty()) {
                prompt.message(refusal + nothing, app::PromptIcon::Error, QStringLiteral("Error"));
                return std::nullopt;
            }
            return Opened{*name, *file, *meter};
        },
        [this, restore](const std::optional<Opened>& opened) {
            m_editorRunning = false;
            if (opened) {
                auto* window = new Form_Config_Compare(m_services);
                if (restore) {
                    window->showPlan(opened->file, opened->meter);
                    // The window shows what the meter holds after a restore, in its units now.
                    connect(window, &Form_Config_Compare::restoreFinished, this,
                            [this] { UpdateCfgScreen(); });
                } else {
                    window->showComparison(opened->name, opened->file,
                                           QStringLiteral("Meter ") + opened->meter.serial,
                                           opened->meter);
                }
                window->setProperty("kr420Restore", restore);
                ui::placeWindow(window, [&] { ui::centreOver(window, this); });
                window->show();
                window->raise();
                std::erase_if(m_fileWindows, [](const QPointer<Form_Config_Compare>& gone) {
                    return gone.isNull();
                });
                m_fileWindows.emplace_back(window);
                emit configFileOpened(window);
            }
            emit editorFinished(restore ? QStringLiteral("Check_restore_config")
                                        : QStringLiteral("Check_compare_config"));
        });
}

QString Form_Configure::defaultConfigFileName() {
    return tables::documentsFile(QStringLiteral("KR420-configuration-") +
                                 QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                                 QStringLiteral(".json"));
}

void Form_Configure::subWindowClosed() {
    m_subWindow = nullptr;
    // Once the window has gone, this one is in front again rather than whatever lies under it.
    QTimer::singleShot(0, this, [this] { ui::bringToFront(this); });
}

bool Form_Configure::closeFileWindows(std::function<void()> ended) {
    auto waiting = std::make_shared<int>(0);
    auto done = std::make_shared<std::function<void()>>(std::move(ended));
    for (const QPointer<Form_Config_Compare>& window : std::exchange(m_fileWindows, {})) {
        if (window.isNull()) {
            continue;
        }
        if (window->restoring()) {
            ++*waiting;
            connect(
                window, &Form_Config_Compare::restoreFinished, this,
                [waiting, done] {
                    if (--*waiting == 0) {
                        (*done)();
                    }
                },
                Qt::SingleShotConnection);
        }
        window->close(); // a restore that is writing stops first, then its window goes
    }
    return *waiting > 0;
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

bool Form_Configure::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* box = qobject_cast<QLineEdit*>(watched);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (box != nullptr && box->isEnabled() && mouse->button() == Qt::LeftButton) {
            if (const QVariant mixRow = box->property(kMixRow); mixRow.isValid()) {
                Text_mix_pct_Click(mixRow.toInt());
                return true;
            }
            if (const EditorRow* row = editorRow(box->property(kClickedControl).toString())) {
                runEditor(*row);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form_Configure::runEditor(const EditorRow& row) {
    // One editor at a time: its input box stands for the window until it is answered.
    if (m_editorRunning || m_firstActivation || m_closing) {
        return;
    }
    m_editorRunning = true;
    QPointer<QLineEdit> box = field(row.control);
    EditorContext context{m_services.link, m_services.prompt, m_services.params.units(),
                          m_dataSelect, [box](const QString& text) {
                              QMetaObject::invokeMethod(
                                  box, [box, text] { box->setText(text); }, Qt::QueuedConnection);
                          }};
    const EditorRow* rowPtr = &row;
    m_services.conversations.run(
        this, [rowPtr, context]() mutable { return config::runEditor(*rowPtr, context); },
        [this, rowPtr](const EditorResult& result) {
            m_editorRunning = false;
            if (result.fieldText) {
                QLineEdit* box = field(rowPtr->control);
                if (!result.written || result.answered) {
                    m_staleMarks.show(box, {*result.fieldText, result.why.isEmpty(), result.why});
                } else {
                    m_staleMarks.showMarked(box, *result.fieldText, result.why);
                }
            }
            const QString control = QLatin1String(rowPtr->control);
            switch (result.followUp) {
            case FollowUp::FullRefresh:
                UpdateCfgScreen([this, control] { emit editorFinished(control); });
                return;
            case FollowUp::FreqValues:
                UpdateFreqValues();
                break;
            case FollowUp::None:
                break;
            }
            emit editorFinished(control);
        });
}

void Form_Configure::unitChosen(QComboBox* list, int index) {
    if (m_firstActivation) {
        return;
    }
    for (QComboBox* unitList : {m_comboFlowUnit, m_comboTempUnit, m_comboPressUnit}) {
        unitList->setEnabled(false);
    }
    QString request;
    if (list == m_comboFlowUnit) {
        request = QStringLiteral("S 22 %1\r").arg(tables::UnitCodeOfIndex(index));
    } else if (list == m_comboTempUnit) {
        request = QStringLiteral("S 38 %1\r").arg(index);
    } else {
        request = QStringLiteral("S 36 %1\r").arg(index);
    }
    auto& params = m_services.params;
    m_services.conversations.run(
        this,
        [&params, request] {
            QString reply;
            const bool written = params.serialLink().SendSetting(request, reply);
            params.RefreshUnitNames();
            return std::make_pair(params.units(), written);
        },
        [this, list](const std::pair<tables::CurrentUnits, bool>& result) {
            const tables::CurrentUnits& units = result.first;
            const bool written = result.second;
            // The meter may have refused the choice: the list shows what it reports.
            if (list == m_comboFlowUnit) {
                selectFromMeter(list, units.FlowUnitCode);
            } else if (list == m_comboTempUnit) {
                selectFromMeter(list, units.TempUnitCode);
            } else {
                selectFromMeter(list, units.PressUnitCode);
            }
            QTimer::singleShot(std::chrono::milliseconds(100), this, [this, list, written] {
                UpdateCfgScreen([this, list, written] {
                    if (!written) {
                        // The list shows the unit the meter reports, and that the choice did
                        // not reach it.
                        m_staleMarks.markShown(list, notWrittenWhy());
                    }
                    for (QComboBox* unitList :
                         {m_comboFlowUnit, m_comboTempUnit, m_comboPressUnit}) {
                        unitList->setEnabled(true);
                    }
                    emit editorFinished(list->objectName());
                });
            });
        });
}

void Form_Configure::Check_reset_total_Click() {
    sendMeterCommand(QStringLiteral("Check_reset_total"), QStringLiteral("S 57 2\r"), {});
}

void Form_Configure::Check_Set_Database_CRC_Click() {
    sendMeterCommand(QStringLiteral("Check_Set_Database_CRC"), QStringLiteral("S 57 159\r"),
                     QStringLiteral("You are about to re-calculate and set the CRC for critical "
                                    "data.  OK to proceed ?"));
}

void Form_Configure::sendMeterCommand(const QString& control, const QString& request,
                                      const QString& confirmation) {
    auto& link = m_services.link;
    auto& prompt = m_services.prompt;
    m_services.conversations.run(
        this,
        [&link, &prompt, request, confirmation] {
            if (!confirmation.isEmpty() && !prompt.confirm(confirmation)) {
                return false;
            }
            QString reply;
            (void)link.SendSetting(request, reply);
            if (reply.isEmpty()) {
                prompt.message(QStringLiteral("No response detected"));
            }
            return true;
        },
        [this, control](bool) { emit editorFinished(control); });
}

void Form_Configure::applyDigitalOutputRule() {
    // The pulse settings apply only while the digital output is the pulse output.
    if (m_comboOutputSelect->currentIndex() == 1) {
        m_comboFrequencyOutput->setEnabled(true);
        applyPulseOptionRule();
        return;
    }
    m_comboFrequencyOutput->setEnabled(false);
    for (const char* name : {"Text_maxfreq", "Text_maxflo", "Text_pu", "Text_up"}) {
        field(name)->setEnabled(false);
    }
}

void Form_Configure::applyPulseOptionRule() {
    const int option = m_comboFrequencyOutput->currentIndex();
    field("Text_maxfreq")->setEnabled(option == 0);
    field("Text_maxflo")->setEnabled(option == 0);
    field("Text_pu")->setEnabled(option == 1);
    field("Text_up")->setEnabled(option == 2);
}

void Form_Configure::outputChosen(QComboBox* list, const QString& request) {
    if (m_firstActivation) {
        return;
    }
    // The list stays disabled until the meter's answer is shown: a second choice (a second
    // wheel notch) cannot follow the first before the first is done.
    list->setEnabled(false);
    auto& link = m_services.link;
    m_services.conversations.run(
        this,
        [&link, request] {
            QString reply;
            return link.SendSetting(request, reply);
        },
        [this, list](bool written) {
            UpdateCfgScreen([this, list, written] {
                if (!written) {
                    // The list shows what the meter holds, and that the choice did not reach it.
                    m_staleMarks.showChoiceMarked(list, notWrittenWhy());
                }
                list->setEnabled(true);
                emit editorFinished(list->objectName());
            });
        });
}

void Form_Configure::Combo_gas_select_Click(int index) {
    if (m_firstActivation || index < 0) {
        return;
    }
    const int code = m_comboGas->itemData(index).toInt();
    outputChosen(m_comboGas, QStringLiteral("S 28 %1\r").arg(code));
}

void Form_Configure::Text_mix_pct_Click(int row) {
    if (m_editorRunning || m_firstActivation || m_closing) {
        return;
    }
    m_editorRunning = true;
    const int parameter = m_mixBase + row;
    auto& link = m_services.link;
    auto& prompt = m_services.prompt;
    struct Edited {
        bool written = false;
        bool writeAnswered = false;
        meterlink::MeterValue value;
        std::optional<long long> limit;
    };
    m_services.conversations.run(
        this,
        [&link, &prompt, parameter] {
            Edited e;
            const std::optional<QString> typed =
                prompt.input(QStringLiteral("Enter Gas Percent"), QStringLiteral("KR420 View"));
            if (!typed || typed->isEmpty()) {
                return e;
            }
            const EditorRow percent{"", "", "", parameter, ValueForm::SixDecimals};
            const EditorWrite write = editorWrite(percent, *typed);
            if (!write.refusal.isEmpty()) {
                prompt.message(write.refusal, app::PromptIcon::Warning);
                return e;
            }
            QString reply;
            e.writeAnswered = link.SendSetting(write.request + u'\r', reply);
            e.written = true;
            reply.clear();
            const bool answered = link.SendCommand(QStringLiteral("R %1\r").arg(parameter), reply);
            e.value = meterlink::replyValue(answered, reply);
            e.limit = readMixLimit(link);
            return e;
        },
        [this, row](const Edited& e) {
            m_editorRunning = false;
            const QString control = QStringLiteral("Text_mix_pct(%1)").arg(row);
            if (!e.written) {
                emit editorFinished(control);
                return;
            }
            m_mixValues.at(static_cast<size_t>(row)) = e.value.value;
            m_mixAnswered.at(static_cast<size_t>(row)) = e.value.read();
            QLineEdit* box = m_mixFields.at(row);
            if (!e.writeAnswered) {
                // The meter did not take the percentage: the row says so until it is read again.
                m_staleMarks.showMarked(box, notWrittenText(), notWrittenWhy());
                applyMixCheck(mixCheck(e.limit));
                emit editorFinished(control);
                return;
            }
            m_staleMarks.show(
                box, e.value.read()
                         ? app::Reading{tables::MaskFormat(e.value.value, u"0.000000"), true, {}}
                         : app::Reading{app::notReadMark(), false, e.value.why()});
            applyMixCheck(mixCheck(e.limit));
            UpdateCfgScreen([this, control] { emit editorFinished(control); });
        });
}

void Form_Configure::Check_Normalize_Gas_Pct_Click() {
    if (m_editorRunning || m_firstActivation) {
        return;
    }
    const QString control = QStringLiteral("Check_Normalize_Gas_Pct");
    // A component the meter did not give shows 0 like a real 0: scaling the mix around it
    // would write that 0 into the meter.
    if (const QStringList unread = unansweredComponents(m_mixAnswered); !unread.isEmpty()) {
        const app::PromptOwner owner(this); // the box stands over this window, not the main one
        m_services.prompt.notify(
            QStringLiteral("The meter has not given the percentage of %1.\nThe mix cannot be "
                           "scaled without it; nothing was written to the meter. The mix is "
                           "read again: press \"Normalize Gas %\" once it shows.")
                .arg(unread.join(QStringLiteral(", "))),
            app::PromptIcon::Warning);
        m_editorRunning = true;
        UpdateCfgScreen([this, control] {
            m_editorRunning = false;
            emit editorFinished(control);
        });
        return;
    }
    m_editorRunning = true;
    const MixValues scaled = normaliseMix(m_mixValues);
    showPercentages({scaled, m_mixAnswered});
    auto& link = m_services.link;
    auto& prompt = m_services.prompt;
    m_services.conversations.run(
        this,
        [&link, &prompt, base = m_mixBase, scaled] {
            const QStringList unanswered = unansweredComponents(writeMix(link, base, scaled));
            if (!unanswered.isEmpty()) {
                prompt.message(QStringLiteral("The meter did not answer the write of %1.\nThe "
                                              "mix shows what the meter holds now.")
                                   .arg(unanswered.join(QStringLiteral(", "))),
                               app::PromptIcon::Warning);
            }
            return true;
        },
        [this, control](bool) {
            // What the meter now holds, not what was sent.
            UpdateCfgScreen([this, control] {
                m_editorRunning = false;
                emit editorFinished(control);
            });
        });
}

} // namespace config
