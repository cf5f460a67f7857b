#include "shell/ExitSequence.h"

#include <utility>

namespace shell {

ExitSequence::ExitSequence(Steps steps) : m_steps(std::move(steps)) {}

bool ExitSequence::closeRequested() {
    if (m_stage == Stage::Done) {
        return true;
    }
    if (m_stage != Stage::Running) {
        return false; // asked again while the goodbye is on its way
    }
    m_stage = Stage::LoggerSaving;
    m_steps.stopLive();
    // The logger stops first: its last save may fail, and the user hears of it before the
    // program ends.
    if (m_steps.closeLogger) {
        m_steps.closeLogger([this] { closeWindows(); });
    } else {
        closeWindows();
    }
    return false;
}

bool ExitSequence::refreshEnded() {
    if (m_stage == Stage::Running) {
        return false;
    }
    goodbyeWhenQuiet();
    return true;
}

void ExitSequence::closeWindows() {
    if (m_stage != Stage::LoggerSaving) {
        return;
    }
    m_stage = Stage::WindowsClosing;
    m_restoresEnded = false;
    const bool restoring = m_steps.closeWindows([this] {
        m_restoresEnded = true;
        m_restoresRunning = false;
        goodbyeWhenQuiet();
    });
    // A restore that ended while the windows closed has already said so.
    m_restoresRunning = restoring && !m_restoresEnded;
    m_stage = Stage::WireQuieting;
    goodbyeWhenQuiet();
}

void ExitSequence::goodbyeWhenQuiet() {
    // A refresh still on the wire finishes first, so the goodbye goes out in one piece; a
    // restore's writes and the goodbye's never mix.
    if (m_stage != Stage::WireQuieting || m_restoresRunning || m_steps.refreshRunning()) {
        return;
    }
    m_stage = Stage::Goodbye;
    m_steps.goodbye([this] {
        m_stage = Stage::Done;
        m_steps.finished();
    });
}

} // namespace shell
