// The exit's order against the class alone: the window's parts are stand-ins that log what was
// asked of them and hold their answers until the test gives them.

#include "shell/ExitSequence.h"

#include <gtest/gtest.h>

#include <QStringList>

using shell::ExitSequence;

namespace {

class ExitSequenceTest : public ::testing::Test {
protected:
    ExitSequence makeExit(bool withLogger) {
        ExitSequence::Steps steps;
        steps.stopLive = [this] { log << "stop live"; };
        if (withLogger) {
            steps.closeLogger = [this](std::function<void()> done) {
                log << "logger saves";
                loggerDone = std::move(done);
            };
        }
        steps.closeWindows = [this](std::function<void()> done) {
            log << "windows close";
            restoresDone = std::move(done);
            if (restoreEndsAtOnce) {
                restoresDone(); // the restore had only its last exchange left
            }
            return restoring;
        };
        steps.refreshRunning = [this] { return refreshOnWire; };
        steps.goodbye = [this](std::function<void()> done) {
            log << "goodbye";
            goodbyeDone = std::move(done);
        };
        steps.finished = [this] { log << "finished"; };
        return ExitSequence(std::move(steps));
    }

    QStringList log;
    bool restoring = false;
    bool refreshOnWire = false;
    bool restoreEndsAtOnce = false;
    std::function<void()> loggerDone;
    std::function<void()> restoresDone;
    std::function<void()> goodbyeDone;
};

// Nothing to wait for: the goodbye goes out at once, the window closes once it is out, and a
// refresh ending before the close changes nothing.
TEST_F(ExitSequenceTest, NothingToWaitForSaysGoodbyeAndThenCloses) {
    ExitSequence exit = makeExit(false);
    EXPECT_FALSE(exit.refreshEnded()); // the readings are shown as usual
    EXPECT_FALSE(exit.exiting());
    EXPECT_FALSE(exit.closeRequested());
    EXPECT_TRUE(exit.exiting());
    EXPECT_EQ(log, QStringList({"stop live", "windows close", "goodbye"}));
    EXPECT_FALSE(exit.done());
    goodbyeDone();
    EXPECT_TRUE(exit.done());
    EXPECT_EQ(log.last(), "finished");
    EXPECT_TRUE(exit.closeRequested());
}

// A refresh still on the wire ends before the goodbye goes out, and its readings are not shown.
TEST_F(ExitSequenceTest, RefreshOnTheWireEndsFirst) {
    ExitSequence exit = makeExit(false);
    refreshOnWire = true;
    EXPECT_FALSE(exit.closeRequested());
    EXPECT_EQ(log, QStringList({"stop live", "windows close"}));
    refreshOnWire = false;
    EXPECT_TRUE(exit.refreshEnded());
    EXPECT_EQ(log.last(), "goodbye");
    goodbyeDone();
    EXPECT_TRUE(exit.done());
}

// A restore that is writing stops after its exchange; the goodbye waits for it, and for a
// refresh that is still out when the restore ends.
TEST_F(ExitSequenceTest, RestoreAndRefreshBothEndBeforeTheGoodbye) {
    for (const bool restoreEndsFirst : {true, false}) {
        SCOPED_TRACE(restoreEndsFirst ? "restore ends first" : "refresh ends first");
        log.clear();
        ExitSequence exit = makeExit(false);
        restoring = true;
        refreshOnWire = true;
        EXPECT_FALSE(exit.closeRequested());
        if (restoreEndsFirst) {
            restoresDone();
            EXPECT_FALSE(log.contains("goodbye"));
            refreshOnWire = false;
            EXPECT_TRUE(exit.refreshEnded());
        } else {
            refreshOnWire = false;
            EXPECT_TRUE(exit.refreshEnded());
            EXPECT_FALSE(log.contains("goodbye"));
            restoresDone();
        }
        EXPECT_EQ(log.count("goodbye"), 1);
        goodbyeDone();
        EXPECT_TRUE(exit.done());
    }
}

// A restore that ends while the windows are still closing holds nothing up: the goodbye goes
// out once, after the windows are closed.
TEST_F(ExitSequenceTest, RestoreEndingWhileTheWindowsCloseHoldsNothingUp) {
    ExitSequence exit = makeExit(false);
    restoring = true;
    restoreEndsAtOnce = true;
    EXPECT_FALSE(exit.closeRequested());
    EXPECT_EQ(log, QStringList({"stop live", "windows close", "goodbye"}));
    goodbyeDone();
    EXPECT_TRUE(exit.done());
}

// The logger's last save is made while boxes are still answered: nothing else closes, and no
// refresh that ends meanwhile lets the goodbye out, until it is over.
TEST_F(ExitSequenceTest, LoggerLastSaveComesFirst) {
    ExitSequence exit = makeExit(true);
    refreshOnWire = true;
    EXPECT_FALSE(exit.closeRequested());
    EXPECT_EQ(log, QStringList({"stop live", "logger saves"}));
    refreshOnWire = false;
    EXPECT_TRUE(exit.refreshEnded());
    EXPECT_EQ(log, QStringList({"stop live", "logger saves"}));
    loggerDone();
    EXPECT_EQ(log, QStringList({"stop live", "logger saves", "windows close", "goodbye"}));
}

// A close asked again while the sequence runs (a second click, the window system insisting) is
// refused and starts nothing twice; the goodbye goes out once.
TEST_F(ExitSequenceTest, CloseAskedTwiceRunsTheSequenceOnce) {
    ExitSequence exit = makeExit(true);
    EXPECT_FALSE(exit.closeRequested());
    EXPECT_FALSE(exit.closeRequested());
    loggerDone();
    EXPECT_FALSE(exit.closeRequested()); // the goodbye is on its way
    EXPECT_TRUE(exit.refreshEnded());    // a late refresh sends no second goodbye
    EXPECT_EQ(log.count("goodbye"), 1);
    goodbyeDone();
    EXPECT_TRUE(exit.closeRequested());
    EXPECT_EQ(log,
              QStringList({"stop live", "logger saves", "windows close", "goodbye", "finished"}));
}

} // namespace
