// The link's health, its trace rows and the ring that keeps them, from events alone.

#include "link/LinkHealth.h"
#include "link/PortIdentity.h"
#include "link/Protocol.h"
#include "link/TraceRing.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using namespace meterlink;
using Kind = LinkEvent::Kind;
using Result = LinkEvent::Result;

namespace {

// Tests that replay LinkEvent sequences into LinkHealth and check the state and counter texts of
// its snapshot, then check trace rows, password masking, the TraceRing's bounded numbering and how
// an adapter is found by its PortIdentity. The helpers at, port, reopenFailed and exchange build
// events with only the fields a case looks at. Each HealthCase pairs one sequence with its
// expected texts, and the parameterised test replays it into a fresh LinkHealth. The times are
// built in local time on one fixed day, as the expected hh:mm:ss texts are.
qint64 at(int h, int m, int s) {
    return QDateTime(QDate(2024, 5, 1), QTime(h, m, s)).toMSecsSinceEpoch();
}

// Only PortFollowed events use previous, as the device that came back under a new name; every
// other field keeps its default.
LinkEvent port(Kind kind, const QString& device, const QString& previous = {}) {
    LinkEvent e;
    e.kind = kind;
    e.device = device;
    e.previous = previous;
    return e;
}

// reopen marks a failure of the link's own attempt to reopen the lost device.
// BackButHeldByAnotherProgram and ChosenPortThatWillNotOpen differ only in this flag and the
// device, and give different states.
LinkEvent reopenFailed(const QString& device, const QString& error) {
    LinkEvent e = port(Kind::PortOpenFailed, device);
    e.error = error;
    e.reopen = true;
    return e;
}

// Retries are counted as attempts minus one. In MeterStopsAnswering, attempts of 1, 4, 4 and 4
// give 0 + 3 + 3 + 3 = 9 retries. wallMs is where the "No answer since" time comes from.
LinkEvent exchange(Result result, int attempts = 1, qint64 wallMs = 0) {
    LinkEvent e;
    e.result = result;
    e.attempts = attempts;
    e.wallMs = wallMs;
    return e;
}

// state and counters are compared with stateText and countersText of the final snapshot; name is
// only for reports and test names.
struct HealthCase {
    const char* name;
    std::vector<LinkEvent> events;
    const char* state;
    const char* counters;
};

// gtest calls this to describe a failing parameter, so the case name is printed instead of raw
// bytes.
void PrintTo(const HealthCase& c, std::ostream* os) {
    *os << c.name;
}

class HealthTest : public ::testing::TestWithParam<HealthCase> {};

// A new LinkHealth per case, so no counters or lost-port state carry over between sequences.
TEST_P(HealthTest, StateAndCountersFollowTheEvents) {
    LinkHealth health;
    for (const LinkEvent& e : GetParam().events) {
        health.apply(e);
    }
    EXPECT_EQ(stateText(health.snapshot()), GetParam().state);
    EXPECT_EQ(countersText(health.snapshot()), GetParam().counters);
}

// The state texts name this device by its base name, ttyUSB0, not the full path.
const QString kUsb0 = QStringLiteral("/dev/ttyUSB0");

// The name generator makes each HealthCase name part of the test name, so names must be unique
// valid identifiers. In AnswersAgain, a Timeout with 4 attempts and then an Ok give 2 exchanges, 3
// retries and 1 failure, yet the state is Connected because the last exchange answered.
INSTANTIATE_TEST_SUITE_P(
    Sequences, HealthTest,
    ::testing::Values(
        HealthCase{"BeforeAnyPort", {}, "Not connected", "Exchanges 0, retries 0, failures 0"},
        HealthCase{"OpenedNotYetAnswered",
                   {port(Kind::PortOpened, kUsb0)},
                   "Port open",
                   "Exchanges 0, retries 0, failures 0"},
        HealthCase{"AnsweredAfterARetry",
                   {port(Kind::PortOpened, kUsb0), exchange(Result::Ok, 2)},
                   "Connected",
                   "Exchanges 1, retries 1, failures 0"},
        // The time is that of the first failure; later ones only count.
        HealthCase{"MeterStopsAnswering",
                   {port(Kind::PortOpened, kUsb0), exchange(Result::Ok),
                    exchange(Result::Timeout, 4, at(14, 3, 22)),
                    exchange(Result::Checksum, 4, at(14, 3, 24)),
                    exchange(Result::Echo, 4, at(14, 3, 26))},
                   "No answer since 14:03:22 (3 failed exchanges)",
                   "Exchanges 4, retries 9, failures 3"},
        HealthCase{"OneFailure",
                   {port(Kind::PortOpened, kUsb0), exchange(Result::Timeout, 4, at(9, 0, 1))},
                   "No answer since 09:00:01 (1 failed exchange)",
                   "Exchanges 1, retries 3, failures 1"},
        HealthCase{
            "AnswersAgain",
            {port(Kind::PortOpened, kUsb0), exchange(Result::Timeout, 4), exchange(Result::Ok)},
            "Connected",
            "Exchanges 2, retries 3, failures 1"},
        // The exchange on the wire as the device went times out; that is no meter silence.
        HealthCase{"CablePulled",
                   {port(Kind::PortOpened, kUsb0), exchange(Result::Ok),
                    port(Kind::PortLost, kUsb0), exchange(Result::Timeout, 1),
                    exchange(Result::DeviceGone, 1)},
                   "Port lost: waiting for ttyUSB0",
                   "Exchanges 3, retries 0, failures 2"},
        HealthCase{"DeviceGoneWithoutAPortEvent",
                   {port(Kind::PortOpened, kUsb0), exchange(Result::DeviceGone, 1)},
                   "Port lost: waiting for ttyUSB0",
                   "Exchanges 1, retries 0, failures 1"},
        // Back, but another program has it: said until the link opens it, and only for the lost
        // device the link tries again by itself (a port chosen by the user has a box of its own).
        HealthCase{"BackButHeldByAnotherProgram",
                   {port(Kind::PortOpened, kUsb0), port(Kind::PortLost, kUsb0),
                    reopenFailed(kUsb0, "Permission error while locking the device")},
                   "Port lost: ttyUSB0 is back but cannot be opened",
                   "Exchanges 0, retries 0, failures 0"},
        HealthCase{"ChosenPortThatWillNotOpen",
                   {port(Kind::PortOpened, kUsb0), port(Kind::PortLost, kUsb0),
                    port(Kind::PortOpenFailed, "/dev/ttyUSB1")},
                   "Port lost: waiting for ttyUSB0",
                   "Exchanges 0, retries 0, failures 0"},
        HealthCase{"BackAndOpenedAtLast",
                   {port(Kind::PortOpened, kUsb0), port(Kind::PortLost, kUsb0),
                    reopenFailed(kUsb0, "Device or resource busy"), port(Kind::PortOpened, kUsb0)},
                   "Port open",
                   "Exchanges 0, retries 0, failures 0"},
        HealthCase{"CableBack",
                   {port(Kind::PortOpened, kUsb0), port(Kind::PortLost, kUsb0),
                    port(Kind::PortOpened, kUsb0), exchange(Result::Ok)},
                   "Connected",
                   "Exchanges 1, retries 0, failures 0"},
        // A request that was never sent says nothing about the meter.
        HealthCase{
            "InvalidRequest",
            {port(Kind::PortOpened, kUsb0), exchange(Result::Ok), exchange(Result::NotSent, 4)},
            "Connected",
            "Exchanges 2, retries 3, failures 1"},
        HealthCase{
            "ClosedByTheProgram",
            {port(Kind::PortOpened, kUsb0), exchange(Result::Ok), port(Kind::PortClosed, kUsb0)},
            "Not connected",
            "Exchanges 1, retries 0, failures 0"}),
    [](const auto& info) { return std::string(info.param.name); });

// portText takes a port number and a snapshot. A nonzero number adds a COMn prefix with the device
// in brackets, and 0 gives the device text alone.
TEST(Health, PortTextNamesTheDeviceAndWhereItCameBackFrom) {
    LinkHealth health;
    health.apply(port(Kind::PortOpened, kUsb0));
    EXPECT_EQ(portText(3, health.snapshot()), "COM3 (ttyUSB0)");
    health.apply(port(Kind::PortLost, kUsb0));
    // PortFollowed carries the new device and, in previous, the lost one. After the later
    // PortOpened, the "was ttyUSB0" part still shows.
    health.apply(port(Kind::PortFollowed, "/dev/ttyUSB1", kUsb0));
    health.apply(port(Kind::PortOpened, "/dev/ttyUSB1"));
    EXPECT_EQ(portText(3, health.snapshot()), "COM3 (ttyUSB1, was ttyUSB0)");
    EXPECT_EQ(portText(0, health.snapshot()), "ttyUSB1, was ttyUSB0");
    // A port the user picks is just that port.
    health.apply(port(Kind::PortOpened, "/dev/ttyACM0"));
    // Opening another device directly drops the "was" part that the follow left.
    EXPECT_EQ(portText(4, health.snapshot()), "COM4 (ttyACM0)");
}

// The duration is set in microseconds and shown in milliseconds to one decimal: 441230 µs gives
// 441.2. The time takes its milliseconds from wallMs, here 123.
TEST(Trace, RowsAreOneLineOfTabSeparatedFields) {
    LinkEvent e = exchange(Result::Timeout, 4, at(14, 3, 22) + 123);
    e.duration = std::chrono::microseconds(441230);
    e.request = traceText("R 000\r");
    // Control bytes in requests and replies are written as <CR> or as a hex code such as <1B>, so
    // each row stays on one line.
    e.reply = traceText("R 0 1\x1b");
    EXPECT_EQ(traceLine(e).toStdString(),
              "2024-05-01 14:03:22.123\tR 000<CR>\tR 0 1<1B>\t4\t441.2\ttimeout");
    // With false, the time field leaves out the date.
    EXPECT_EQ(traceField(e, TraceColumn::Time, false), "14:03:22.123");
    EXPECT_EQ(traceHeaderLine(), "Time\tRequest\tReply\tAttempts\tDuration (ms)\tResult");
    // section('\t', 1) keeps everything after the first tab. The four empty fields show that port
    // events fill only the time and the last column, where the message goes.
    EXPECT_EQ(traceLine(port(Kind::PortFollowed, "/dev/ttyUSB1", kUsb0)).section('\t', 1),
              "\t\t\t\t/dev/ttyUSB0 is back as /dev/ttyUSB1");
}

// traceReply takes the request and its reply. A well-formed reply to these requests keeps its echo
// and masks the value. A reply whose form or number does not match, like "R 43 …" to R 042, is
// masked whole. An empty reply stays empty, and other requests pass through escaped.
TEST(Trace, AnythingThatAnswersAPasswordRequestIsMasked) {
    EXPECT_EQ(traceReply("S 024 5093", "S 24 5093"), "S 24 ****");
    // Garbled or misplaced: nothing of it is shown.
    EXPECT_EQ(traceReply("S 024 5093", "xx5093\r7"), "****");
    EXPECT_EQ(traceReply("R 042", "R 43 1234\r44"), "****");
    EXPECT_EQ(traceReply("R 042", ""), "");
    EXPECT_EQ(traceReply("R 000", "R 0 12.5\r4C"), "R 0 12.5<CR>4C");
}

// rowsSince(n, rows) appends the kept rows numbered n or higher and returns how many rows were
// ever added. Each row's attempts equals its number, so after 10050 rows the kept ones run from 50
// to 10049.
TEST(Ring, KeepsTheLastTenThousandRows) {
    TraceRing ring;
    ASSERT_EQ(ring.capacity(), 10000u);
    for (int i = 0; i < 10050; ++i) {
        ring.linkEvent(exchange(Result::Ok, i));
    }
    std::vector<LinkEvent> rows;
    EXPECT_EQ(ring.rowsSince(0, rows), 10050u);
    ASSERT_EQ(rows.size(), 10000u);
    EXPECT_EQ(rows.front().attempts, 50);
    EXPECT_EQ(rows.back().attempts, 10049);

    rows.clear();
    // Asking from 10047 returns only rows 10047, 10048 and 10049.
    EXPECT_EQ(ring.rowsSince(10047, rows), 10050u);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.front().attempts, 10047);

    // Cleared rows are gone for every reader; numbering goes on.
    ring.clear();
    // Clearing empties the ring but keeps the count. The next row is number 10050, so rowsSince
    // returns 10051.
    EXPECT_EQ(ring.size(), 0u);
    ring.linkEvent(exchange(Result::Ok, 7));
    rows.clear();
    EXPECT_EQ(ring.rowsSince(0, rows), 10051u);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().attempts, 7);
}

// An identity with no serial number counts as unknown, even with vendor and product ids.
// deviceWithIdentity gives a device only for a known identity that exactly one listed port has.
TEST(Identity, AnAdapterIsFoundAgainOnlyWhenItCanBeToldApart) {
    const PortIdentity ftdi{0x0403, 0x6001, QStringLiteral("A50285BI")};
    const PortIdentity other{0x0403, 0x6001, QStringLiteral("B7777")};
    const PortIdentity noSerial{0x1a86, 0x7523, QString()};
    EXPECT_TRUE(ftdi.known());
    EXPECT_FALSE(noSerial.known());
    EXPECT_FALSE(PortIdentity{}.known());

    const std::vector<SystemPort> ports{{"/dev/ttyS0", {}},
                                        {"/dev/ttyUSB1", ftdi},
                                        {"/dev/ttyUSB2", other},
                                        {"/dev/ttyUSB3", noSerial}};
    EXPECT_EQ(deviceWithIdentity(ftdi, ports), QString("/dev/ttyUSB1"));
    EXPECT_EQ(deviceWithIdentity(noSerial, ports), std::nullopt);
    EXPECT_EQ(deviceWithIdentity(ftdi, {{"/dev/ttyS0", {}}}), std::nullopt);
    // Two devices claiming one identity: neither is taken.
    EXPECT_EQ(deviceWithIdentity(ftdi, {{"/dev/ttyUSB1", ftdi}, {"/dev/ttyUSB4", ftdi}}),
              std::nullopt);
}

// identityOf matches a path to its port even through a symbolic link, like the by-id names, and
// gives an unknown identity for a path that leads to no listed port.
TEST(Identity, ADeviceIsKnownByAnyPathThatLeadsToIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString device = dir.filePath("ttyUSB0");
    QFile file(device);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QString byId = dir.filePath("usb-FTDI_A50285BI-if00-port0");
    // On Unix, QFile::link makes a symbolic link, so byId leads to the same file as device.
    ASSERT_TRUE(QFile::link(device, byId));
    const PortIdentity ftdi{0x0403, 0x6001, QStringLiteral("A50285BI")};
    const std::vector<SystemPort> ports{{dir.filePath("ttyS0"), {}}, {device, ftdi}};
    EXPECT_EQ(identityOf(byId, ports), ftdi);
    EXPECT_EQ(identityOf(device, ports), ftdi);
    EXPECT_FALSE(identityOf(dir.filePath("ttyACM0"), ports).known());
}

} // namespace
