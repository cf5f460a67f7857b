/*
 * The data logger's window: the user picks a workbook file, up to six quantities and a sample
 * time, then starts or stops the run held by m_run. A one-second timer reads the selected
 * parameters through m_preview, fills the preview grid and passes the readings to m_values. m_run
 * draws its column titles and values through the two callbacks given at construction. A start
 * first goes through m_startCheck, which checks the selection, sample time and folder; its
 * completion calls m_run.start with the file name taken at the click. The file name is saved when
 * chosen and the sample time on close.
 */
#include "logger/Form_Datalog_Excel.h"

#include "app/AppInfo.h"
#include "app/AppState.h"
#include "app/Conversation.h"
#include "app/LastGood.h"
#include "app/Prompt.h"
#include "link/ParameterAccess.h"
#include "tables/FileHelpers.h"
#include "tables/NumberFormat.h"
#include "ui/ChoiceList.h"
#include "ui/WindowLayout.h"
#include "ui/WindowPlaces.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>

#include <optional>
#include <utility>

namespace logger {

namespace {

// Height of one row of controls, in twips like every position passed to placeTwips.
constexpr int kRowHeight = 300;

// Index i of both arrays belongs to checkbox i, and to offeredParameters().at(i) in
// selectionChanged.
const std::array<const char*, 6> kCheckNames{"CheckBox_CSV",       "CheckBox_Flow",
                                             "CheckBox_Flow_NM3H", "CheckBox_Gas_Temp",
                                             "CheckBox_Total",     "CheckBox_Elapsed_Time"};
const std::array<const char*, 6> kCheckCaptions{"CSV (Current Sense Voltage)",
                                                "Flow",
                                                "Flow NM3/H",
                                                "Gas Temperature",
                                                "Total",
                                                "Elapsed Time"};

// One preview read of a selected parameter: the first read, and the second one that is shown
// when the first answered.
struct PreviewRead {
    int parameter = 0;
    meterlink::MeterValue first;
    // Set only when the first read succeeded; the grid shows this second reading.
    std::optional<meterlink::MeterValue> shown;
};

struct Preview {
    std::vector<PreviewRead> reads;
    tables::CurrentUnits units;
};

// Zero-pads to two digits, e.g. 7 → "07". The lists are filled in order, so an item's index equals
// its value.
QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Text is set only when it differs, so the timer's refresh every second leaves unchanged cells
// alone. A cell with no item yet gets a new one.
void setCell(QTableWidget* grid, int row, int column, const QString& text) {
    if (QTableWidgetItem* item = grid->item(row, column)) {
        if (item->text() != text) {
            item->setText(text);
        }
        return;
    }
    grid->setItem(row, column, new QTableWidgetItem(text));
}

// A cell that holds no value for a reason: muted, with the reason as its tooltip.
void markCell(QTableWidget* grid, int row, int column, const QString& why) {
    QTableWidgetItem* item = grid->item(row, column);
    // No change when there is no item or the reason is the same. An empty reason removes the muted
    // colour, which restores the default.
    if (item == nullptr || item->toolTip() == why) {
        return;
    }
    item->setToolTip(why);
    if (why.isEmpty()) {
        item->setData(Qt::ForegroundRole, QVariant());
    } else {
        item->setForeground(grid->palette().brush(QPalette::PlaceholderText));
    }
}

} // namespace

// m_run gets two callbacks. The titles use the units of the last preview (m_readUnits), or the
// program's current units before any preview. The values are given only while something is
// selected and m_values holds a complete set; otherwise the callback returns nullopt.
Form_Datalog_Excel::Form_Datalog_Excel(app::Services& services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint),
      m_services(services),
      m_run({[this] { return titles(m_readUnits.value_or(m_services.params.units())); },
             [this]() -> std::optional<std::vector<double>> {
                 if (m_selection.empty() || !m_values.complete()) {
                     return std::nullopt;
                 }
                 return m_values.values();
             }}) {
    setObjectName(QStringLiteral("Form_Datalog_Excel"));
    setWindowTitle(QStringLiteral("Data Logger"));
    buildWindow();
    m_tmrUpdateGrid.setObjectName(QStringLiteral("tmrUpdateGrid"));
    // Set to one second here, but the timer is started only in load.
    m_tmrUpdateGrid.setInterval(std::chrono::milliseconds(1000));
    connect(&m_tmrUpdateGrid, &QTimer::timeout, this, &Form_Datalog_Excel::tmrUpdateGrid_Timer);
    connectRun();
}

Form_Datalog_Excel::~Form_Datalog_Excel() {
    // A run still going when the program ends is saved, and every save ends, before the
    // window goes; this half-gone window hears nothing of it.
    m_run.disconnect(this);
    if (m_run.logging()) {
        m_run.stop();
    }
    m_run.waitForSaves();
}

void Form_Datalog_Excel::buildWindow() {
    ui::setUpFixedWhiteWindow(this, 9765, 6165);

    ui::placeTwips(ui::boldLabel(QStringLiteral("Excel Filename"), this), 120, 120, 3000,
                   kRowHeight);
    m_select = ui::mainButton("Check_excel_file_select", QStringLiteral("Select"), "#656565", this);
    ui::placeTwips(m_select, 8040, 60, 1560, 400);
    connect(m_select, &QPushButton::clicked, this,
            &Form_Datalog_Excel::Check_excel_file_select_Click);
    m_txtFileName = new QLineEdit(this);
    m_txtFileName->setObjectName(QStringLiteral("txtDataLogFilename"));
    m_txtFileName->setReadOnly(true);
    m_txtFileName->setEnabled(false);
    ui::placeTwips(m_txtFileName, 120, 540, 9480, kRowHeight);

    ui::placeTwips(ui::boldLabel(QStringLiteral("Data Selection"), this), 120, 960, 3000,
                   kRowHeight);
    for (size_t i = 0; i < m_checks.size(); ++i) {
        auto* box = new QCheckBox(QLatin1String(kCheckCaptions.at(i)), this);
        box->setObjectName(QLatin1String(kCheckNames.at(i)));
        // Boxes stand 330 twips apart: the sixth (i = 5) is at 1260 + 1650 = 2910.
        ui::placeTwips(box, 120, 1260 + static_cast<int>(i) * 330, 3300, kRowHeight);
        connect(box, &QCheckBox::toggled, this, &Form_Datalog_Excel::selectionChanged);
        m_checks.at(i) = box;
    }

    ui::placeTwips(ui::boldLabel(QStringLiteral("Data Preview"), this), 3600, 960, 3000,
                   kRowHeight);
    // Seven rows: row 0 holds the headers set in load, and rows 1–6 hold one selected parameter
    // each.
    m_grid = new QTableWidget(7, 3, this);
    m_grid->setObjectName(QStringLiteral("MSFlexGrid1"));
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setColumnWidth(0, ui::twips(500));
    m_grid->setColumnWidth(1, ui::twips(1500));
    m_grid->setColumnWidth(2, ui::twips(2950));
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->setDefaultSectionSize(ui::twips(300));
    ui::placeTwips(m_grid, 3600, 1260, 6000, 2190);

    ui::placeTwips(ui::boldLabel(QStringLiteral("Logged Values"), this), 120, 3600, 3000,
                   kRowHeight);
    m_textLog = new QPlainTextEdit(this);
    m_textLog->setObjectName(QStringLiteral("Text_log"));
    m_textLog->setReadOnly(true);
    m_textLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_textLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_textLog->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    ui::placeTwips(m_textLog, 120, 3900, 6480, 2100);

    ui::placeTwips(ui::boldLabel(QStringLiteral("Sample Time"), this), 6840, 3600, 2700,
                   kRowHeight);
    const auto list = [this](const char* name, const char* caption, int x, int last) {
        ui::placeTwips(new QLabel(QLatin1String(caption), this), x, 3960, 800, kRowHeight);
        auto* box = new ui::ChoiceList(this);
        box->setObjectName(QLatin1String(name));
        // Hours run 00–24; minutes and seconds run 00–60, 61 items each.
        for (int i = 0; i <= last; ++i) {
            box->addItem(twoDigits(i));
        }
        ui::placeTwips(box, x, 4260, 800, kRowHeight + 30);
        // activated fires only on the user's choice, not on setCurrentIndex, so showSampleTime
        // does not call back into sampleTimeChosen.
        connect(box, &QComboBox::activated, this, [this, box] { sampleTimeChosen(box); });
        return box;
    };
    m_comboHr = list("Combo_hr", "Hrs", 6840, 24);
    ui::placeTwips(new QLabel(QStringLiteral(":"), this), 7680, 4260, 120, kRowHeight);
    m_comboMin = list("Combo_min", "Min", 7800, 60);
    ui::placeTwips(new QLabel(QStringLiteral(":"), this), 8640, 4260, 120, kRowHeight);
    m_comboSec = list("Combo_sec", "Sec", 8760, 60);

    m_enable =
        ui::mainButton("Check_DataLogEnable", QStringLiteral("Start Data Logger"), "#123456", this);
    ui::placeTwips(m_enable, 6840, 5100, 2760, 600);
    connect(m_enable, &QPushButton::clicked, this, &Form_Datalog_Excel::Check_DataLogEnable_Click);

    m_saveStatus = new QLabel(this);
    m_saveStatus->setObjectName(QStringLiteral("lblSaveStatus"));
    m_saveStatus->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    ui::placeTwips(m_saveStatus, 6840, 5760, 2760, kRowHeight);
}

void Form_Datalog_Excel::load(QWidget* mainWindow) {
    // While the window is being filled, selectionChanged ignores any box toggles.
    m_loading = true;
    ui::setUpWindow(this, QStringLiteral("Data Logger"));
    ui::placeWindow(this, [&] { ui::centreOver(this, mainWindow); });
    QSettings settings;
    m_fileName = loadLogFileName(settings);
    m_txtFileName->setText(m_fileName);
    m_grid->clearContents();
    m_grid->setItem(0, 0, new QTableWidgetItem(QStringLiteral("Index")));
    m_grid->setItem(0, 1, new QTableWidgetItem(QStringLiteral("Name")));
    m_grid->setItem(0, 2, new QTableWidgetItem(QStringLiteral("Value")));
    fitPreviewColumns();
    setCaption(m_run.logging());
    m_closing = false;
    // Cleared on every load, so the first preview after opening may read the unit names again.
    m_unitsAsked = false;
    m_tmrUpdateGrid.start();
    m_sampleTime = loadSampleTime(settings);
    showSampleTime(m_sampleTime);
    // The logged lines kept from earlier runs or openings are shown again.
    m_textLog->setPlainText(m_lines.text());
    m_loading = false;
    show();
    raise();
    activateWindow();
}

void Form_Datalog_Excel::setCaption(bool running) {
    // Both the caption and the Select button follow the running state.
    m_enable->setText(running ? QStringLiteral("Stop Data Logger")
                              : QStringLiteral("Start Data Logger"));
    // A run's workbook is fixed when it starts: another file is chosen between runs.
    m_select->setEnabled(!running);
}

void Form_Datalog_Excel::showSampleTime(long long seconds) {
    const SampleTimeParts parts = splitSampleTime(seconds);
    // The indices are the values themselves, since each list starts at 00.
    m_comboHr->setCurrentIndex(parts.hours);
    m_comboMin->setCurrentIndex(parts.minutes);
    m_comboSec->setCurrentIndex(parts.seconds);
}

// The file dialog runs as a conversation. A cancelled dialog changes nothing, and a name that
// workbookFileName rejects is reported and dropped.
void Form_Datalog_Excel::Check_excel_file_select_Click() {
    auto& prompt = m_services.prompt;
    const QString preset = m_fileName;
    m_services.conversations.run(
        this, [&prompt, preset] { return prompt.openFile(preset); },
        [this](const std::optional<QString>& chosen) {
            if (!chosen) {
                return;
            }
            const std::optional<QString> name = workbookNameOrSay(*chosen);
            if (!name) {
                return;
            }
            // The workbook is written as .xlsx: the box and the setting show the real name. A
            // run going on keeps its own file; this one is the next run's.
            m_fileName = *name;
            m_txtFileName->setText(m_fileName);
            QSettings().setValue(QStringLiteral("Log_Setting/Filename"), m_fileName);
        });
}

std::optional<QString> Form_Datalog_Excel::workbookNameOrSay(const QString& chosen) {
    std::optional<QString> name = workbookFileName(chosen);
    if (!name) {
        // The notice is owned by this window, so closeLogger's dismissOpen can close it.
        const app::PromptOwner owner(this);
        m_services.prompt.notify(QStringLiteral("Log Filename needs to be an Excel type"));
    }
    return name;
}

void Form_Datalog_Excel::selectionChanged() {
    if (m_loading) {
        return;
    }
    // The selection is rebuilt in box order, not in the order the boxes were ticked, so column
    // order stays fixed.
    m_selection.clear();
    for (size_t i = 0; i < m_checks.size(); ++i) {
        if (m_checks.at(i)->isChecked()) {
            m_selection.push_back(offeredParameters().at(i));
        }
    }
    m_values.select(m_selection);
    // The run is told only whether anything is selected; the parameters reach it through m_values
    // and the callbacks.
    m_run.selectionChanged(m_selection.empty());
    showPreview();
}

void Form_Datalog_Excel::sampleTimeChosen(QComboBox* list) {
    long long chosen = sampleTimeOf(m_comboHr->currentIndex(), m_comboMin->currentIndex(),
                                    m_comboSec->currentIndex());
    // Choosing 00 seconds when hours and minutes are 00 too becomes 01 second, so the seconds list
    // alone never gives zero.
    if (list == m_comboSec && chosen == 0) {
        m_comboSec->setCurrentIndex(1);
        chosen = 1;
    }
    // A zero made through the hour or minute list is undone while a run goes on. With no run it is
    // stored, and the start check then refuses it.
    if (chosen == 0 && m_run.logging()) {
        showSampleTime(m_sampleTime); // a run keeps its sample time
        return;
    }
    m_sampleTime = chosen;
    m_run.setSampleTime(chosen);
}

QStringList Form_Datalog_Excel::titles() const {
    return titles(m_services.params.units());
}

QStringList Form_Datalog_Excel::titles(const tables::CurrentUnits& units) const {
    QStringList list;
    for (const int parameter : m_selection) {
        list << parameterTitle(parameter, units, m_services.params.catalogue());
    }
    return list;
}

void Form_Datalog_Excel::tmrUpdateGrid_Timer() {
    if (m_closing) {
        m_tmrUpdateGrid.stop();
        return;
    }
    if (m_preview.running()) {
        return; // a slow meter: the next preview starts when this one is done
    }
    // The selection and m_values' version are copied now. m_values can then reject readings made
    // for a selection that changed while this preview ran.
    const std::vector<int> selection = m_selection;
    const int version = m_values.version();
    showPreview(); // the names, with the units as they are now
    // exchange sets m_unitsAsked at once, so only the first tick with a selection may read the
    // units.
    const bool askUnits = !selection.empty() && !std::exchange(m_unitsAsked, true);
    auto& params = m_services.params;
    (void)m_preview.run(
        [&params, selection, askUnits] {
            // Titles need units: read them once when the program has none yet (the main
            // window's readings keep them up to date afterwards).
            if (askUnits && params.units().FlowUnit.isEmpty()) {
                params.RefreshUnitNames();
            }
            Preview preview;
            std::vector<PreviewRead>& reads = preview.reads;
            for (const int parameter : selection) {
                PreviewRead read;
                read.parameter = parameter;
                // Each parameter is read twice; the second read is made only when the first
                // succeeded.
                read.first = params.readValue(parameter);
                if (read.first.read()) {
                    read.shown = params.readValue(parameter);
                }
                reads.push_back(read);
            }
            // The units as the program knew them when the readings came in: a row's header
            // names the units its values were read in.
            preview.units = params.units();
            return preview;
        },
        [this, version](const Preview& preview) {
            // Readings that arrive after the window began closing are dropped.
            if (m_closing) {
                return;
            }
            m_readUnits = preview.units;
            const std::vector<PreviewRead>& reads = preview.reads;
            // Readings of parameters that were ticked while this preview ran are not theirs.
            for (const PreviewRead& read : reads) {
                const meterlink::MeterValue& failed =
                    read.first.read() && read.shown ? *read.shown : read.first;
                // A failed first read is passed on as kNotLogged.
                m_values.take(version, read.parameter, read.first.number().value_or(kNotLogged),
                              read.shown ? read.shown->number() : std::nullopt, failed.why());
            }
            showPreview();
            // The run is told after m_values is updated, so its value callback sees the new
            // readings.
            m_run.readingsArrived();
            emit previewUpdated();
        });
}

void Form_Datalog_Excel::showPreview() {
    // A row shows only its own parameter's value: none until that parameter has been read.
    const QStringList names = titles();
    // Rows past the selection are cleared, so fewer ticks leave no stale rows.
    for (int i = 0; i < 6; ++i) {
        const bool used = i < static_cast<int>(m_selection.size());
        const int parameter = used ? m_selection.at(static_cast<size_t>(i)) : 0;
        const std::optional<double> shown = used ? m_values.shown(parameter) : std::nullopt;
        const QString why = used ? m_values.notShownWhy(parameter) : QString();
        setCell(m_grid, i + 1, 0, used ? QString::number(parameter) : QString());
        setCell(m_grid, i + 1, 1, used ? names.at(i) : QString());
        // A value the meter did not give shows as not read, muted, and says why; a value it gave
        // is plain decimal text with the user's decimal separator, as every number shown.
        const QString value =
            shown
                ? QString::number(*shown, 'g', 15).replace(u'.', tables::displayDecimalSeparator())
                : (why.isEmpty() ? QString() : app::notReadMark());
        setCell(m_grid, i + 1, 2, value);
        markCell(m_grid, i + 1, 2, why);
    }
    fitPreviewColumns();
}

void Form_Datalog_Excel::fitPreviewColumns() {
    // The index and name columns widen to what they show ("Index", "ElapsedTime [Hrs]"), so
    // nothing is cut to "In…"; the value column takes the rest of the grid.
    const QAbstractItemView* view = m_grid;
    // Columns only ever widen: a shorter text later does not shrink them back.
    for (const int column : {0, 1}) {
        if (const int need = view->sizeHintForColumn(column); need > m_grid->columnWidth(column)) {
            m_grid->setColumnWidth(column, need);
        }
    }
}

void Form_Datalog_Excel::Check_DataLogEnable_Click() {
    // While a run goes on, the button stops it.
    if (m_run.logging()) {
        stopRun();
        return;
    }
    // A second click during the check is ignored.
    if (m_startCheck.running()) {
        return;
    }
    // Select stays disabled during the check, so the file cannot change under it; setCaption in
    // the completion enables it again.
    m_select->setEnabled(false);
    m_sampleTime = sampleTimeOf(m_comboHr->currentIndex(), m_comboMin->currentIndex(),
                                m_comboSec->currentIndex());
    // The count, sample time and file name are copied at the click, so changes made during the
    // check do not affect it.
    const auto count = m_selection.size();
    const long long sampleTime = m_sampleTime;
    const QString fileName = m_txtFileName->text();
    auto& prompt = m_services.prompt;
    (void)m_startCheck.run(
        [&prompt, count, sampleTime, fileName] {
            if (count == 0) {
                prompt.message(QStringLiteral("Please choose at least one parameter to log"),
                               app::PromptIcon::Warning, QStringLiteral("Note"));
                return false;
            }
            if (sampleTime == 0) {
                (void)prompt.confirm(
                    QStringLiteral("Sample Time Interval is zero, select it and try again"));
                return false;
            }
            const QString folder = tables::folderOf(fileName);
            if (!QFileInfo(folder).isDir()) {
                if (!prompt.question(
                        QStringLiteral("Directory :") + folder +
                        QStringLiteral(" does not exist.?\nDo you wish to create it?"))) {
                    return false;
                }
                const int code = tables::EnsureFolderPath(folder);
                if (code != tables::FolderReady) {
                    // The folder error code is padded to four digits, e.g. 5 → "0005".
                    prompt.message(QStringLiteral("Error creating folder, Err = ") +
                                   QStringLiteral("%1").arg(code, 4, 10, QLatin1Char('0')));
                    return false;
                }
            }
            if (!tables::writeTestFile(folder, "Write Data")) {
                prompt.message(QStringLiteral("Error creating test file in folder:") + folder +
                                   QStringLiteral(".\n Please change filename or folder."),
                               app::PromptIcon::Error, QStringLiteral("Error"));
                return false;
            }
            return true;
        },
        [this, fileName](bool passed) {
            // A check that passed does not start a run once the window is closing. The run takes
            // m_sampleTime as it is when the check ends.
            const bool starting = passed && !m_closing;
            setCaption(false);
            emit startChecked(starting);
            if (starting) {
                // The run writes to the file that passed the checks, whatever is chosen while
                // it runs.
                m_run.start(fileName, m_sampleTime);
            }
        });
}

void Form_Datalog_Excel::closeLogger() {
    m_services.state.MeterConnected = true;
    // Set before the prompts are dismissed, so the check's completion sees it and does not start a
    // run.
    m_closing = true;
    // A start check waiting for an answer ends; boxes of other windows stay open.
    m_services.prompt.dismissOpen(this);
    m_tmrUpdateGrid.stop();
    if (m_run.logging()) {
        stopRun();
    }
    // Unticking calls selectionChanged for each box, which empties m_selection and the values.
    for (QCheckBox* box : m_checks) {
        box->setChecked(false);
    }
    // The sample time is saved on every close, whether or not a run took place.
    QSettings().setValue(QStringLiteral("LogSetting/SampleTime"), QString::number(m_sampleTime));
}

void Form_Datalog_Excel::closeEvent(QCloseEvent* event) {
    closeLogger();
    event->accept();
}

} // namespace logger
