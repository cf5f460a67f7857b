#pragma once

#include "app/Async.h"
#include "app/Services.h"
#include "logger/LogModel.h"
#include "logger/LogRun.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace logger {

// The data logger: the workbook file, the readings to log, the sample time, a preview of the
// readings, and the logging run (LogRun) that writes a row every sample time and saves the
// workbook every 30 s. The window stays alive between openings; closing it stops a run.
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
    void Timer_log_Timer() { m_run.tick(); }
    void Timer_save_to_file_Timer() { m_run.saveTick(); }

    [[nodiscard]] bool logging() const { return m_run.logging(); }
    [[nodiscard]] long long sampleTime() const { return m_sampleTime; }
    [[nodiscard]] QString logFileName() const { return m_fileName; }
    // The workbook of the run going on, fixed when it started.
    [[nodiscard]] QString runFileName() const { return m_run.fileName(); }
    [[nodiscard]] const std::vector<int>& selection() const { return m_selection; }
    [[nodiscard]] const LogWorkbook* workbook() const { return m_run.workbook(); }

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
    // Tests reach the run's own hooks (a save cut short) through it, not through the window.
    friend struct LoggerTestSeam;

    void buildWindow();
    void Check_excel_file_select_Click();
    void Check_DataLogEnable_Click();
    void selectionChanged();
    void sampleTimeChosen(QComboBox* list);
    void showSampleTime(long long seconds);
    void showPreview();
    void fitPreviewColumns();
    void connectRun();
    void askOverwrite(int run, const QString& fileName);
    void stopRun();
    void saveEnded(const LogRun::SaveResult& result);
    // A save failure the window shows until a save succeeds; an empty `failure` clears it.
    void showSaveStatus(const QString& failure, const QDateTime& since = {});
    using Rows = LogRun::Rows;
    // A failed save's box that the program's end waits for; `lastRows` of run `run`, when
    // given, are then offered for another file.
    void reportAndWait(const QString& text, int run, const Rows& lastRows, const QString& fileName);
    void offerSaveElsewhere(int run, const Rows& rows, const QString& failed);
    // The workbook a chosen name is saved as; nothing, after telling the user, when the name is
    // no spreadsheet.
    [[nodiscard]] std::optional<QString> workbookNameOrSay(const QString& chosen);
    void exitMayGoOn();
    void setCaption(bool running);
    // The logged columns' titles with the units as the program knows them now, or as given.
    [[nodiscard]] QStringList titles() const;
    [[nodiscard]] QStringList titles(const tables::CurrentUnits& units) const;

    app::Services& m_services;
    QTimer m_tmrUpdateGrid;

    QString m_fileName; // the name in the box: the next run's workbook
    long long m_sampleTime = 5;
    std::vector<int> m_selection;
    LatestValues m_values;
    // The units known when the last preview's readings came in.
    std::optional<tables::CurrentUnits> m_readUnits;
    bool m_unitsAsked = false; // a preview since the window's opening has asked for the units
    bool m_loading = false;
    bool m_closing = false;
    // The preview's reads, and the start checks of the button: one at a time each.
    app::SingleFlight m_preview{m_services.conversations, this};
    app::SingleFlight m_startCheck{m_services.conversations, this};

    LogLines m_lines;
    std::function<void()> m_exitDone; // set while the program waits for the last save
    int m_reportsOpen = 0;
    bool m_failureBoxOpen = false; // the box of a save failure is still unanswered

    QPushButton* m_select = nullptr;
    QLineEdit* m_txtFileName = nullptr;
    std::array<QCheckBox*, 6> m_checks{};
    QTableWidget* m_grid = nullptr;
    QPlainTextEdit* m_textLog = nullptr;
    QComboBox* m_comboHr = nullptr;
    QComboBox* m_comboMin = nullptr;
    QComboBox* m_comboSec = nullptr;
    QPushButton* m_enable = nullptr;
    QLabel* m_saveStatus = nullptr;

    // Last, so it goes first: its rows are made of the members above.
    LogRun m_run;
};

} // namespace logger
