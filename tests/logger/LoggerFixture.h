// The data logger window opened from the main window against the software meter, and what its
// tests read back: files that must stay as they are, workbook columns.
#pragma once

#include "../shell/MeterFixture.h"
#include "LoggerControls.h"
#include "XlsxReader.h"

#include "logger/Form_Datalog_Excel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace logger {
// The logger window's run, for the run's own hooks (a save cut short) that the window does not
// offer.
struct LoggerTestSeam {
    static LogRun& run(Form_Datalog_Excel& window) { return window.m_run; }
};
} // namespace logger

struct OpenLogger {
    explicit OpenLogger(const QString& fileName = {}, const QString& sampleTime = {}) {
        if (!fileName.isEmpty()) {
            QSettings().setValue("Log_Setting/Filename", fileName);
        }
        if (!sampleTime.isEmpty()) {
            QSettings().setValue("LogSetting/SampleTime", sampleTime);
        }
    }
    // A box a test left open is answered, so no conversation waits for it at the end.
    ~OpenLogger() { f.prompt.closeAll(); }
    OpenLogger(const OpenLogger&) = delete;
    OpenLogger& operator=(const OpenLogger&) = delete;

    bool open() {
        if (!f.startUp()) {
            return false;
        }
        f.main->RunAction(shell::Form_main::Action::Logger);
        window = f.main->loggerWindow();
        return window != nullptr && window->isVisible();
    }
    [[nodiscard]] LoggerControls controls() const { return LoggerControls{window}; }
    void tick(LoggerControls::Reading reading) { controls().reading(reading)->setChecked(true); }
    // Picks an entry of a list, as a click does.
    static void choose(QComboBox* list, int index) {
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    // Presses the start button and waits for the start checks to end.
    bool start() {
        QSignalSpy started(window, &logger::Form_Datalog_Excel::runStarted);
        controls().startStop()->click();
        return started.wait(3000);
    }
    // Ticks Flow, starts and waits for the run's first row.
    bool startFlowRun() {
        tick(LoggerControls::Reading::Flow);
        QSignalSpy rows(window, &logger::Form_Datalog_Excel::rowLogged);
        return start() && (!rows.isEmpty() || rows.wait(3000));
    }
    // Presses the stop button and waits for the run's last save; true when it was saved.
    bool stop() {
        QSignalSpy saved(window, &logger::Form_Datalog_Excel::saveFinished);
        controls().startStop()->click();
        return saved.wait(5000) && saved.last().first().toBool();
    }

    MeterFixture f;
    logger::Form_Datalog_Excel* window = nullptr;
};

// A workbook name that cannot be written: a folder of that name is in the way.
inline QString blockedName(const QTemporaryDir& dir) {
    const QString name = dir.filePath("taken.xlsx");
    QDir(dir.path()).mkdir("taken.xlsx");
    QFile(name + "/inside").open(QIODevice::WriteOnly);
    return name;
}

inline QString notSaved(const QString& name) {
    return name + " was not saved.\n\nPossible cause is insufficient permission or file is "
                  "read-only.\nPlease try changing folder or file name.";
}

// Writes a small file that a run must leave as it is.
inline bool writePrecious(const QString& name) {
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write("precious") == 8;
}

inline QByteArray contents(const QString& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The numbers of a workbook column from row 10 down, to the first empty cell.
inline QList<double> column(const XlsxSheet& sheet, char letter) {
    QList<double> values;
    for (int row = 10; sheet.cells.contains(QStringLiteral("%1%2").arg(letter).arg(row)); ++row) {
        values << sheet.cells.value(QStringLiteral("%1%2").arg(letter).arg(row)).value.toDouble();
    }
    return values;
}
