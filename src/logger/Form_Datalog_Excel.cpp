#include "logger/Form_Datalog_Excel.h"

#include "app/AppInfo.h"
#include "app/AppState.h"
#include "app/Conversation.h"
#include "app/Prompt.h"
#include "link/ParameterAccess.h"
#include "tables/FileHelpers.h"
#include "tables/NumberFormat.h"
#include "ui/WindowLayout.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>

#include <optional>
#include <utility>

namespace logger {

namespace {

constexpr int kRowHeight = 300;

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
    double first = tables::kNoAnswer;
    std::optional<double> shown;
};

QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

Form_Datalog_Excel::Form_Datalog_Excel(app::Services& services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint),
      m_services(services) {
    setObjectName(QStringLiteral("Form_Datalog_Excel"));
    setWindowTitle(QStringLiteral("Data Logger"));
    m_saver.setMaxThreadCount(1);
    buildWindow();
    m_tmrUpdateGrid.setObjectName(QStringLiteral("tmrUpdateGrid"));
    m_tmrUpdateGrid.setInterval(std::chrono::milliseconds(1000));
    connect(&m_tmrUpdateGrid, &QTimer::timeout, this, &Form_Datalog_Excel::tmrUpdateGrid_Timer);
    m_timerLog.setObjectName(QStringLiteral("Timer_log"));
    m_timerLog.setInterval(std::chrono::milliseconds(1000));
    connect(&m_timerLog, &QTimer::timeout, this, &Form_Datalog_Excel::Timer_log_Timer);
    m_timerSave.setObjectName(QStringLiteral("Timer_save_to_file"));
    m_timerSave.setInterval(std::chrono::seconds(30));
    connect(&m_timerSave, &QTimer::timeout, this, &Form_Datalog_Excel::Timer_save_to_file_Timer);
}

Form_Datalog_Excel::~Form_Datalog_Excel() {
    // A run still going when the program ends is saved, and every save ends, before the
    // window goes.
    if (m_logging) {
        stopRun();
    }
    m_saver.waitForDone();
}

void Form_Datalog_Excel::buildWindow() {
    ui::setUpFixedWhiteWindow(this, 9765, 6165);

    ui::placeTwips(ui::boldLabel(QStringLiteral("Excel Filename"), this), 120, 120, 3000,
                   kRowHeight);
    auto* select =
        ui::mainButton("Check_excel_file_select", QStringLiteral("Select"), "#656565", this);
    ui::placeTwips(select, 8040, 60, 1560, 400);
    connect(select, &QPushButton::clicked, this,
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
        ui::placeTwips(box, 120, 1260 + static_cast<int>(i) * 330, 3300, kRowHeight);
        connect(box, &QCheckBox::toggled, this, &Form_Datalog_Excel::selectionChanged);
        m_checks.at(i) = box;
    }

    ui::placeTwips(ui::boldLabel(QStringLiteral("Data Preview"), this), 3600, 960, 3000,
                   kRowHeight);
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
        auto* box = new QComboBox(this);
        box->setObjectName(QLatin1String(name));
        for (int i = 0; i <= last; ++i) {
            box->addItem(twoDigits(i));
        }
        ui::placeTwips(box, x, 4260, 800, kRowHeight + 30);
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
}

void Form_Datalog_Excel::load(QWidget* mainWindow) {
    m_loading = true;
    setWindowTitle(app::AppTitle());
    ui::centreOver(this, mainWindow);
    QSettings settings;
    m_fileName = loadLogFileName(settings);
    m_txtFileName->setText(m_fileName);
    m_grid->clearContents();
    m_grid->setItem(0, 0, new QTableWidgetItem(QStringLiteral("Index")));
    m_grid->setItem(0, 1, new QTableWidgetItem(QStringLiteral("Name")));
    m_grid->setItem(0, 2, new QTableWidgetItem(QStringLiteral("Value")));
    setCaption(m_logging);
    m_closing = false;
    m_tmrUpdateGrid.start();
    m_sampleTime = loadSampleTime(settings);
    if (!m_cadenceSet) {
        // The countdown starts at the stored sample time and is not reset by a start.
        m_cadence = LogCadence(m_sampleTime);
        m_cadenceSet = true;
    }
    const SampleTimeParts parts = splitSampleTime(m_sampleTime);
    m_comboHr->setCurrentIndex(parts.hours);
    m_comboMin->setCurrentIndex(parts.minutes);
    m_comboSec->setCurrentIndex(parts.seconds);
    m_textLog->setPlainText(m_lines.text());
    m_loading = false;
    show();
    raise();
    activateWindow();
}

void Form_Datalog_Excel::setCaption(bool running) {
    m_enable->setText(running ? QStringLiteral("Stop Data Logger")
                              : QStringLiteral("Start Data Logger"));
}

void Form_Datalog_Excel::Check_excel_file_select_Click() {
    auto& prompt = m_services.prompt;
    const QString preset = m_fileName;
    m_services.conversations.run(
        this, [&prompt, preset] { return prompt.openFile(preset); },
        [this](const std::optional<QString>& chosen) {
            if (!chosen) {
                return;
            }
            if (!chosen->contains(QLatin1String(".xl"))) {
                m_services.prompt.notify(QStringLiteral("Log Filename needs to be an Excel type"));
                return;
            }
            if (chosen->isEmpty()) {
                return;
            }
            // The workbook is written as .xlsx: the box and the setting show the real name.
            m_fileName = workbookFileName(*chosen);
            m_txtFileName->setText(m_fileName);
            QSettings().setValue(QStringLiteral("Log_Setting/Filename"), m_fileName);
        });
}

void Form_Datalog_Excel::selectionChanged() {
    if (m_loading) {
        return;
    }
    m_selection.clear();
    for (size_t i = 0; i < m_checks.size(); ++i) {
        if (m_checks.at(i)->isChecked()) {
            m_selection.push_back(offeredParameters().at(i));
        }
    }
    m_latest.assign(m_selection.size(), tables::kNoAnswer);
    ++m_selectionVersion;
    m_selectionChanged = true;
}

void Form_Datalog_Excel::sampleTimeChosen(QComboBox* list) {
    m_sampleTime = sampleTimeOf(m_comboHr->currentIndex(), m_comboMin->currentIndex(),
                                m_comboSec->currentIndex());
    if (list == m_comboSec && m_sampleTime == 0) {
        m_comboSec->setCurrentIndex(1);
        m_sampleTime = 1;
    }
}

QStringList Form_Datalog_Excel::titles() const {
    const tables::CurrentUnits units = m_services.params.units();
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
    if (m_previewRunning) {
        return; // a slow meter: the next preview starts when this one is done
    }
    m_previewRunning = true;
    const std::vector<int> selection = m_selection;
    const int version = m_selectionVersion;
    const QStringList names = titles();
    for (int i = 0; i < 6; ++i) {
        const bool used = i < static_cast<int>(selection.size());
        for (int c = 0; c < 3; ++c) {
            QString text;
            if (used && c == 0) {
                text = QString::number(selection.at(static_cast<size_t>(i)));
            } else if (used && c == 1) {
                text = names.at(i);
            } else if (used) {
                const QTableWidgetItem* item = m_grid->item(i + 1, c);
                text = item != nullptr ? item->text() : QString();
            }
            m_grid->setItem(i + 1, c, new QTableWidgetItem(text));
        }
    }
    auto& params = m_services.params;
    m_services.conversations.run(
        this,
        [&params, selection] {
            std::vector<PreviewRead> reads;
            for (const int parameter : selection) {
                PreviewRead read;
                read.first = params.ReadNumber(parameter);
                if (read.first != tables::kNoAnswer) {
                    read.shown = params.ReadNumber(parameter);
                }
                reads.push_back(read);
            }
            return reads;
        },
        [this, version](const std::vector<PreviewRead>& reads) {
            m_previewRunning = false;
            if (version != m_selectionVersion || m_closing) {
                return; // read for a selection that is no more
            }
            for (size_t i = 0; i < reads.size(); ++i) {
                m_latest.at(i) = reads.at(i).first;
                if (reads.at(i).shown) {
                    m_grid->setItem(static_cast<int>(i) + 1, 2,
                                    new QTableWidgetItem(QString::number(*reads.at(i).shown)));
                }
            }
            emit previewUpdated();
        });
}

void Form_Datalog_Excel::Check_DataLogEnable_Click() {
    if (m_logging) {
        stopRun();
        return;
    }
    if (m_checking) {
        return;
    }
    m_checking = true;
    m_sampleTime = sampleTimeOf(m_comboHr->currentIndex(), m_comboMin->currentIndex(),
                                m_comboSec->currentIndex());
    const auto count = m_selection.size();
    const long long sampleTime = m_sampleTime;
    const QString fileName = m_txtFileName->text();
    auto& prompt = m_services.prompt;
    m_services.conversations.run(
        this,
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
        [this](bool passed) {
            m_checking = false;
            const bool starting = passed && !m_closing;
            emit startChecked(starting);
            if (starting) {
                startRun();
            }
        });
}

void Form_Datalog_Excel::startRun() {
    m_logging = true;
    setCaption(true);
    m_fileName = m_txtFileName->text();
    m_workbook.reset();
    m_timerLog.start();
    m_timerSave.start();
    emit runStarted();
    Timer_log_Timer();
}

void Form_Datalog_Excel::Timer_log_Timer() {
    if (!m_logging || m_selection.empty() || m_askingOverwrite) {
        return;
    }
    if (!m_workbook) {
        firstTick();
        return;
    }
    continueTick();
}

void Form_Datalog_Excel::firstTick() {
    m_cadence.startRun();
    if (!QFileInfo::exists(m_fileName)) {
        beginWorkbook();
        continueTick();
        return;
    }
    // No second first tick while the question is open.
    m_askingOverwrite = true;
    m_timerLog.stop();
    m_services.prompt.show(
        {app::PromptRequest::Kind::OkCancel,
         QStringLiteral("File ") + m_fileName +
             QStringLiteral(" already exists. Do you want to overwrite it?"),
         {},
         app::PromptIcon::Question,
         {}},
        [self = QPointer<Form_Datalog_Excel>(this)](const app::PromptAnswer& answer) {
            QMetaObject::invokeMethod(
                self,
                [self, answer] {
                    self->m_askingOverwrite = false;
                    if (!answer.accepted) {
                        // The file stays as it is.
                        self->m_logging = false;
                        self->setCaption(false);
                        self->m_timerLog.stop();
                        self->m_timerSave.stop();
                        emit self->runStopped();
                        return;
                    }
                    // The old file is replaced by the run's first save.
                    self->m_timerLog.start();
                    self->beginWorkbook();
                    self->continueTick();
                },
                Qt::QueuedConnection);
        });
}

void Form_Datalog_Excel::beginWorkbook() {
    m_workbook = std::make_unique<LogWorkbook>(m_sheetRows);
    m_elapsed = 0;
    m_workbook->startFirstBlock(titles());
    m_selectionChanged = false;
}

void Form_Datalog_Excel::continueTick() {
    if (m_selectionChanged) {
        m_workbook->startNewBlock(titles());
    }
    m_selectionChanged = false;
    if (m_cadence.tick(m_sampleTime)) {
        writeRow();
    }
}

void Form_Datalog_Excel::writeRow() {
    const QDateTime now = QDateTime::currentDateTime();
    m_workbook->addRow(spreadsheetSerial(now), m_elapsed, m_latest);
    m_elapsed += static_cast<double>(m_sampleTime);
    m_lines.push(logLine(now, m_latest));
    m_textLog->setPlainText(m_lines.text());
    emit rowLogged();
}

void Form_Datalog_Excel::Timer_save_to_file_Timer() {
    if (!m_logging || !m_workbook || m_savesQueued > 0) {
        return; // a save never starts while one is running
    }
    save();
}

void Form_Datalog_Excel::save() {
    ++m_savesQueued;
    const LogWorkbook::Snapshot snapshot = m_workbook->snapshot();
    const QString fileName = m_fileName;
    const long long interruptAfter = std::exchange(m_interruptAfter, -1);
    app::Prompt& prompt = m_services.prompt;
    QPointer<Form_Datalog_Excel> self(this);
    m_saver.start([snapshot, fileName, interruptAfter, &prompt, self] {
        const bool ok = saveWorkbook(snapshot, fileName, interruptAfter);
        if (!ok) {
            prompt.notify(fileName + QStringLiteral(" was not saved.\n\nPossible cause is "
                                                    "insufficient permission or file is "
                                                    "read-only.\nPlease try changing folder or "
                                                    "file name."));
        }
        QMetaObject::invokeMethod(
            self,
            [self, ok] {
                --self->m_savesQueued;
                emit self->saveFinished(ok);
            },
            Qt::QueuedConnection);
    });
}

void Form_Datalog_Excel::stopRun() {
    setCaption(false);
    // The last save goes after any save still running, with every row of the run.
    if (m_logging && m_workbook) {
        save();
    }
    m_logging = false;
    m_timerLog.stop();
    m_timerSave.stop();
    m_workbook.reset();
    emit runStopped();
}

void Form_Datalog_Excel::closeLogger() {
    m_services.state.MeterConnected = true;
    m_closing = true;
    m_tmrUpdateGrid.stop();
    if (m_logging) {
        stopRun();
    }
    for (QCheckBox* box : m_checks) {
        box->setChecked(false);
    }
    QSettings().setValue(QStringLiteral("LogSetting/SampleTime"), QString::number(m_sampleTime));
}

void Form_Datalog_Excel::closeEvent(QCloseEvent* event) {
    closeLogger();
    event->accept();
}

} // namespace logger
