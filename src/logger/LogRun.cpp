#include "logger/LogRun.h"

#include <QFileInfo>

#include <utility>

namespace logger {

LogRun::LogRun(Source source, Intervals intervals, QObject* parent)
    : QObject(parent), m_source(std::move(source)) {
    m_tickTimer.setObjectName(QStringLiteral("Timer_log"));
    m_tickTimer.setInterval(intervals.tick);
    connect(&m_tickTimer, &QTimer::timeout, this, &LogRun::tick);
    m_saveTimer.setObjectName(QStringLiteral("Timer_save_to_file"));
    m_saveTimer.setInterval(intervals.save);
    connect(&m_saveTimer, &QTimer::timeout, this, &LogRun::saveTick);
}

LogRun::~LogRun() {
    // A run still going is saved, and every save ends, before the run goes.
    if (m_logging) {
        stop();
    }
    waitForSaves();
}

void LogRun::waitForSaves() {
    // The running save first, then those after it, so no two ever overlap.
    m_savers.waitForDone();
    m_saves.runWaitingHere();
}

void LogRun::start(const QString& fileName, long long sampleTime) {
    m_logging = true;
    ++m_number;
    m_fileName = fileName;
    m_sampleTime = sampleTime;
    m_workbook.reset();
    m_rowHeld = false;
    m_askingOverwrite = false;
    m_failing = false;
    m_savedUpTo = QDateTime::currentDateTime();
    m_tickTimer.start();
    m_saveTimer.start();
    emit started();
    tick();
}

void LogRun::tick() {
    if (!m_logging || m_askingOverwrite || m_source.titles().isEmpty()) {
        return;
    }
    if (!m_workbook) {
        firstTick();
        return;
    }
    continueTick();
}

void LogRun::firstTick() {
    m_cadence.startRun(m_sampleTime);
    if (!QFileInfo::exists(m_fileName)) {
        beginWorkbook();
        continueTick();
        return;
    }
    // No second first tick while the question is open.
    m_askingOverwrite = true;
    m_tickTimer.stop();
    emit overwriteAsked(m_number, m_fileName);
}

void LogRun::answerOverwrite(int run, bool replace) {
    if (!m_logging || run != m_number || !m_askingOverwrite) {
        return; // stopped while the question was open
    }
    m_askingOverwrite = false;
    if (!replace) {
        // The file stays as it is.
        m_logging = false;
        m_saveTimer.stop();
        emit stopped();
        return;
    }
    m_tickTimer.start();
    beginWorkbook();
    continueTick();
}

void LogRun::beginWorkbook() {
    m_workbook = std::make_unique<LogWorkbook>(m_sheetRows);
    m_elapsed = 0;
    m_blockTitles = m_source.titles();
    m_workbook->startFirstBlock(m_blockTitles);
    m_selectionChanged = false;
}

void LogRun::continueTick() {
    startBlockIfChanged();
    if (m_cadence.tick(m_sampleTime)) {
        // A row still waiting when the next one is due gives way to it: that sample time
        // passed without readings, and its elapsed seconds are not written.
        m_rowHeld = true;
        m_heldElapsed = m_elapsed;
        m_elapsed += static_cast<double>(m_sampleTime);
    }
    writeHeldRow();
}

void LogRun::startBlockIfChanged() {
    // A unit changed (in the configuration window, by a restore, at the meter) changes the
    // titles: the rows below a header are in the units it names.
    // A header no row is under yet only takes the new titles.
    const QStringList titles = m_source.titles();
    if (m_selectionChanged || (titles != m_blockTitles && !m_workbook->retitleEmptyBlock(titles))) {
        m_workbook->startNewBlock(titles);
    }
    m_blockTitles = titles;
    m_selectionChanged = false;
}

void LogRun::selectionChanged(bool empty) {
    m_selectionChanged = true;
    if (empty) {
        m_rowHeld = false; // rows stop until a parameter is ticked again
    }
}

void LogRun::readingsArrived() {
    if (m_logging) {
        writeHeldRow();
    }
}

void LogRun::writeHeldRow() {
    // A row holds the readings of its own selection only: it waits for a parameter just ticked
    // to be read, rather than log a failed read that never happened.
    if (!m_rowHeld || !m_workbook) {
        return;
    }
    const std::optional<std::vector<double>> values = m_source.values();
    if (!values) {
        return;
    }
    startBlockIfChanged();
    m_rowHeld = false;
    const QDateTime now = rowTime(QDateTime::currentDateTime());
    m_workbook->addRow(spreadsheetSerial(now), m_heldElapsed, *values);
    emit rowLogged(now, *values);
}

void LogRun::saveTick() {
    if (!m_logging || !m_workbook || saving()) {
        return; // a save never starts while one is running
    }
    save(false);
}

void LogRun::stop() {
    // The last save goes after any save still running, with every row of the run.
    if (m_logging && m_workbook) {
        save(true);
    }
    m_logging = false;
    m_askingOverwrite = false;
    m_rowHeld = false;
    m_tickTimer.stop();
    m_saveTimer.stop();
    m_workbook.reset();
    emit stopped();
}

void LogRun::save(bool last) {
    saveSnapshot(m_number, std::make_shared<const LogWorkbook::Snapshot>(m_workbook->snapshot()),
                 m_fileName, last);
}

void LogRun::saveRowsAs(int run, Rows rows, const QString& fileName) {
    saveSnapshot(run, std::move(rows), fileName, true);
}

void LogRun::saveSnapshot(int run, Rows rows, const QString& fileName, bool last) {
    const long long interruptAfter = std::exchange(m_interruptAfter, -1);
    const QDateTime taken = QDateTime::currentDateTime();
    // A final save keeps its rows for its result: they are nowhere else if it fails.
    Rows lastRows = last ? rows : Rows();
    m_saves.run([rows = std::move(rows), fileName,
                 interruptAfter] { return saveWorkbook(*rows, fileName, interruptAfter); },
                [this, run, fileName, taken, lastRows = std::move(lastRows)](bool ok) {
                    saveDone(run, ok, fileName, taken, lastRows);
                });
}

void LogRun::saveDone(int run, bool ok, const QString& fileName, const QDateTime& taken,
                      const Rows& lastRows) {
    SaveResult result;
    result.ok = ok;
    result.fileName = fileName;
    result.run = run;
    result.current = run == m_number;
    result.lastRows = ok ? Rows() : lastRows;
    // One outage is one failure: it begins with the first save that fails and ends with the
    // first that succeeds, however many save ticks it lasts.
    if (result.current && ok) {
        result.failureEnds = std::exchange(m_failing, false);
        m_savedUpTo = taken;
    } else if (result.current) {
        result.failureBegins = !std::exchange(m_failing, true);
        result.unsavedSince = m_savedUpTo;
    }
    emit saveEnded(result);
}

} // namespace logger
