// Why a port does not open or answer, and what to do: the rule over small sets of system facts.

#include "link/PortDiagnosis.h"

#include <gtest/gtest.h>

#include <functional>

using meterlink::diagnose;
using meterlink::Diagnosis;
using meterlink::ListedPorts;
using meterlink::PortFailure;
using platform::SerialFacts;

namespace {

// A USB adapter's device that the account may open and nobody holds.
SerialFacts usableDevice() {
    SerialFacts f;
    f.device = {"/dev/ttyUSB0", "/dev/ttyUSB0", true, true, true, "character device",
                "root",         "dialout",      0660, true, true};
    f.account = {"ann", false, {"ann", "users"}, {"ann", "users"}};
    f.adapter = {"/dev/ttyUSB0", 0x0403, 0x6001, "FT232R USB UART", "A6049", "ftdi_sio", {}};
    f.connected = {f.adapter};
    return f;
}

const PortFailure kDenied{PortFailure::Kind::OpenFailed, "Permission denied"};
const PortFailure kBusy{PortFailure::Kind::OpenFailed, "Permission error while locking the device"};
const PortFailure kMissing{PortFailure::Kind::OpenFailed, "No such file or directory"};
const PortFailure kNoAnswer{PortFailure::Kind::NoAnswer, {}};

struct Case {
    const char* name;
    PortFailure failure;
    std::function<void(SerialFacts&, ListedPorts&)> facts; // from a usable, listed device
    const char* cause;
    const char* remedy;
};

// Function-local static, so the helpers below can take a default ports argument. Neither helper
// writes to it, so its contents never carry over from one case to the next.
ListedPorts& unused() {
    static ListedPorts ports;
    return ports;
}

// The defaulted second parameter lets this serve directly as a Case's facts function and also be
// called with one argument inside the lambdas that build on it.
void notInGroup(SerialFacts& f, ListedPorts& = unused()) {
    f.device.accessible = false;
}

// Clearing the device wipes every fact about it; only its name and `known` are then set again. The
// adapter is cleared too, so no adapter belongs to the missing name. `connected` still holds the
// ttyUSB0 adapter, which MissingListsTheConnectedAdapters expects to see named.
void missingTtyUSB1(SerialFacts& f, ListedPorts& = unused()) {
    f.device = {};
    f.device.path = f.device.resolved = "/dev/ttyUSB1";
    f.device.known = true;
    f.adapter = {};
}

// Each case changes the usable, listed device as little as needed for one cause. An empty remedy
// means the diagnosis offers no remedy and only repeats the system's message.
const Case kCases[] = {
    {"NotInTheGroup", kDenied, notInGroup,
     "Your account may not open /dev/ttyUSB0: it belongs to the group dialout.",
     "Add yourself with `sudo usermod -aG dialout ann`, then log out and in again."},
    {"GroupGrantedAfterLogin", kDenied,
     [](SerialFacts& f, ListedPorts&) {
         notInGroup(f);
         // The session still lacks dialout, but `granted` now has it. That difference is what
         // turns "add yourself" into "log out and in again".
         f.account.granted << "dialout";
     },
     "Your account was added to the group dialout after this session began: /dev/ttyUSB0 "
     "belongs to that group, but this program does not have it yet.",
     "Log out and in again (or restart the computer), then try again."},
    {"GroupMayNotUseIt", kDenied,
     [](SerialFacts& f, ListedPorts&) {
         // With group root and mode 0600, joining a group cannot help, so the expected remedy goes
         // to the administrator instead of usermod.
         notInGroup(f);
         f.device.group = "root";
         f.device.mode = 0600;
         f.device.groupGrantsUse = false;
     },
     "Your account may not open /dev/ttyUSB0 (owner root, group root, mode 0600).",
     "Ask the administrator to let your account read and write it."},
    {"RootIsNeverRefusedByModes",
     {PortFailure::Kind::OpenFailed, "Input/output error"},
     [](SerialFacts& f, ListedPorts&) {
         notInGroup(f);
         // A privileged account is not refused by modes, so the denial carries no meaning and the
         // cause falls back to the failure's own text.
         f.account.privileged = true;
     },
     "/dev/ttyUSB0 cannot be opened: Input/output error.",
     ""},
    {"HeldByAnotherProgram",
     {PortFailure::Kind::OpenFailed, "Device or resource busy"},
     [](SerialFacts& f, ListedPorts&) {
         // The failure text here differs from kBusy, yet the expected cause depends on the holders
         // only.
         f.holders = {{4711, "minicom", false}};
     },
     "/dev/ttyUSB0 is in use by minicom (PID 4711).",
     "Close that program, then try again."},
    {"HeldByTwoPrograms", kBusy,
     [](SerialFacts& f, ListedPorts&) {
         f.holders = {{4711, "minicom", false}, {4712, "screen", false}};
     },
     "/dev/ttyUSB0 is in use by minicom (PID 4711), screen (PID 4712).",
     "Close those programs, then try again."},
    {"LockFileOfARunningProgram", kBusy,
     [](SerialFacts& f, ListedPorts&) {
         // In these lock entries the first flag marks a running holder and the second this
         // program. With (true, false) the lock's program is named like a holder, with (true,
         // true) it means already open here, and with (false, false) the lock is stale.
         f.locks = {{"/run/lock/LCK..ttyUSB0", 4711, "minicom", true, false}};
     },
     "/dev/ttyUSB0 is in use by minicom (PID 4711) (lock file /run/lock/LCK..ttyUSB0).",
     "Close that program, then try again."},
    {"LockFileOfThisProgram", kBusy,
     [](SerialFacts& f, ListedPorts&) {
         f.locks = {{"/run/lock/LCK..ttyUSB0", 99, "kr420-view", true, true}};
     },
     "/dev/ttyUSB0 is already open in this program.",
     "Close the other connection to it, then try again."},
    {"StaleLockFile", kBusy,
     [](SerialFacts& f, ListedPorts&) {
         f.locks = {{"/run/lock/LCK..ttyUSB0", 4711, "", false, false}};
     },
     "The lock file /run/lock/LCK..ttyUSB0 of a program that has ended (PID 4711) keeps "
     "/dev/ttyUSB0 locked.",
     "Remove it with `sudo rm /run/lock/LCK..ttyUSB0`, then try again."},
    {"ProbedByTheModemManager",
     {PortFailure::Kind::OpenFailed, "Device or resource busy"},
     [](SerialFacts& f, ListedPorts&) {
         f.holders = {{901, "ModemManager", false}};
     },
     "/dev/ttyUSB0 is being probed by ModemManager (PID 901).",
     "Wait a few seconds and try again; if it happens every time, stop the modem manager with "
     "`sudo systemctl stop ModemManager`."},
    {"OwnHandlesAreNoOnesUse",
     {PortFailure::Kind::OpenFailed, "Input/output error"},
     [](SerialFacts& f, ListedPorts&) {
         // The last field marks a handle as this program's own. Such holders are left out, leaving
         // only the generic cause.
         f.holders = {{99, "kr420-view", true}};
     },
     "/dev/ttyUSB0 cannot be opened: Input/output error.",
     ""},
    {"AdapterClaimedByABrailleService", kMissing,
     [](SerialFacts& f, ListedPorts&) {
         missingTtyUSB1(f);
         // With no connected adapter, the orphan is the only adapter in view.
         f.connected.clear();
         // The orphan has no device path and is bound to usbfs. A holder here lets the cause name
         // brltty instead of only the driver.
         f.orphans = {{"", 0x1a86, 0x7523, "USB Serial", "", "usbfs", {{812, "brltty", false}}}};
     },
     "/dev/ttyUSB1 does not exist. The USB serial adapter 1a86:7523 (USB Serial) is connected "
     "but has no serial device: brltty (PID 812) has claimed it.",
     "If no braille display is used, remove that service with `sudo apt remove brltty`, then "
     "unplug the adapter and plug it in again."},
    {"AdapterClaimedByAnUnseenService", kMissing,
     [](SerialFacts& f, ListedPorts&) {
         missingTtyUSB1(f);
         // Without holders, the expected text names the driver usbfs as the only clue.
         f.orphans = {{"", 0x1a86, 0x7523, "", "", "usbfs", {}}};
     },
     "/dev/ttyUSB1 does not exist. The USB serial adapter 1a86:7523 is connected but has no "
     "serial device: another service may have claimed it (it is bound to the driver usbfs).",
     "Stop the service that claimed it, then unplug the adapter and plug it in again."},
    {"MissingListsTheConnectedAdapters", kMissing, missingTtyUSB1,
     "/dev/ttyUSB1 does not exist; connected: COM4 (ttyUSB0) (FT232R USB UART, serial A6049), "
     "COM7 (ttyS0).",
     "Choose one of the connected ports; an adapter plugged in again may come back under another "
     "name."},
    {"MissingWithNothingConnected", kMissing,
     [](SerialFacts& f, ListedPorts& listed) {
         missingTtyUSB1(f);
         f.connected.clear();
         // With both the connected list and the listed ports empty, the cause says that nothing is
         // connected.
         listed = {};
     },
     "/dev/ttyUSB1 does not exist, and no USB serial adapter is connected.",
     "Plug the meter's USB cable in, wait a few seconds, then try again."},
    {"NotASerialDevice",
     {PortFailure::Kind::OpenFailed, "Inappropriate ioctl for device"},
     [](SerialFacts& f, ListedPorts&) {
         // The kind text goes into the cause word for word.
         f.device.serial = false;
         f.device.kind = "regular file";
     },
     "/dev/ttyUSB0 is a regular file, not a serial device.",
     "Choose the meter's serial port."},
    {"NoAnswer", kNoAnswer, [](SerialFacts&, ListedPorts&) {},
     "/dev/ttyUSB0 (FT232R USB UART, serial A6049) opened, but no meter answered within 500 ms.",
     "Check that the meter is powered and its USB cable is plugged in, and that this is the "
     "meter's port."},
    {"NoAnswerWhileAnotherProgramReads", kNoAnswer,
     [](SerialFacts& f, ListedPorts&) {
         // Only cat is named; the link's own handle (PID 99, flag true) is not reported as
         // competition.
         f.holders = {{4711, "cat", false}, {99, "kr420-view", true}};
     },
     "/dev/ttyUSB0 (FT232R USB UART, serial A6049) opened, but no meter answered within 500 ms; "
     "it is also open in cat (PID 4711), which may take the meter's replies.",
     "Close that program, then try again."},
    {"NothingKnown",
     {PortFailure::Kind::OpenFailed, "Input/output error"},
     [](SerialFacts&, ListedPorts&) {},
     "/dev/ttyUSB0 cannot be opened: Input/output error.",
     ""},
    {"ASystemThatTellsNothing",
     {PortFailure::Kind::OpenFailed, "The system cannot find the file"},
     [](SerialFacts& f, ListedPorts&) {
         // Wipes even the defaults from usableDevice, as on a system that reports no facts. With
         // only a path left, the cause is the failure text after "cannot be opened".
         f = {};
         f.device.path = "COM3";
     },
     "COM3 cannot be opened: The system cannot find the file.",
     ""},
};

class PortDiagnosisTest : public testing::TestWithParam<Case> {};

} // namespace

TEST_P(PortDiagnosisTest, SaysWhyAndWhatToDo) {
    const Case& c = GetParam();
    SerialFacts facts = usableDevice();
    // Paths and labels pair up by position. The label "COM4 (ttyUSB0)" is what the missing-device
    // cause shows for ttyUSB0, with the adapter's product and serial appended.
    ListedPorts listed{{"/dev/ttyUSB0", "/dev/ttyS0"}, {"COM4 (ttyUSB0)", "COM7 (ttyS0)"}};
    // The case edits the facts and the listing before diagnose sees them, so each case starts from
    // the same usable state.
    c.facts(facts, listed);
    const Diagnosis d = diagnose(c.failure, facts, listed);
    EXPECT_EQ(d.cause.toStdString(), c.cause);
    EXPECT_EQ(d.remedy.toStdString(), c.remedy);
}

// Each case's name becomes the test's name, so names must stay unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Causes, PortDiagnosisTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each step adds one obstacle to the same facts. The summary starts with the product and serial,
// then either a holder or the access cause.
TEST(PortDiagnosis, SummaryNamesTheAdapterAndWhatStandsInTheWay) {
    SerialFacts facts = usableDevice();
    EXPECT_EQ(meterlink::portSummary(facts), "FT232R USB UART, serial A6049");
    facts.holders = {{4711, "minicom", false}};
    EXPECT_EQ(meterlink::portSummary(facts),
              "FT232R USB UART, serial A6049, in use by minicom (PID 4711)");
    // Holders are cleared so that only the access problem shows in the next summary.
    facts.holders.clear();
    facts.device.accessible = false;
    EXPECT_EQ(meterlink::portSummary(facts),
              "FT232R USB UART, serial A6049, cannot be opened: Your account may not open "
              "/dev/ttyUSB0: it belongs to the group dialout.");
    // `accessible` is still false here, yet the expected summary shows only "does not exist":
    // absence takes precedence over the access cause.
    facts.device.exists = false;
    EXPECT_EQ(meterlink::portSummary(facts), "FT232R USB UART, serial A6049, does not exist");
}
