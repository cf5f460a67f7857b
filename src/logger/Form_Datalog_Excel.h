#pragma once

#include "app/Services.h"
#include "logger/LogModel.h"
#include "logger/LogWorkbook.h"

#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace logger {

// The data logger: the workbook file, the readings to log, the sample time, a preview of the
// readings, and the logging run that writes a row every sample time and saves the workbook
// every 30 s. The window stays alive between openings; closing it stops a run.
class Form_Datalog_Excel : public QWidget {
    Q_OBJECT
public:
    explicit Form_Datalog_Excel(app::Services& services, QWidget* parent = nullptr);
    ~Form_Datalog_Excel() override;

    // Reads the settings, fills the lists and starts the preview; centred on `mainWindow`.
    void load(QWidget* mainWindow);
    // The close steps: stop a run (its last save still happens), untick, store the sample time.
    void closeLogger();
    // The program is ending: closes the window as its close box does, then calls `done` once
    // every save has ended and a failed one has been reported and answered.
    void closeForExit(std::function<void()> done);

    void tmrUpdateGrid_Timer();
    void Timer_log_Timer();
    void Timer_save_to_file_Timer();

    [[nodiscard]] bool logging() const { return m_logging; }
    [[nodiscard]] long long sampleTime() const { return m_sampleTime; }
    [[nodiscard]] QString logFileName() const { return m_fileName; }
    // The workbook of the run going on, fixed when it started.
    [[nodiscard]] QString runFileName() const { return m_runFile; }
    [[nodiscard]] const std::vector<int>& selection() const { return m_selection; }
    [[nodiscard]] const LogWorkbook* workbook() const { return m_workbook.get(); }
    // Rows a sheet holds; smaller only in tests of the roll-over to a new sheet.
    void setSheetRows(std::uint32_t rows) { m_sheetRows = rows; }
    // Makes the next save fail after that many rows (tests of an interrupted save).
    void interruptNextSave(long long afterRows) { m_interruptAfter = afterRows; }
    // Waits until every save asked for so far has ended.
    void waitForSaves() { m_saver.waitForDone(); }

signals:
    void previewUpdated();
    void rowLogged();
    // The start checks ended; passed says whether the run starts.
    void startChecked(bool passed);
    void runStarted();
    void runStopped();
    // A save ended; when ok, the run's workbook is saved at `fileName`.
    void saveFinished(bool ok, const QString& fileName);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    void Check_excel_file_select_Click();
    void Check_DataLogEnable_Click();
    void selectionChanged();
    void sampleTimeChosen(QComboBox* list);
    void showSampleTime(long long seconds);
    void showPreview();
    void fitPreviewColumns();
    void startRun(const QString& fileName);
    void firstTick();
    void beginWorkbook();
    void continueTick();
    void startBlockIfChanged();
    void writeHeldRow();
    void stopRun();
    // Saves the run's rows so far; `last` for the run's final save.
    void save(bool last = false);
    using Rows = std::shared_ptr<const LogWorkbook::Snapshot>;
    void saveRows(Rows rows, const QString& fileName, bool last);
    // `lastRows` holds the rows of a run's final save, which are nowhere else once it failed.
    void saveEnded(bool ok, const QString& fileName, const Rows& lastRows);
    void offerSaveElsewhere(const Rows& rows, const QString& failed);
    // The workbook a chosen name is saved as; nothing, after telling the user, when the name is
    // no spreadsheet.
    [[nodiscard]] std::optional<QString> workbookNameOrSay(const QString& chosen);
    void exitMayGoOn();
    void setCaption(bool running);
    [[nodiscard]] QStringList titles() const;

    app::Services& m_services;
    QTimer m_tmrUpdateGrid;
    QTimer m_timerLog;
    QTimer m_timerSave;
    QThreadPool m_saver; // one save at a time, in the order asked

    QString m_fileName; // the name in the box: the next run's workbook
    QString m_runFile;  // the workbook of the run going on
    int m_run = 0;      // numbers the runs, so an answer meant for a stopped run is ignored
    long long m_sampleTime = 5;
    std::vector<int> m_selection;
    LatestValues m_values;
    bool m_selectionChanged = false;
    bool m_logging = false;
    bool m_loading = false;
    bool m_closing = false;
    bool m_previewRunning = false;
    bool m_checking = false;
    bool m_askingOverwrite = false;

    LogCadence m_cadence;
    LogLines m_lines;
    std::unique_ptr<LogWorkbook> m_workbook;
    std::uint32_t m_sheetRows = LogWorkbook::kSheetRows;
    double m_elapsed = 0;
    // A row that is due waits for readings of every selected parameter; its elapsed seconds.
    bool m_rowHeld = false;
    double m_heldElapsed = 0;
    int m_savesQueued = 0;
    long long m_interruptAfter = -1;
    std::function<void()> m_exitDone; // set while the program waits for the last save
    int m_reportsOpen = 0;

    QPushButton* m_select = nullptr;
    QLineEdit* m_txtFileName = nullptr;
    std::array<QCheckBox*, 6> m_checks{};
    QTableWidget* m_grid = nullptr;
    QPlainTextEdit* m_textLog = nullptr;
    QComboBox* m_comboHr = nullptr;
    QComboBox* m_comboMin = nullptr;
    QComboBox* m_comboSec = nullptr;
    QPushButton* m_enable = nullptr;
};

} // namespace logger
