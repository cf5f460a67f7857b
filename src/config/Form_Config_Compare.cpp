/*
 * Shows one configuration beside another, either as a comparison (file against the meter or a
 * second file) or as a restore plan, and runs the restore. `showComparison` and the second-file
 * button store both sides in `m_left`/`m_right` with their titles, build `m_rows` through
 * `compareConfigs`, and let those rows be saved as CSV. `showPlan` lists what `restorePlan` would
 * change and arms "Write". The write click asks for an optional password and runs
 * `restoreSettings` through `m_restore`, sharing a `RestoreControl` that the progress timer reads
 * and Stop flags. Its completion then shows the read-back results or re-arms the plan.
 */
#include "config/Form_Config_Compare.h"

#include "app/AppInfo.h"
#include "app/Async.h"
#include "app/Conversation.h"
#include "app/Prompt.h"
#include "link/ParameterAccess.h"
#include "ui/WindowLayout.h"
#include "ui/WindowPlaces.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>

namespace config {

namespace {

// Background of cells that stand out; `cell` pairs it with bold text.
const QColor kDiffers(0xFF, 0xF0, 0xB0);

// The new item has no owner until `fillGrid` hands it to the grid with `setItem`.
QTableWidgetItem* cell(const QString& text, bool marked) {
    auto* item = new QTableWidgetItem(text);
    if (marked) {
        item->setBackground(kDiffers);
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
    }
    return item;
}

// One line of a table: its texts, and which of them stand out (all when `column` is -1).
struct GridRow {
    QStringList texts;
    bool marked = false;
    int column = -1;
};

// Fills the grid anew with these columns and rows.
void fillGrid(QTableWidget* grid, const QStringList& headers, const std::vector<GridRow>& rows) {
    // `clear` drops the old items and header labels, so each fill starts from an empty table
    // whatever mode filled it before.
    grid->clear();
    grid->setColumnCount(static_cast<int>(headers.size()));
    grid->setHorizontalHeaderLabels(headers);
    grid->setRowCount(static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const GridRow& row = rows.at(i);
        // Runs over the row's own texts, so a row with fewer texts than headers leaves its
        // trailing cells empty.
        for (qsizetype c = 0; c < row.texts.size(); ++c) {
            // In `showPlan` `column` is 3, so only the "From the file" cell stands out. With -1,
            // as in `fillComparison`, every cell of a differing row does.
            const bool marked = row.marked && (row.column < 0 || row.column == c);
            grid->setItem(static_cast<int>(i), static_cast<int>(c), cell(row.texts.at(c), marked));
        }
    }
    ui::fitColumns(grid);
}

} // namespace

Form_Config_Compare::Form_Config_Compare(app::Services& services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_services(services), m_restore(services.conversations, this) {
    setObjectName(QStringLiteral("Form_Config_Compare"));
    // An accepted close deletes the window. `closeEvent` refuses the close while a restore runs,
    // so the completion, which captures `this`, never outlives the window.
    setAttribute(Qt::WA_DeleteOnClose);
    ui::setUpWindow(this, QStringLiteral("Compare with File"));
    buildWindow();
}

void Form_Config_Compare::buildWindow() {
    ui::setUpFixedWhiteWindow(this, 10500, 7200);
    m_title = ui::boldLabel(QString(), this);
    m_title->setObjectName(QStringLiteral("lblCompareTitle"));
    m_title->setWordWrap(true);
    ui::placeTwips(m_title, 120, 60, 10260, 600);
    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("GridCompare"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    ui::placeTwips(m_grid, 120, 720, 10260, 4920);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("lblCompareSummary"));
    m_summary->setWordWrap(true);
    ui::placeTwips(m_summary, 120, 5700, 10260, 480);
    m_password = new QCheckBox(QStringLiteral("Also set a new meter password (typed twice)"), this);
    m_password->setObjectName(QStringLiteral("Check_restore_password"));
    ui::placeTwips(m_password, 120, 6200, 10260, 300);
    // The password choice belongs only to a restore plan; `showPlan` shows it.
    m_password->hide();

    m_write = ui::mainButton("Check_restore_write", QStringLiteral("Write These Settings"),
                             "#123456", this);
    // `m_write` and `m_file2` share this place, as do `m_stop` and `m_csv` below. Each mode shows
    // only one button of each pair.
    ui::placeTwips(m_write, 120, 6540, 3300, 540);
    connect(m_write, &QPushButton::clicked, this, &Form_Config_Compare::Check_restore_write_Click);
    m_stop = ui::mainButton("Check_restore_stop", QStringLiteral("Stop"), "#656565", this);
    ui::placeTwips(m_stop, 3540, 6540, 3300, 540);
    connect(m_stop, &QPushButton::clicked, this, &Form_Config_Compare::Check_restore_stop_Click);
    m_stop->hide();
    // Polls the shared `RestoreControl`, which the restore work updates without signals.
    m_progressTimer.setInterval(std::chrono::milliseconds(100));
    connect(&m_progressTimer, &QTimer::timeout, this, &Form_Config_Compare::showProgress);
    m_file2 = ui::mainButton("Check_compare_file2", QStringLiteral("Compare With Another File…"),
                             "#656565", this);
    ui::placeTwips(m_file2, 120, 6540, 3300, 540);
    connect(m_file2, &QPushButton::clicked, this, &Form_Config_Compare::Check_compare_file2_Click);
    m_csv = ui::mainButton("Check_save_csv", QStringLiteral("Save as CSV…"), "#656565", this);
    ui::placeTwips(m_csv, 3540, 6540, 3300, 540);
    connect(m_csv, &QPushButton::clicked, this, &Form_Config_Compare::Check_save_csv_Click);
    auto* close = ui::mainButton("Check_close", QStringLiteral("Close"), "#656565", this);
    ui::placeTwips(close, 7080, 6540, 3300, 540);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

void Form_Config_Compare::showComparison(const QString& leftTitle, const MeterConfig& left,
                                         const QString& rightTitle, const MeterConfig& right) {
    m_leftTitle = leftTitle;
    m_rightTitle = rightTitle;
    m_left = left;
    m_right = right;
    // Comparison mode: writing and the password are hidden, and the CSV and second-file buttons
    // are offered.
    m_write->hide();
    m_file2->show();
    m_csv->show();
    m_password->hide();
    fillComparison();
}

void Form_Config_Compare::fillComparison() {
    // Kept in `m_rows` because the CSV export and `rows()` read the same list the grid shows.
    m_rows = compareConfigs(m_left, m_right);
    const auto differing =
        std::count_if(m_rows.begin(), m_rows.end(), [](const Difference& d) { return d.differs; });
    m_title->setText(QStringLiteral("%1 against %2").arg(m_leftTitle, m_rightTitle));
    std::vector<GridRow> rows;
    for (const Difference& d : m_rows) {
        rows.push_back({{QString::number(d.parameter), d.name, d.left, d.right,
                         d.differs ? QStringLiteral("yes") : QString()},
                        d.differs});
    }
    // Column headers keep only the part after the last '/', so "/data/a.cfg" shows as "a.cfg",
    // while a title with no '/' such as "Meter" stays whole.
    fillGrid(m_grid,
             {QStringLiteral("Parameter"), QStringLiteral("Name"), m_leftTitle.section(u'/', -1),
              m_rightTitle.section(u'/', -1), QStringLiteral("Differs")},
             rows);
    // With 3 of the rows differing the summary reads "3 difference(s)".
    m_summary->setText(differing == 0 ? QStringLiteral("No differences")
                                      : QStringLiteral("%1 difference(s)").arg(differing));
}

void Form_Config_Compare::showPlan(const MeterConfig& file, const MeterConfig& meter) {
    setWindowTitle(ui::windowTitle(QStringLiteral("Restore from File")));
    m_left = file;
    m_right = meter;
    m_leftTitle = QStringLiteral("File");
    m_rightTitle = QStringLiteral("Meter");
    m_file2->hide();
    m_csv->hide();
    m_write->show();
    const std::vector<SettingValue> plan = restorePlan(file, meter);
    m_title->setText(QStringLiteral("These settings of the meter will be changed to the file's "
                                    "values. Press \"Write These Settings\" to write them."));
    std::vector<GridRow> rows;
    for (const SettingValue& s : plan) {
        // The meter's current value of each planned parameter; a parameter the meter reading lacks
        // shows an empty "Meter now" cell.
        const auto held =
            std::find_if(meter.settings.begin(), meter.settings.end(),
                         [&s](const SettingValue& m) { return m.parameter == s.parameter; });
        rows.push_back({{QString::number(s.parameter), settingName(s.parameter),
                         held == meter.settings.end() ? QString() : held->value, s.value},
                        true,
                        3});
    }
    fillGrid(m_grid,
             {QStringLiteral("Parameter"), QStringLiteral("Name"), QStringLiteral("Meter now"),
              QStringLiteral("From the file")},
             rows);
    // The file keeps nothing of the password: a new one may be typed, and goes last.
    m_password->setChecked(false);
    m_password->show();
    m_write->setText(QStringLiteral("Write These Settings"));
    m_write->setEnabled(true);
    // The count comes from the meter as read when the file was opened; the restore reads the meter
    // again before writing.
    m_summary->setText(QStringLiteral("%1 setting(s) to write, as the meter was read when the "
                                      "file was opened; \"Write\" reads it again first.")
                           .arg(plan.size()));
}

void Form_Config_Compare::Check_restore_write_Click() {
    // A second click while a restore runs does nothing.
    if (m_restore.running()) {
        return;
    }
    m_write->setEnabled(false);
    m_password->setEnabled(false);
    setCursor(Qt::BusyCursor);
    auto& params = m_services.params;
    auto& prompt = m_services.prompt;
    // The file and the checkbox state are copied now, so the work never touches the window's
    // members or widgets.
    const MeterConfig file = m_left;
    const bool withPassword = m_password->isChecked();
    // A fresh control for each run, so a Stop flag from an earlier run never carries over.
    m_control = std::make_shared<RestoreControl>();
    m_stop->setEnabled(true);
    m_stop->show();
    m_progressTimer.start();
    // Shown at once, before the first timer tick: total is still 0 here, so it reads "Reading the
    // meter…".
    showProgress();
    (void)m_restore.run(
        [&params, &prompt, file, withPassword,
         control = m_control]() -> std::optional<RestoreReport> {
            std::optional<QString> password;
            if (withPassword) {
                // Checked before anything is written: a password that cannot be meant is not
                // sent, and nor is the rest.
                const QString title = QStringLiteral("Meter password");
                const std::optional<QString> typed =
                    prompt.input(QStringLiteral("Enter the new meter password"), title, true);
                const std::optional<QString> again =
                    typed ? prompt.input(QStringLiteral("Enter the new meter password again"),
                                         title, true)
                          : std::nullopt;
                // Cancelling either box ends the run before anything is sent; the completion then
                // shows "Nothing was written to the meter.".
                if (!typed || !again) {
                    return std::nullopt;
                }
                // Both typings are checked before `restoreSettings` starts, so a refused password
                // also keeps every other setting from being written.
                if (const QString refusal = passwordRefusal(*typed, *again); !refusal.isEmpty()) {
                    prompt.message(refusal + QStringLiteral("\rNothing was written to the meter."),
                                   app::PromptIcon::Error, title);
                    return std::nullopt;
                }
                password = *typed;
            }
            // The control is passed by reference, so a Stop pressed while this runs is seen by the
            // restore between exchanges.
            RestoreReport report = restoreSettings(params, file, password, *control);
            // An error is told in a box here and also left in the summary by the completion.
            if (!report.error.isEmpty()) {
                prompt.message(report.error + QStringLiteral("\rNothing was written to the meter."),
                               app::PromptIcon::Error, QStringLiteral("Error"));
            }
            return report;
        },
        [this](const std::optional<RestoreReport>& report) {
            m_progressTimer.stop();
            m_stop->hide();
            unsetCursor();
            // Results replace the plan only when a report came back without an error. Otherwise
            // the same plan stays and can be written again.
            if (report && report->error.isEmpty()) {
                showResults(*report);
            } else {
                // Nothing was written: the plan stands and may be written again.
                m_write->setEnabled(true);
                m_password->setEnabled(true);
                m_summary->setText(report ? report->error
                                          : QStringLiteral("Nothing was written to the meter."));
            }
            // Emitted on every end, refusal and cancel included, so a listener always re-reads the
            // meter's settings.
            emit restoreFinished();
            // Set by `closeEvent` when a close arrived mid-restore; the close it refused happens
            // now.
            if (m_closeWhenDone) {
                close();
            }
        });
}

void Form_Config_Compare::showProgress() {
    // Before the first write click there is no control and the summary is left alone.
    if (!m_control) {
        return;
    }
    // A total of 0 marks the reading phase. With 3 done of 10 the text reads "Writing to the
    // meter: 3 of 10 settings gone through…".
    const int total = m_control->total();
    m_summary->setText(
        m_control->stopRequested() ? QStringLiteral("Stopping after the exchange on the wire…")
        : total == 0               ? QStringLiteral("Reading the meter…")
                     : QStringLiteral("Writing to the meter: %1 of %2 settings gone through…")
                           .arg(m_control->done())
                           .arg(total));
}

void Form_Config_Compare::Check_restore_stop_Click() {
    if (m_control) {
        // Only sets a flag: the exchange on the wire finishes and the restore stops after it, so
        // the button is disabled to avoid repeats.
        m_control->requestStop();
        m_stop->setEnabled(false);
        showProgress();
    }
}

void Form_Config_Compare::closeEvent(QCloseEvent* event) {
    if (m_restore.running()) {
        // The restore stops first; the window goes when it has. A box of this window still
        // waiting for the new password gets its default (Cancel), so nothing is written.
        Check_restore_stop_Click();
        // Boxes of this window get their defaults, so a pending password prompt returns nothing
        // and the work ends without writing.
        m_services.prompt.dismissOpen(this);
        m_closeWhenDone = true;
        // Refused so the window, deleted on close, stays alive until the completion calls
        // `close()` again.
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void Form_Config_Compare::showResults(const RestoreReport& report) {
    // Kept for `results()`.
    m_results = report;
    m_title->setText(QStringLiteral("What the meter holds after the restore, read back setting "
                                    "by setting"));
    std::vector<GridRow> rows;
    for (const RestoreRow& row : report.rows) {
        rows.push_back(
            {{QString::number(row.parameter), row.name, row.target, row.held, outcomeText(row)},
             row.outcome != RestoreOutcome::Restored});
    }
    fillGrid(m_grid,
             {QStringLiteral("Parameter"), QStringLiteral("Name"), QStringLiteral("In the file"),
              QStringLiteral("Meter now"), QStringLiteral("Result")},
             rows);
    m_write->hide();
    m_password->hide();
    m_summary->setText(restoreSummary(report));
}

void Form_Config_Compare::Check_save_csv_Click() {
    auto& prompt = m_services.prompt;
    // Built on the window's side from `m_rows` before the dialog opens, so the work lambda holds
    // only copies.
    const QString csv = differencesCsv(m_rows, m_leftTitle, m_rightTitle);
    // Beside the file compared, named after it.
    const QFileInfo left(m_leftTitle);
    // For a left title "/data/a.cfg" the preset is "/data/a-comparison.csv".
    const QString preset =
        left.absoluteDir().filePath(left.completeBaseName() + QStringLiteral("-comparison.csv"));
    m_services.conversations.run(
        this,
        [&prompt, csv, preset] {
            const std::optional<QString> name = prompt.saveFile(
                preset, QStringLiteral("Save as CSV"), {QStringLiteral("CSV files (*.csv)")});
            if (!name) {
                return false;
            }
            // `QSaveFile` writes to a temporary file and `commit` puts it in place, so a failure
            // at open, write or commit leaves any earlier file as it was.
            QSaveFile file(*name);
            if (!file.open(QIODevice::WriteOnly) || file.write(csv.toUtf8()) < 0 ||
                !file.commit()) {
                prompt.message(QStringLiteral("The comparison could not be saved to ") + *name,
                               app::PromptIcon::Error, QStringLiteral("Error"));
                return false;
            }
            return true;
        },
        [this](bool ok) { emit csvSaved(ok); });
}

void Form_Config_Compare::Check_compare_file2_Click() {
    auto& prompt = m_services.prompt;
    // The file dialog opens in the folder of the left-hand file.
    const QString folder = QFileInfo(m_leftTitle).absolutePath() + u'/';
    m_services.conversations.run(
        this,
        [&prompt, folder]() -> std::optional<std::pair<QString, MeterConfig>> {
            const std::optional<QString> name = prompt.openFile(
                folder, QStringLiteral("Compare with another file"), {configFileFilter()});
            if (!name) {
                return std::nullopt;
            }
            QString error;
            const std::optional<MeterConfig> config = readConfigFile(*name, error);
            if (!config) {
                prompt.message(*name + QStringLiteral(":\r") + error, app::PromptIcon::Error,
                               QStringLiteral("Error"));
                return std::nullopt;
            }
            return std::make_pair(*name, *config);
        },
        [this](const std::optional<std::pair<QString, MeterConfig>>& second) {
            if (second) {
                // Only the right side is replaced; the left file and its title stay, and the table
                // is compared again.
                m_rightTitle = second->first;
                m_right = second->second;
                fillComparison();
            }
            // Emitted even when the dialog was cancelled or the file could not be read.
            emit comparedAgain();
        });
}

} // namespace config
