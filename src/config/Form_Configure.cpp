#include "config/Form_Configure.h"

#include "app/AppInfo.h"
#include "app/AppState.h"
#include "app/Conversation.h"
#include "app/MeterActions.h"
#include "link/ParameterAccess.h"
#include "link/SerialLink.h"
#include "tables/NumberFormat.h"
#include "ui/AlarmLines.h"
#include "ui/WindowLayout.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace config {

using ui::placeTwips;
using ui::twips;

namespace {

// A read-only or click-to-edit field with its caption, one row of a frame.
struct FieldRow {
    const char* caption;
    const char* name;
    bool list = false;
};

void addRows(QFrame* frame, std::initializer_list<FieldRow> rows, int labelWidth = 1300) {
    int y = 360;
    for (const auto& row : rows) {
        auto* label = new QLabel(QLatin1String(row.caption), frame);
        ui::placeTwips(label, 120, y, labelWidth, 300);
        QWidget* field = nullptr;
        if (row.list) {
            field = new QComboBox(frame);
        } else {
            auto* edit = new QLineEdit(frame);
            edit->setReadOnly(true);
            field = edit;
        }
        field->setObjectName(QLatin1String(row.name));
        ui::placeTwips(field, 120 + labelWidth, y, frame->width() * 15 - labelWidth - 240, 300);
        y += 360;
    }
}

} // namespace

Form_Configure::Form_Configure(app::Services& services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint),
      m_services(services) {
    setObjectName(QStringLiteral("Form_Configure"));
    setWindowTitle(QStringLiteral("Configure"));
    buildWindow();
    m_timerPageUpdate.setObjectName(QStringLiteral("Timer_page_update"));
    m_timerPageUpdate.setInterval(std::chrono::milliseconds(750));
    m_tmrShutDown.setObjectName(QStringLiteral("tmrShutDown"));
    m_tmrShutDown.setInterval(std::chrono::milliseconds(100));
}

QFrame* Form_Configure::addFrame(const char* name, const QString& header, int x, int y, int w,
                                 int h) {
    auto* frame = new QFrame(this);
    frame->setObjectName(QLatin1String(name));
    ui::placeTwips(frame, x, y, w, h);
    ui::placeTwips(ui::boldLabel(header, frame), 0, 0, w, 300);
    return frame;
}

void Form_Configure::buildWindow() {
    ui::setUpFixedWhiteWindow(this, 17475, 10320);

    addRows(addFrame("frmMeterInfo", QStringLiteral("Meter Info"), 120, 120, 3495, 3015),
            {{"Firmware", "Text_main_version"},
             {"Password Level", "lblPasswordLevel"},
             {"Serial", "Text_serial_nb"},
             {"Main SN", "Text_mb_sn"},
             {"Bridge SN", "Text_bb_sn"},
             {"Sensor SN", "Text_sns_sn"},
             {"Alarm Codes", "Text_alarm"}});
    addRows(addFrame("Frame2", QStringLiteral("Meter Settings"), 120, 3240, 3495, 3135),
            {{"Pipe ID", "Text_pipe_id"},
             {"Cutoff", "Text_cutoff"},
             {"Filter", "Text_filter"},
             {"Ref.Temp", "Text_ref_temp"},
             {"Ref.Pressure", "Text_pressure"},
             {"Password", "Text_pswd"},
             {"Kfact", "Text_kfact"}});
    QFrame* units = addFrame("Frame1", QStringLiteral("Unit Select"), 120, 6600, 3495, 1575);
    addRows(units, {{"Flow Units", "Combo_flo_unit", true},
                    {"Temp. Units", "Combo_temp_unit", true},
                    {"Pressure Units", "Combo_press_unit", true}});
    m_comboFlowUnit = units->findChild<QComboBox*>(QStringLiteral("Combo_flo_unit"));
    m_comboTempUnit = units->findChild<QComboBox*>(QStringLiteral("Combo_temp_unit"));
    m_comboPressUnit = units->findChild<QComboBox*>(QStringLiteral("Combo_press_unit"));
    addRows(addFrame("Frame4", QStringLiteral("Alarm Limits"), 120, 8280, 3495, 1935),
            {{"High Flow Limit", "Text_hiflolmt"},
             {"Low Flow Limit", "Text_loflolmt"},
             {"High Temp Limit", "Text_hitmplmt"},
             {"Low Temp Limit", "Text_lotmplmt"}},
            1700);
    addFrame("frmProcessVariables", QStringLiteral("Process Variables"), 4200, 120, 9495, 1575);

    m_frameGas = addFrame("Frame_gas_select", QStringLiteral("Gas-Mix"), 4200, 1800, 4335, 3375);
    auto* gasCaption = new QLabel(QStringLiteral("Gas Type"), m_frameGas);
    ui::placeTwips(gasCaption, 120, 360, 1000, 300);
    m_comboGas = new QComboBox(m_frameGas);
    m_comboGas->setObjectName(QStringLiteral("Combo_gas_select"));
    ui::placeTwips(m_comboGas, 1200, 360, 3015, 300);
    for (int i = 0; i < 12; ++i) {
        auto* caption = new QLabel(m_frameGas);
        caption->setObjectName(QStringLiteral("Label_gas_pct(%1)").arg(i));
        ui::placeTwips(caption, 120 + (i / 6) * 2100, 720 + (i % 6) * 330, 1000, 300);
        auto* field = new QLineEdit(QStringLiteral("000.000000"), m_frameGas);
        field->setObjectName(QStringLiteral("Text_mix_pct(%1)").arg(i));
        field->setReadOnly(true);
        ui::placeTwips(field, 1140 + (i / 6) * 2100, 720 + (i % 6) * 330, 960, 300);
        m_mixFields << field;
    }
    auto* total = new QLabel(QStringLiteral("TOTAL    100.000000%"), m_frameGas);
    total->setObjectName(QStringLiteral("Label_Mix_Total"));
    ui::placeTwips(total, 2520, 2880, 1800, 300);

    addFrame("Frame5", QStringLiteral("4-20 mA Output Configuration"), 4200, 5520, 4335, 1935);
    auto* alarms = addFrame("Frame11", QStringLiteral("Current Alarms"), 8760, 1800, 4935, 4455);
    for (int i = 0; i < 12; ++i) {
        // Slot 9 has no visible place: a tenth message is not shown.
        QWidget* parent = i == 9 ? static_cast<QWidget*>(this) : alarms;
        auto* slot = new QLabel(parent);
        slot->setObjectName(QStringLiteral("lblAlarms(%1)").arg(i));
        slot->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
        if (i == 9) {
            ui::placeTwips(slot, 0, 0, 15, 300);
        } else {
            ui::placeTwips(slot, 120, i < 9 ? 360 + 360 * i : 3600 + 360 * (i - 10), 4700, 300);
        }
        m_alarmSlots << slot;
    }
    m_digOutLine = new QFrame(this);
    m_digOutLine->setFrameShape(QFrame::HLine);
    ui::placeTwips(m_digOutLine, 8760, 6360, 4800, 30);
    m_frameDigOut = addFrame("Frame_dig_out_select", QStringLiteral("Digital Output Select"), 8760,
                             6600, 4935, 855);
    m_frameFreq = addFrame("Frame_feq_settings", QStringLiteral("Pulse Output Configuration"), 8760,
                           7560, 4935, 2295);

    struct Button {
        const char* name;
        const char* caption;
        int y;
        const char* background;
    };
    for (const Button& b : {Button{"Check_reset_total", "Reset Total", 240, "#656565"},
                            Button{"Check_Set_Database_CRC", "Reset CRC", 1200, "#656565"},
                            Button{"Check_Normalize_Gas_Pct", "Normalize Gas %", 2160, "#656565"},
                            Button{"Check_display", "Display Setting", 8400, "#123456"},
                            Button{"Check_rs485", "Serial COM Settings", 9360, "#123456"}}) {
        ui::placeTwips(ui::mainButton(b.name, QLatin1String(b.caption), b.background, this), 14160,
                       b.y, 3060, 675);
    }
    m_normalize = findChild<QPushButton*>(QStringLiteral("Check_Normalize_Gas_Pct"));
    m_normalize->hide();
    m_normalize->setEnabled(false);
}

void Form_Configure::placeOn(QWidget* mainWindow) {
    if (mainWindow == nullptr) {
        return;
    }
    const QRect main = mainWindow->frameGeometry();
    ui::moveOnScreen(this, {main.center().x() - width() / 2, main.top()});
}

void Form_Configure::load(QWidget* mainWindow) {
    setWindowTitle(app::AppTitle());
    m_firstActivation = true;
    placeOn(mainWindow);

    struct LoadReplies {
        int gasLock = 0;
        long long optionFlags = 0;
    };
    auto& link = m_services.link;
    m_services.conversations.run(
        this,
        [&link] {
            LoadReplies r;
            QString reply;
            (void)link.SendCommand(QStringLiteral("R 109\r"), reply);
            r.gasLock =
                static_cast<int>(tables::LeadingNumber(meterlink::valueField(reply).left(1)));
            (void)link.SendCommand(QStringLiteral("R 247\r"), reply);
            r.optionFlags = tables::LeadingInteger(meterlink::valueField(reply));
            return r;
        },
        [this](LoadReplies r) {
            applyLoad(r.gasLock, r.optionFlags);
            emit loaded();
        });
}

void Form_Configure::applyLoad(int gasLock, long long optionFlags) {
    // A locked gas selection stays inert for the life of the window.
    m_gasLocked = gasLock != 0;
    m_frameGas->setEnabled(!m_gasLocked);
    m_comboGas->setEnabled(!m_gasLocked);
    for (QWidget* field : m_mixFields) {
        field->setEnabled(!m_gasLocked);
    }
    m_normalize->setVisible(!m_gasLocked); // enabled later by the gas display

    const bool pulseOutputs = (optionFlags & 1) != 0;
    m_frameFreq->setVisible(pulseOutputs);
    m_frameDigOut->setVisible(pulseOutputs);
    m_digOutLine->setVisible(pulseOutputs);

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

void Form_Configure::showWindow(QWidget* mainWindow) {
    placeOn(mainWindow);
    show();
    raise();
    activateWindow();
}

void Form_Configure::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_firstActivation) {
        // While this window is up the main window stops polling the meter.
        m_services.state.ConfigActive = true;
        m_firstActivation = false;
    }
}

void Form_Configure::closeEvent(QCloseEvent* event) {
    // The window stays loaded for the next "Configure"; the main window resumes its readings.
    event->accept();
    m_services.state.ConfigActive = false;
    m_firstActivation = true;
}

} // namespace config
