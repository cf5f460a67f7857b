// The main window's part in the program's exit: the steps ExitSequence takes, in this window's
// terms.

#include "shell/Form_main.h"

#include "app/Conversation.h"
#include "app/MeterActions.h"
#include "app/Prompt.h"

namespace shell {

ExitSequence::Steps Form_main::exitSteps() {
    ExitSequence::Steps steps;
    steps.stopLive = [this] {
        m_live.stop();
        setCursor(Qt::WaitCursor);
    };
    steps.closeLogger = [this](std::function<void()> done) {
        if (m_logger) {
            m_logger->closeForExit(std::move(done));
        } else {
            done();
        }
    };
    steps.closeWindows = [this](std::function<void()> restoresDone) {
        return closeWindowsForExit(std::move(restoresDone));
    };
    steps.refreshRunning = [this] { return m_live.refreshRunning(); };
    steps.goodbye = [this](std::function<void()> done) {
        // Factory access, halt any simulation, log out.
        auto& link = m_services.link;
        const app::AccessSettings access = m_services.access;
        m_services.conversations.run(
            this,
            [&link, access] {
                app::runExitSequence(link, access);
                return true;
            },
            [done = std::move(done)](bool) { done(); });
    };
    steps.finished = [this] { emit quitRequested(); };
    return steps;
}

bool Form_main::closeWindowsForExit(std::function<void()> restoresDone) {
    // A conversation waiting for a box (a unit-string error, the not-a-number question) gets
    // its default answer, so the refresh ends and the goodbye can go out.
    m_services.prompt.closeAll();
    bool restoring = false;
    if (m_config) {
        m_config->unload(); // the program is ending: no waiting for its refresh
        // A restore that is writing stops after the exchange on the wire.
        restoring = m_config->closeFileWindows(std::move(restoresDone));
    }
    if (m_zTest) {
        m_zTest->cancelRun(); // a run still polling ends without a record
        m_zTest->close();
    }
    if (m_simulation) {
        m_simulation->close(); // the goodbye halts a running simulation
    }
    if (m_visit) {
        m_visit->close(); // an open visit is continued at a later start
    }
    return restoring;
}

} // namespace shell
