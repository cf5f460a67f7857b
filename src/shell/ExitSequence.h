#pragma once

#include <functional>

namespace shell {

// The program's way out, in its order: the live loop stops, the logger makes its last save
// (while boxes are still answered), the other windows close, the wire goes quiet (a refresh in
// flight and a restore that is writing end first), then the goodbye goes to the meter, and only
// then may the main window close. Plain logic: the window hands it the steps and tells it when
// a refresh ends.
class ExitSequence {
public:
    struct Steps {
        // The live loop stops and the window shows that it is busy.
        std::function<void()> stopLive;
        // The logger's last save; `done` is called once it is over. Empty when no logger is
        // open.
        std::function<void(std::function<void()> done)> closeLogger;
        // Every other window closes. Returns true when a restore is still writing: it stops
        // after the exchange on the wire and then calls `restoresDone`.
        std::function<bool(std::function<void()> restoresDone)> closeWindows;
        // Whether the live loop's refresh is still on the wire.
        std::function<bool()> refreshRunning;
        // The goodbye conversation with the meter; `done` is called when it has gone out.
        std::function<void(std::function<void()> done)> goodbye;
        // The goodbye is out: the program may end.
        std::function<void()> finished;
    };

    explicit ExitSequence(Steps steps);
    // The steps' callbacks hold on to this object: it stays where it was made.
    ExitSequence(const ExitSequence&) = delete;
    ExitSequence& operator=(const ExitSequence&) = delete;

    // The user or the window system asks the main window to close. True once the goodbye has
    // gone out, when the window may close; before that the first request starts the sequence
    // and any further one is only refused.
    [[nodiscard]] bool closeRequested();

    // The live loop's refresh has ended. True while the program is ending: its readings are
    // not shown, and the goodbye goes out if it only waited for that refresh.
    [[nodiscard]] bool refreshEnded();

    [[nodiscard]] bool exiting() const { return m_stage != Stage::Running; }
    [[nodiscard]] bool done() const { return m_stage == Stage::Done; }

private:
    enum class Stage { Running, LoggerSaving, WindowsClosing, WireQuieting, Goodbye, Done };

    void closeWindows();
    void goodbyeWhenQuiet();

    Steps m_steps;
    Stage m_stage = Stage::Running;
    bool m_restoresRunning = false;
    bool m_restoresEnded = false;
};

} // namespace shell
