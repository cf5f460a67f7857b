// The configuration window's construction: its frames, fields, lists and buttons at their twip
// places, and the signals that tie each control to its handler.

#include "config/Editors.h"
#include "config/Form_Configure.h"
#include "config/GasMix.h"
#include "link/Protocol.h"
#include "ui/ChoiceList.h"
#include "ui/WindowLayout.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <array>

namespace config {

namespace {

constexpr int kRowStep = 360;
constexpr int kRowHeight = 300;

// Locked fields: shown, never typed into.
const QString kReadOnlyStyle = QStringLiteral("QLineEdit { background-color: #ECF5F5; }");

} // namespace

// Builds a frame of this window at twip places, with its header as a bold label across the frame's
// full width on the top row.
QFrame* Form_Configure::addFrame(const char* name, const QString& header, int x, int y, int w,
                                 int h) {
    auto* frame = new QFrame(this);
    frame->setObjectName(QLatin1String(name));
    ui::placeTwips(frame, x, y, w, h);
    ui::placeTwips(ui::boldLabel(header, frame), 0, 0, w, kRowHeight);
    return frame;
}

// Places the caption, then the field just to the right of the caption's width. Fields start
// read-only and tinted, and are stored in m_fields under their object name so that field(name) can
// find them. For example, at x 120 with a label width of 1500, the field starts at 1620.
QLineEdit* Form_Configure::addField(QWidget* frame, const char* caption, const char* name, int x,
                                    int y, int labelWidth, int fieldWidth) {
    ui::placeTwips(new QLabel(QLatin1String(caption), frame), x, y, labelWidth, kRowHeight);
    auto* edit = new QLineEdit(frame);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    edit->setStyleSheet(kReadOnlyStyle);
    ui::placeTwips(edit, x + labelWidth, y, fieldWidth, kRowHeight);
    m_fields.insert(QLatin1String(name), edit);
    return edit;
}

// A null caption means no label is drawn, but the list still starts labelWidth to the right of x.
// The list sits 15 twips higher and is 30 taller than a row: from y−15 to y+315 against a field's
// y to y+300, so its drop-down is centred on the row.
QComboBox* Form_Configure::addList(QWidget* frame, const char* caption, const char* name, int x,
                                   int y, int labelWidth, int fieldWidth) {
    if (caption != nullptr) {
        ui::placeTwips(new QLabel(QLatin1String(caption), frame), x, y, labelWidth, kRowHeight);
    }
    // Every list of this window acts on a choice: a wheel turn over it alone chooses nothing.
    auto* list = new ui::ChoiceList(frame);
    list->setObjectName(QLatin1String(name));
    ui::placeTwips(list, x + labelWidth, y - 15, fieldWidth, kRowHeight + 30);
    return list;
}

// Clearing the style sheet removes the read-only tint, which marks the field as one that can be
// clicked. The kClickedControl property carries the row's control name; eventFilter uses it to
// look up the editor row when the left button is released over the field.
void Form_Configure::makeEditable(QLineEdit* field, const EditorRow& row) {
    // Still read-only: a click opens the editor, the text is never typed over.
    field->setStyleSheet(QString());
    field->setCursor(Qt::PointingHandCursor);
    field->setToolTip(QLatin1String(row.tip));
    field->setProperty(kClickedControl, QLatin1String(row.control));
    field->installEventFilter(this);
}

void Form_Configure::buildWindow() {
    // A fixed-size window. All places below are in twips inside these 17475 × 10320 bounds.
    ui::setUpFixedWhiteWindow(this, 17475, 10320);

    // Two vertical rules divide the window into three columns: the left frames at x 120 to 3615,
    // the middle panes, and the buttons at x 14160.
    for (int x : {3900, 13875}) {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::VLine);
        line->setGeometry(ui::twips(x), 0, 2, height());
    }
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    ui::placeTwips(rule, 4200, 5280, 4200, 30);

    auto* info = addFrame("frmMeterInfo", QStringLiteral("Meter Info"), 120, 120, 3495, 3015);
    int y = kRowStep;
    // An empty name marks the Password Level row. That row gets a plain label (m_passwordLevel)
    // instead of a field, so it is not in m_fields. Seven rows at steps of 360 put the last one at
    // 2520, ending at 2820, inside the frame's height of 3015.
    for (const auto& [caption, name] :
         {std::pair{"Firmware", "Text_main_version"}, std::pair{"Password Level", ""},
          std::pair{"Serial", "Text_serial_nb"}, std::pair{"Main SN", "Text_mb_sn"},
          std::pair{"Bridge SN", "Text_bb_sn"}, std::pair{"Sensor SN", "Text_sns_sn"},
          std::pair{"Alarm Codes", "Text_alarm"}}) {
        if (*name == '\0') {
            ui::placeTwips(new QLabel(QLatin1String(caption), info), 120, y, 1500, kRowHeight);
            m_passwordLevel = new QLabel(info);
            m_passwordLevel->setObjectName(QStringLiteral("lblPasswordLevel"));
            ui::placeTwips(m_passwordLevel, 1620, y, 1800, kRowHeight);
        } else {
            addField(info, caption, name, 120, y, 1500, 1800);
        }
        y += kRowStep;
    }

    // The same seven-row layout as Meter Info. Its last row ends at 2820, inside the frame's
    // height of 3135.
    auto* settings = addFrame("Frame2", QStringLiteral("Meter Settings"), 120, 3240, 3495, 3135);
    y = kRowStep;
    for (const auto& [caption, name] :
         {std::pair{"Pipe ID", "Text_pipe_id"}, std::pair{"Cutoff", "Text_cutoff"},
          std::pair{"Filter", "Text_filter"}, std::pair{"Ref.Temp", "Text_ref_temp"},
          std::pair{"Ref.Pressure", "Text_pressure"}, std::pair{"Password", "Text_pswd"},
          std::pair{"Kfact", "Text_kfact"}}) {
        addField(settings, caption, name, 120, y, 1500, 1800);
        y += kRowStep;
    }

    auto* units = addFrame("Frame1", QStringLiteral("Unit Select"), 120, 6600, 3495, 1575);
    // Each unit list's position is turned into a unit code by unitChosen. Only the flow list maps
    // positions through a table; the temperature and pressure lists write the position itself.
    m_comboFlowUnit = addList(units, "Flow Units", "Combo_flo_unit", 120, 360, 1400, 1850);
    m_comboTempUnit = addList(units, "Temp. Units", "Combo_temp_unit", 120, 720, 1400, 1850);
    m_comboPressUnit = addList(units, "Pressure Units", "Combo_press_unit", 120, 1080, 1400, 1850);
    for (QComboBox* list : {m_comboFlowUnit, m_comboTempUnit, m_comboPressUnit}) {
        list->setToolTip(QStringLiteral("Choose to change the meter's unit"));
        // Only a user's choice writes: a selection made by a refresh never emits activated().
        connect(list, &QComboBox::activated, this,
                [this, list](int index) { unitChosen(list, index); });
    }

    auto* limits = addFrame("Frame4", QStringLiteral("Alarm Limits"), 120, 8280, 3495, 1935);
    y = kRowStep;
    for (const auto& [caption, name] : {std::pair{"High Flow Limit", "Text_hiflolmt"},
                                        std::pair{"Low Flow Limit", "Text_loflolmt"},
                                        std::pair{"High Temp Limit", "Text_hitmplmt"},
                                        std::pair{"Low Temp Limit", "Text_lotmplmt"}}) {
        addField(limits, caption, name, 120, y, 1500, 1750);
        y += kRowStep;
    }

    auto* process =
        addFrame("frmProcessVariables", QStringLiteral("Process Variables"), 4200, 120, 9495, 1575);
    struct Cell {
        const char* caption;
        const char* name;
        int column;
        int row;
    };
    for (const Cell& c :
         {Cell{"Flow", "Text_flo_eng", 0, 0}, Cell{"Total", "Text_total", 0, 1},
          Cell{"Massflow", "Text_vel", 0, 2}, Cell{"Temperature", "Text_temp", 1, 0},
          Cell{"CSV", "Text_csv", 1, 1}, Cell{"Elapsed Time", "Text_elapsed", 1, 2},
          Cell{"GHV", "Text_GHV", 2, 0}, Cell{"Density", "Text_density", 2, 1}}) {
        // Each cell is placed by column and row. For example, Temperature (column 1, row 0) lands
        // at x 3270, y 360, and Density (column 2, row 1) at x 6420, y 720.
        addField(process, c.caption, c.name, 120 + c.column * 3150, kRowStep + c.row * kRowStep,
                 1300, 1750);
    }

    // The gas frame is a little wider than drawn at the design font, so that "Carbon Dioxide"
    // and a full "000.000000" fit at any default font; the Current Alarms frame gives up the
    // room on its right.
    m_frameGas = addFrame("Frame_gas_select", QStringLiteral("Gas-Mix"), 4200, 1800, 4950, 3375);
    m_comboGas = addList(m_frameGas, "Gas Type", "Combo_gas_select", 0, 360, 1200, 3015);
    // The place of each mix row (column, y), in row order: the reserved row sits below the rest.
    struct MixPlace {
        int column;
        int y;
    };
    // In column 1, rows 9, 10 and 11 are placed at y 2520, 1800 and 2160, so the row with index 9
    // is drawn lowest.
    constexpr std::array<MixPlace, kMixRows> kMixPlaces{
        MixPlace{0, 720},  MixPlace{0, 1080}, MixPlace{0, 1440}, MixPlace{0, 1800},
        MixPlace{0, 2160}, MixPlace{0, 2520}, MixPlace{1, 720},  MixPlace{1, 1080},
        MixPlace{1, 1440}, MixPlace{1, 2520}, MixPlace{1, 1800}, MixPlace{1, 2160}};
    for (int i = 0; i < kMixRows; ++i) {
        const MixPlace& row = kMixPlaces.at(static_cast<size_t>(i));
        // Column 0 has its caption at 0 and its field at 1440; column 1 has its caption at 2640
        // and its field at 3720. The caption width is fieldX − labelX − 60, which is 1380 or 1020.
        const int labelX = row.column == 0 ? 0 : 2640;
        const int fieldX = row.column == 0 ? 1440 : 3720;
        auto* caption =
            new QLabel(QLatin1String(kMixCaptions.at(static_cast<size_t>(i))), m_frameGas);
        caption->setObjectName(QStringLiteral("Label_gas_pct(%1)").arg(i));
        ui::placeTwips(caption, labelX, row.y, fieldX - labelX - 60, kRowHeight);
        m_mixCaptions << caption;
        auto* mix = new QLineEdit(QStringLiteral("000.000000"), m_frameGas);
        mix->setObjectName(QStringLiteral("Text_mix_pct(%1)").arg(i));
        mix->setReadOnly(true);
        ui::placeTwips(mix, fieldX, row.y, 1200, kRowHeight);
        mix->setCursor(Qt::PointingHandCursor);
        mix->setToolTip(QStringLiteral("Click to change this component's percentage"));
        // eventFilter checks kMixRow before kClickedControl, so a click on a mix row goes to
        // Text_mix_pct_Click with this index.
        mix->setProperty(kMixRow, i);
        mix->installEventFilter(this);
        // The hidden row is still added to m_mixFields and m_mixCaptions. This keeps a list index
        // equal to the row number, which Text_mix_pct_Click adds to m_mixBase to form the
        // parameter.
        if (i == kHiddenMixRow) { // a reserved component: never shown
            caption->hide();
            mix->hide();
        }
        m_mixFields << mix;
    }
    m_mixTotal = new QLabel(QStringLiteral("TOTAL    100.000000%"), m_frameGas);
    m_mixTotal->setObjectName(QStringLiteral("Label_Mix_Total"));
    ui::placeTwips(m_mixTotal, 2640, 2880, 2280, kRowHeight);
    m_frameGas->setAutoFillBackground(true);
    connect(m_comboGas, &QComboBox::activated, this, &Form_Configure::Combo_gas_select_Click);

    auto* output =
        addFrame("Frame5", QStringLiteral("4-20 mA Output Configuration"), 4200, 5520, 4335, 1935);
    m_comboDataSelect =
        addList(output, "Data Select", "Combo_420_data_select", 120, 360, 1800, 2300);
    // The item's position is the value written: the activated index goes straight into
    // plainSetRequest for AnalogOutputData.
    m_comboDataSelect->addItems({QStringLiteral("Flow"), QStringLiteral("Temp")});
    addField(output, "20 mA Value", "Text_20maFlo", 120, 720, 1800, 2300);
    addField(output, "4 mA Value", "Text_4maFlo", 120, 1080, 1800, 2300);
    m_comboNamur = addList(output, "Namur Fault Action", "Combo_namur", 120, 1440, 1800, 2300);
    m_comboNamur->addItems(
        {QStringLiteral("Not used"), QStringLiteral("3.6 mA"), QStringLiteral("21 mA")});
    // Until the first refresh the lists show their start texts.
    m_comboDataSelect->setPlaceholderText(QStringLiteral("Data Select"));
    // An index of −1 shows the placeholder. Setting it from code never emits activated(), so
    // nothing is written.
    m_comboDataSelect->setCurrentIndex(-1);
    m_comboNamur->setPlaceholderText(QStringLiteral("Not used"));
    m_comboNamur->setCurrentIndex(-1);
    connect(m_comboDataSelect, &QComboBox::activated, this, [this](int index) {
        outputChosen(m_comboDataSelect,
                     meterlink::plainSetRequest(meterlink::Parameter::AnalogOutputData, index));
    });
    connect(m_comboNamur, &QComboBox::activated, this, [this](int index) {
        outputChosen(m_comboNamur,
                     meterlink::plainSetRequest(meterlink::Parameter::NamurCurrent, index));
    });

    auto* alarms = addFrame("Frame11", QStringLiteral("Current Alarms"), 9300, 1800, 4395, 4455);
    // The twelve slots are 345 twips apart. The last one starts at 345 + 345 × 11 = 4140 and ends
    // at 4440, inside the frame's height of 4455.
    for (int i = 0; i < 12; ++i) {
        // Every slot has a row of its own, in the order the messages are decoded.
        auto* slot = new QLabel(alarms);
        slot->setObjectName(QStringLiteral("lblAlarms(%1)").arg(i));
        slot->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
        ui::placeTwips(slot, 120, 345 + 345 * i, 4200, kRowHeight);
        m_alarmSlots << slot;
    }

    m_digOutLine = new QFrame(this);
    m_digOutLine->setFrameShape(QFrame::HLine);
    ui::placeTwips(m_digOutLine, 8760, 6360, 4800, 30);
    m_frameDigOut = addFrame("Frame_dig_out_select", QStringLiteral("Digital Output Select"), 8760,
                             6600, 4935, 855);
    // Without a caption, a label width of 0 starts the list at x 120, the frame's left margin.
    m_comboOutputSelect = addList(m_frameDigOut, nullptr, "cmbOutputSelect", 120, 400, 0, 4600);
    // The order of these items matters: the index is written as DigitalOutput, and
    // applyDigitalOutputRule treats index 1 as the pulse output.
    m_comboOutputSelect->addItems(
        {QStringLiteral("None"), QStringLiteral("Pulse Output"), QStringLiteral("High Flow Alarm"),
         QStringLiteral("Low Flow Alarm"), QStringLiteral("High Temperature Alarm"),
         QStringLiteral("Low Temperature Alarm"), QStringLiteral("System Alarm")});
    m_frameFreq = addFrame("Frame_feq_settings", QStringLiteral("Pulse Output Configuration"), 8760,
                           7560, 4935, 2295);
    connect(m_comboOutputSelect, &QComboBox::activated, this, [this](int index) {
        outputChosen(m_comboOutputSelect,
                     meterlink::plainSetRequest(meterlink::Parameter::DigitalOutput, index));
    });
    m_comboFrequencyOutput =
        addList(m_frameFreq, "Pulse Option", "cmbFrequencyOutput", 120, 360, 1700, 2900);
    // applyPulseOptionRule reads these positions: 0 enables the maximum frequency and flow fields,
    // 1 the pulses-per-unit field, and 2 the units-per-pulse field.
    m_comboFrequencyOutput->addItems({QStringLiteral("Max Flow & Max Frequency"),
                                      QStringLiteral("Pulses per Unit"),
                                      QStringLiteral("Units per Pulses")});
    // Until the first refresh the pulse fields show their start texts.
    addField(m_frameFreq, "Max Frequency", "Text_maxfreq", 120, 720, 1700, 2900)
        ->setText(QStringLiteral("Max Freq="));
    addField(m_frameFreq, "Max Flow", "Text_maxflo", 120, 1080, 1700, 2900)
        ->setText(QStringLiteral("Maxflo="));
    addField(m_frameFreq, "Pulses Per Unit", "Text_pu", 120, 1440, 1700, 2900)
        ->setText(QStringLiteral("P/u="));
    addField(m_frameFreq, "Units Per Pulse", "Text_up", 120, 1800, 1700, 2900)
        ->setText(QStringLiteral("U/p="));

    // Every editor row's control must be one of the fields added above. makeEditable uses the
    // pointer that field() returns for it without a check.
    for (const EditorRow& row : editorRows()) {
        makeEditable(field(row.control), row);
    }
    // Whoever changes these selections, the pulse fields follow them.
    connect(m_comboOutputSelect, &QComboBox::currentIndexChanged, this,
            &Form_Configure::applyDigitalOutputRule);
    connect(m_comboFrequencyOutput, &QComboBox::currentIndexChanged, this,
            &Form_Configure::applyPulseOptionRule);

    struct Button {
        const char* name;
        const char* caption;
        int y;
        const char* background;
        const char* tip;
    };
    // The buttons are 675 tall in the right column. Their y values are 960 apart within each
    // group, with larger gaps between the groups.
    for (const Button& b : {Button{"Check_reset_total", "Reset Total", 240, "#656565",
                                   "Sets the meter's total and elapsed time to zero"},
                            Button{"Check_Set_Database_CRC", "Reset CRC", 1200, "#656565",
                                   "Recalculates the checksum of the meter's critical data"},
                            Button{"Check_Normalize_Gas_Pct", "Normalize Gas %", 2160, "#656565",
                                   "Scales the gas mix to 100 %"},
                            Button{"Check_save_config", "Save Configuration…", 3360, "#123456",
                                   "Saves every setting of the meter to a file"},
                            Button{"Check_compare_config", "Compare with File…", 4320, "#123456",
                                   "Shows which settings differ from a saved file"},
                            Button{"Check_restore_config", "Restore from File…", 5280, "#123456",
                                   "Writes the settings of a saved file that differ"},
                            Button{"Check_display", "Display Setting", 8400, "#123456",
                                   "What the meter's display shows"},
                            Button{"Check_rs485", "Serial COM Settings", 9360, "#123456",
                                   "The meter's field-bus settings"}}) {
        // The button's object name is what the findChild calls below look up, so each name in this
        // table must match one of those calls.
        auto* button = ui::mainButton(b.name, QString::fromUtf8(b.caption), b.background, this);
        button->setToolTip(QLatin1String(b.tip));
        ui::placeTwips(button, 14160, b.y, 3060, 675);
    }
    // The normalise button starts hidden and disabled, and it is kept in a member instead of being
    // found again later.
    m_normalize = findChild<QPushButton*>(QStringLiteral("Check_Normalize_Gas_Pct"));
    m_normalize->hide();
    m_normalize->setEnabled(false);
    connect(findChild<QPushButton*>(QStringLiteral("Check_reset_total")), &QPushButton::clicked,
            this, &Form_Configure::Check_reset_total_Click);
    connect(findChild<QPushButton*>(QStringLiteral("Check_Set_Database_CRC")),
            &QPushButton::clicked, this, &Form_Configure::Check_Set_Database_CRC_Click);
    connect(m_normalize, &QPushButton::clicked, this,
            &Form_Configure::Check_Normalize_Gas_Pct_Click);
    connect(findChild<QPushButton*>(QStringLiteral("Check_display")), &QPushButton::clicked, this,
            &Form_Configure::Check_display_Click);
    connect(findChild<QPushButton*>(QStringLiteral("Check_rs485")), &QPushButton::clicked, this,
            &Form_Configure::Check_rs485_Click);
    connect(findChild<QPushButton*>(QStringLiteral("Check_save_config")), &QPushButton::clicked,
            this, &Form_Configure::Check_save_config_Click);
    // Compare and restore share openConfigFile; the flag passed here tells it which kind of window
    // to open.
    connect(findChild<QPushButton*>(QStringLiteral("Check_compare_config")), &QPushButton::clicked,
            this, [this] { openConfigFile(false); });
    connect(findChild<QPushButton*>(QStringLiteral("Check_restore_config")), &QPushButton::clicked,
            this, [this] { openConfigFile(true); });
}

} // namespace config
