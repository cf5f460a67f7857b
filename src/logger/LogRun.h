#pragma once

#include "app/Async.h"
#include "logger/LogModel.h"
#include "logger/LogWorkbook.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace logger {

// One logging run after its start checks: the tick that writes a row every sample time, a new
// header block whenever the columns' titles change, and the saves of the workbook on a thread
// of its own every 30 s and once at the stop. It asks nothing and shows nothing: the window
// answers its questions and shows its results.
class LogRun : public QObject {
    Q_OBJECT
public:
    // What the rows are made of, asked for on every tick.
    struct Source {
        // The titles of the logged columns, with the units the readings were taken in.
        std::function<QStringList()> titles;
        // The values of a row in column order; nothing while a selected parameter has not been
        // read since it was ticked, or nothing is selected.
        std::function<std::optional<std::vector<double>>()> values;
    };
    struct Intervals {
        std::chrono::milliseconds tick{1000};
        std::chrono::milliseconds save{30000};
    };
    using Rows = std::shared_ptr<const LogWorkbook::Snapshot>;

    // How a save ended.
    struct SaveResult {
        bool ok = false;
        QString fileName;
        // The run whose rows were saved, and whether it is the latest one: a save of an earlier
        // run that ends after a new start leaves the new run's failures as they are.
        int run = 0;
        bool current = false;
        // The first of a run's saves to fail since the last that succeeded: the one the user is
        // told about. Later failures of the same outage only keep the status.
        bool failureBegins = false;
        // The first save that succeeded after failures.
        bool failureEnds = false;
        // A failed save of the latest run: the rows logged since then are on disk nowhere (when
        // the last save that succeeded took its rows, or the run's start).
        QDateTime unsavedSince;
        // A final save that failed: its rows, which are nowhere else now.
        Rows lastRows;
    };

    explicit LogRun(Source source, QObject* parent = nullptr)
        : LogRun(std::move(source), {}, parent) {}
    LogRun(Source source, Intervals intervals, QObject* parent = nullptr);
    // Every save asked for ends before the run goes.
    ~LogRun() override;

    // Starts a run into `fileName`; its first tick comes at once.
    void start(const QString& fileName, long long sampleTime);
    // The answer to overwriteAsked(): the old file is replaced by the run's first save, or the
    // run stops and leaves it as it is. An answer meant for an earlier run is ignored.
    void answerOverwrite(int run, bool replace);
    // Stops the run; its rows go to a last save after any save still running.
    void stop();
    // A new sample time takes effect from the next row.
    void setSampleTime(long long sampleTime) { m_sampleTime = sampleTime; }
    // The selection was rebuilt: the next row starts a new header block. With nothing selected
    // no row waits for readings.
    void selectionChanged(bool empty);
    // New readings came in: a row that waits for them is written.
    void readingsArrived();
    // Saves the rows of run `run`'s failed final save under another name.
    void saveRowsAs(int run, Rows rows, const QString& fileName);

    void tick();
    void saveTick();

    [[nodiscard]] bool logging() const { return m_logging; }
    [[nodiscard]] int number() const { return m_number; }
    [[nodiscard]] QString fileName() const { return m_fileName; }
    [[nodiscard]] const LogWorkbook* workbook() const { return m_workbook.get(); }
    [[nodiscard]] bool saving() const { return m_saves.size() > 0; }

    // Rows a sheet holds; smaller only in tests of the roll-over to a new sheet.
    void setSheetRows(std::uint32_t rows) { m_sheetRows = rows; }
    // Makes the next save fail after that many rows (tests of an interrupted save).
    void interruptNextSave(long long afterRows) { m_interruptAfter = afterRows; }
    // Waits until every save asked for so far has ended; the answers of those not yet delivered
    // are dropped. For an owner that is going.
    void waitForSaves();

signals:
    void started();
    // The run's file exists: the run waits for answerOverwrite().
    void overwriteAsked(int run, const QString& fileName);
    void rowLogged(const QDateTime& time, const std::vector<double>& values);
    void stopped();
    void saveEnded(const logger::LogRun::SaveResult& result);

private:
    void firstTick();
    void beginWorkbook();
    void continueTick();
    void startBlockIfChanged();
    void writeHeldRow();
    void save(bool last);
    void saveSnapshot(int run, Rows rows, const QString& fileName, bool last);
    void saveDone(int run, bool ok, const QString& fileName, const QDateTime& taken,
                  const Rows& lastRows);

    Source m_source;
    QTimer m_tickTimer;
    QTimer m_saveTimer;
    // The saves' own threads: waiting for them never waits for a conversation with the meter.
    app::Conversations m_savers;
    app::SerialQueue m_saves{m_savers, this}; // one save at a time, in the order asked

    QString m_fileName;
    int m_number = 0; // numbers the runs, so an answer meant for a stopped run is ignored
    long long m_sampleTime = 5;
    bool m_logging = false;
    bool m_askingOverwrite = false;
    bool m_selectionChanged = false;
    LogCadence m_cadence;
    std::unique_ptr<LogWorkbook> m_workbook;
    QStringList m_blockTitles; // the titles of the header block rows go under
    std::uint32_t m_sheetRows = LogWorkbook::kSheetRows;
    double m_elapsed = 0;
    // A row that is due waits for readings of every selected parameter; its elapsed seconds.
    bool m_rowHeld = false;
    double m_heldElapsed = 0;
    long long m_interruptAfter = -1;
    bool m_failing = false; // the latest run's last save failed
    QDateTime m_savedUpTo;  // the rows up to then are on disk
};

} // namespace logger
