// The data logger window's side of a logging run: its caption and log view, the overwrite
// question, and what the user is told of its saves (one box per outage, the status until a save
// succeeds, the rows of a failed last save offered for another file, the program's end waiting
// for all of it).

#include "logger/Form_Datalog_Excel.h"

#include "app/Async.h"
#include "app/Prompt.h"

#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>

#include <utility>

namespace logger {

void Form_Datalog_Excel::connectRun() {
    connect(&m_run, &LogRun::started, this, [this] {
        setCaption(true);
        showSaveStatus({});
        emit runStarted();
    });
    connect(&m_run, &LogRun::stopped, this, [this] {
        setCaption(false);
        emit runStopped();
    });
    connect(&m_run, &LogRun::overwriteAsked, this, &Form_Datalog_Excel::askOverwrite);
    connect(&m_run, &LogRun::rowLogged, this,
            [this](const QDateTime& time, const std::vector<double>& values) {
                m_lines.push(logLine(time, values));
                m_textLog->setPlainText(m_lines.text());
                emit rowLogged();
            });
    connect(&m_run, &LogRun::saveEnded, this, &Form_Datalog_Excel::saveEnded);
}

void Form_Datalog_Excel::askOverwrite(int run, const QString& fileName) {
    m_services.prompt.show(
        {app::PromptRequest::Kind::OkCancel,
         QStringLiteral("File ") + fileName +
             QStringLiteral(" already exists. Do you want to overwrite it?"),
         {},
         app::PromptIcon::Question,
         {},
         false,
         this},
        app::deliverTo<app::PromptAnswer>(this, [this, run](const app::PromptAnswer& answer) {
            m_run.answerOverwrite(run, answer.accepted);
        }));
}

void Form_Datalog_Excel::saveEnded(const LogRun::SaveResult& result) {
    emit saveFinished(result.ok, result.fileName);
    const QString text =
        result.fileName + QStringLiteral(" was not saved.\n\nPossible cause is insufficient "
                                         "permission or file is read-only.\nPlease try changing "
                                         "folder or file name.");
    if (result.current) {
        showSaveStatus(result.ok ? QString() : text, result.unsavedSince);
    }
    if (!result.ok && (m_exitDone || result.lastRows)) {
        reportAndWait(text, result.run, result.lastRows, result.fileName);
    } else if (result.failureBegins && !m_failureBoxOpen) {
        // One box for an outage however long it lasts, and none over one still unanswered
        // when saves keep failing on and off; the status tells the rest.
        m_failureBoxOpen = true;
        m_services.prompt.show({app::PromptRequest::Kind::Message, text, {}, {}, {}, false, this},
                               app::deliverTo<app::PromptAnswer>(
                                   this, [this](app::PromptAnswer) { m_failureBoxOpen = false; }));
    }
    exitMayGoOn();
}

void Form_Datalog_Excel::reportAndWait(const QString& text, int run, const Rows& lastRows,
                                       const QString& fileName) {
    // The program that is ending waits until the user has read this; a run's last rows may
    // then be saved in another file.
    ++m_reportsOpen;
    const app::PromptOwner owner(this);
    m_services.prompt.show(
        {app::PromptRequest::Kind::Message, text, {}, {}, {}},
        app::deliverTo<app::PromptAnswer>(this, [this, run, lastRows, fileName](app::PromptAnswer) {
            --m_reportsOpen;
            if (lastRows) {
                offerSaveElsewhere(run, lastRows, fileName);
            }
            exitMayGoOn();
        }));
}

void Form_Datalog_Excel::showSaveStatus(const QString& failure, const QDateTime& since) {
    if (failure.isEmpty()) {
        m_saveStatus->clear();
        m_saveStatus->setToolTip({});
        return;
    }
    // The rows are kept and the next save tick tries again: the status says from when on the
    // rows are not on disk.
    m_saveStatus->setText(QStringLiteral("Not saved since ") +
                          QLocale().toString(since.time(), QLocale::ShortFormat));
    m_saveStatus->setToolTip(failure);
}

void Form_Datalog_Excel::offerSaveElsewhere(int run, const Rows& rows, const QString& failed) {
    ++m_reportsOpen;
    const app::PromptOwner owner(this);
    m_services.prompt.show({app::PromptRequest::Kind::SaveFile,
                            {},
                            QStringLiteral("Save the logged rows as"),
                            {},
                            failed},
                           app::deliverTo<app::PromptAnswer>(
                               this, [this, run, rows, failed](const app::PromptAnswer& a) {
                                   --m_reportsOpen;
                                   // Cancel leaves the rows unsaved: the user has decided.
                                   if (a.accepted && !a.text.trimmed().isEmpty()) {
                                       if (const std::optional<QString> name =
                                               workbookNameOrSay(a.text.trimmed())) {
                                           m_run.saveRowsAs(run, rows, *name);
                                       } else {
                                           offerSaveElsewhere(run, rows, failed);
                                       }
                                   }
                                   exitMayGoOn();
                               }));
}

void Form_Datalog_Excel::stopRun() {
    setCaption(false);
    m_run.stop();
}

void Form_Datalog_Excel::closeForExit(std::function<void()> done) {
    m_exitDone = std::move(done);
    if (isVisible()) {
        close();
    }
    exitMayGoOn();
}

void Form_Datalog_Excel::exitMayGoOn() {
    if (m_exitDone && !m_run.saving() && m_reportsOpen == 0) {
        std::exchange(m_exitDone, {})();
    }
}

} // namespace logger
