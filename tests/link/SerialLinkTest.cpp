// The link against the software meter over a real pseudo-terminal.

#include "link/SerialLink.h"

#include "link/TraceFile.h"

#include "LinkRecorder.h"

#include "VirtualMeter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using linktest::Recorder;
using meterlink::LinkEvent;
using virtualmeter::Fault;
using virtualmeter::VirtualMeter;

namespace {

class SerialLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        link.attach(events);
        ASSERT_TRUE(meter.start());
        ASSERT_TRUE(link.openPort(meter.devicePath()));
    }

    void TearDown() override { link.detach(events); }

    QString command(const QString& request, bool* ok = nullptr) {
        QString reply = QStringLiteral("stale");
        const bool result = link.SendCommand(request, reply);
        if (ok != nullptr) {
            *ok = result;
        }
        return reply;
    }

    Recorder events;
    VirtualMeter meter{{QStringLiteral("5093"), QStringLiteral("8651")}};
    meterlink::SerialLink link;
};

TEST_F(SerialLinkTest, WritesTheRequestWithItsChecksumAndAcceptsTheNumericEcho) {
    bool ok = false;
    EXPECT_EQ(command("R 059\r", &ok), "R 59 KR420");
    EXPECT_TRUE(ok);
    EXPECT_EQ(meter.receivedBytes(), QByteArray("R 059\r43"));
    EXPECT_FALSE(link.LinkBusy());
}

// Valid frames with absurd contents fail like any bad reply, quickly and without growing
// buffers; the next ordinary reply is fine.
TEST_F(SerialLinkTest, AbsurdRepliesFailLikeBadOnes) {
    for (const QString& value :
         {QString(4000, u'7'), QString(400, u'9'), QStringLiteral("KR\u0001\u0002420"),
          QStringLiteral("caf\u00e9")}) {
        meter.setValue(59, value);
        meter.clearLog();
        bool ok = true;
        EXPECT_EQ(command("R 059\r", &ok), "");
        EXPECT_FALSE(ok);
        EXPECT_EQ(meter.requests().size(), 4); // four attempts, as for any bad reply
    }
    meter.setValue(59, "KR420");
    bool ok = false;
    EXPECT_EQ(command("R 059\r", &ok), "R 59 KR420");
    EXPECT_TRUE(ok);
}

struct FaultCase {
    const char* name;
    Fault fault;
    int count; // replies affected; -1: all
    bool succeeds;
    int requests; // times the request went out
    LinkEvent::Result result;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class FaultTest : public SerialLinkTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultTest, BadRepliesAreFailedAttempts) {
    const auto& c = GetParam();
    meter.injectFault(c.fault, c.count);
    bool ok = !c.succeeds;
    const QString reply = command("R 000\r", &ok);
    EXPECT_EQ(ok, c.succeeds);
    if (c.succeeds) {
        EXPECT_TRUE(reply.startsWith("R 0 ")) << reply.toStdString();
    } else {
        EXPECT_TRUE(reply.isEmpty());
    }
    EXPECT_EQ(meter.requests().size(), c.requests);

    // The trace row says how it went.
    const auto rows = events.waitFor(LinkEvent::Kind::Exchange);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().request, "R 000");
    EXPECT_EQ(rows.front().attempts, c.requests);
    EXPECT_EQ(meterlink::resultText(rows.front().result), meterlink::resultText(c.result));
    if (c.succeeds) {
        EXPECT_TRUE(rows.front().reply.startsWith("R 0 ")) << rows.front().reply.toStdString();
    }

    // The link is fine afterwards.
    meter.clearFaults();
    EXPECT_EQ(command("R 059\r"), "R 59 KR420");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultTest,
    ::testing::Values(
        FaultCase{"OneLostReply", Fault::NoReply, 1, true, 2, LinkEvent::Result::Ok},
        FaultCase{"NoReplyAtAll", Fault::NoReply, -1, false, 4, LinkEvent::Result::Timeout},
        FaultCase{"OneWrongEcho", Fault::WrongEcho, 1, true, 2, LinkEvent::Result::Ok},
        FaultCase{"WrongEchoAlways", Fault::WrongEcho, -1, false, 4, LinkEvent::Result::Echo},
        FaultCase{"WrongChecksum", Fault::BadChecksum, -1, false, 4, LinkEvent::Result::Checksum},
        FaultCase{"LowerCaseChecksum", Fault::LowerChecksum, -1, false, 4,
                  LinkEvent::Result::Checksum},
        FaultCase{"OverLongReply", Fault::OverLong, -1, false, 4, LinkEvent::Result::Echo},
        FaultCase{"ReplyInPieces", Fault::Pieces, -1, true, 1, LinkEvent::Result::Ok},
        FaultCase{"NoiseBeforeReply", Fault::Noise, 1, true, 2, LinkEvent::Result::Ok},
        FaultCase{"NoiseAlways", Fault::Noise, -1, false, 4, LinkEvent::Result::Checksum}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialLinkTest, InvalidRequestsAreNeverWritten) {
    for (const char* request :
         {"R 801\r", "R 0591\r", "S 45 123456789012345678901234567\r", "R59\r"}) {
        QElapsedTimer timer;
        timer.start();
        bool ok = true;
        EXPECT_TRUE(command(request, &ok).isEmpty());
        EXPECT_FALSE(ok);
        // Still four attempts with their pauses between them.
        EXPECT_GE(timer.elapsed(), 30) << request;
    }
    // A character outside printable ASCII would reach the meter changed ("€" as "?"); it is
    // refused as any invalid request, and the trace shows what was asked for.
    for (const char* request : {"S 282 K\u00fchlraum\r", "S 042 5\u20ac\r"}) {
        bool ok = true;
        EXPECT_TRUE(command(request, &ok).isEmpty());
        EXPECT_FALSE(ok) << request;
    }
    EXPECT_TRUE(meter.receivedBytes().isEmpty());
    const auto rows = events.waitFor(LinkEvent::Kind::Exchange, 6);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[4].result, LinkEvent::Result::NotSent);
    EXPECT_EQ(rows[4].request, "S 282 K<C3><BC>hlraum");
    EXPECT_EQ(rows[5].result, LinkEvent::Result::NotSent);
    EXPECT_EQ(rows[5].request, "S 042 ****");
}

TEST_F(SerialLinkTest, ChecksumDisabledSendsAndReceivesPlainLines) {
    meter.setChecksumMode(false);
    link.setChecksumDisabled(true);
    bool ok = false;
    EXPECT_TRUE(command("R 000\r", &ok).startsWith("R 0 "));
    EXPECT_TRUE(ok);
    EXPECT_EQ(meter.receivedBytes(), QByteArray("R 000\r"));
}

TEST_F(SerialLinkTest, SendSettingWritesThenLeavesTheMeterTime) {
    QElapsedTimer timer;
    timer.start();
    QString reply;
    EXPECT_TRUE(link.SendSetting("S 102  100\r", reply));
    EXPECT_GE(timer.elapsed(), 200);
    EXPECT_EQ(reply, "S 102 100");
    EXPECT_EQ(meter.value(102), "100");
}

TEST_F(SerialLinkTest, UnpluggedPortFailsExchangesAndRecoversWhenBack) {
    ASSERT_EQ(command("R 059\r"), "R 59 KR420");
    meter.unplug();
    for (int i = 0; i < 3; ++i) {
        bool ok = true;
        EXPECT_TRUE(command("R 000\r", &ok).isEmpty());
        EXPECT_FALSE(ok);
    }
    ASSERT_TRUE(meter.replug());
    bool ok = false;
    EXPECT_EQ(command("R 059\r", &ok), "R 59 KR420");
    EXPECT_TRUE(ok);
}

// The port's loss and return are reported as they happen, without a request to find them.
TEST_F(SerialLinkTest, LostPortIsReportedAndReopenedAsSoonAsItIsBack) {
    ASSERT_EQ(command("R 059\r"), "R 59 KR420");
    events.waitFor(LinkEvent::Kind::Exchange); // reported just after the caller has its reply
    events.clear();
    meter.unplug();
    const auto lost = events.waitFor(LinkEvent::Kind::PortLost);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost.front().device, meter.devicePath());

    bool ok = true;
    EXPECT_TRUE(command("R 000\r", &ok).isEmpty());
    const auto failed = events.waitFor(LinkEvent::Kind::Exchange);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed.front().result, LinkEvent::Result::DeviceGone);
    EXPECT_EQ(failed.front().attempts, 1); // the cable is out: no retries for nothing

    meter.clearLog();
    ASSERT_TRUE(meter.replug());
    const auto opened = events.waitFor(LinkEvent::Kind::PortOpened);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front().device, meter.devicePath());
    EXPECT_TRUE(meter.receivedBytes().isEmpty());
    EXPECT_EQ(command("R 059\r"), "R 59 KR420");
}

TEST_F(SerialLinkTest, AdapterBackUnderAnotherNameIsFollowedByItsIdentity) {
    // The system's port list, as the adapter comes and goes.
    struct Ports {
        std::mutex mutex;
        QString device;
    };
    auto ports = std::make_shared<Ports>();
    ports->device = meter.devicePath();
    const meterlink::PortIdentity adapter{0x0403, 0x6001, QStringLiteral("A50285BI")};
    link.setPortLister([ports, adapter] {
        std::lock_guard lock(ports->mutex);
        std::vector<meterlink::SystemPort> list{{QStringLiteral("/dev/ttyS0"), {}}};
        if (!ports->device.isEmpty()) {
            list.push_back({ports->device, adapter});
        }
        return list;
    });
    ASSERT_TRUE(link.openPort(meter.devicePath()));
    ASSERT_TRUE(events.waitFor(LinkEvent::Kind::PortOpened, 2).back().followable);
    const QString oldPath = meter.devicePath();

    meter.unplug();
    {
        std::lock_guard lock(ports->mutex);
        ports->device.clear();
    }
    ASSERT_EQ(events.waitFor(LinkEvent::Kind::PortLost).size(), 1u);
    ASSERT_TRUE(meter.replugAs(QStringLiteral("ttyKR420-1")));
    {
        std::lock_guard lock(ports->mutex);
        ports->device = meter.devicePath();
    }
    const auto followed = events.waitFor(LinkEvent::Kind::PortFollowed);
    ASSERT_EQ(followed.size(), 1u);
    EXPECT_EQ(followed.front().previous, oldPath);
    EXPECT_EQ(followed.front().device, meter.devicePath());
    EXPECT_EQ(events.waitFor(LinkEvent::Kind::PortOpened, 3).back().device, meter.devicePath());
    EXPECT_EQ(command("R 059\r"), "R 59 KR420");
}

// The meter as the start-up read it; a reopened port must lead to it again.
meterlink::MeterIdentity startedWith(VirtualMeter& meter) {
    return {meter.value(34), meter.value(23)};
}

// After a reopen the meter is read again before anything else goes out; the same meter carries
// on as before.
TEST_F(SerialLinkTest, ReopenChecksTheMeterFirst) {
    link.setExpectedMeter(startedWith(meter));
    ASSERT_EQ(command("R 059\r"), "R 59 KR420");
    meter.unplug();
    ASSERT_EQ(events.waitFor(LinkEvent::Kind::PortLost).size(), 1u);
    meter.clearLog();
    ASSERT_TRUE(meter.replug());
    ASSERT_EQ(events.waitFor(LinkEvent::Kind::PortOpened, 2).size(), 2u);
    EXPECT_EQ(command("R 000\r").left(4), "R 0 ");
    EXPECT_EQ(meter.requests(), QStringList({"R 034", "R 023", "R 000"}));
    EXPECT_TRUE(events.waitFor(LinkEvent::Kind::OtherMeter, 0).empty());
}

// Another meter behind the reopened port (the old name, or the one adapter with the lost one's
// identity) gets nothing but the check until the user chooses.
TEST_F(SerialLinkTest, ReopenOntoAnotherMeterStopsTheLink) {
    struct Ports {
        std::mutex mutex;
        std::vector<meterlink::SystemPort> list;
    };
    auto ports = std::make_shared<Ports>();
    const meterlink::PortIdentity adapter{0x0403, 0x6001, QStringLiteral("A50285BI")};
    ports->list = {{meter.devicePath(), adapter}};
    link.setPortLister([ports] {
        std::lock_guard lock(ports->mutex);
        return ports->list;
    });
    ASSERT_TRUE(link.openPort(meter.devicePath()));
    link.setExpectedMeter(startedWith(meter));
    ASSERT_EQ(command("R 059\r"), "R 59 KR420");

    // An adapter with the same identity (a clone) comes up elsewhere with another meter.
    VirtualMeter other;
    other.setValue(34, QStringLiteral("KR-009999"));
    ASSERT_TRUE(other.start());
    meter.unplug();
    {
        std::lock_guard lock(ports->mutex);
        ports->list = {{other.devicePath(), adapter}};
    }
    ASSERT_EQ(events.waitFor(LinkEvent::Kind::PortFollowed).size(), 1u);
    // The next request finds the other meter first, and does not go out.
    bool ok = true;
    EXPECT_TRUE(command("S 057 2\r", &ok).isEmpty());
    EXPECT_FALSE(ok);
    const auto stopped = events.waitFor(LinkEvent::Kind::OtherMeter);
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped.front().reply, "KR-009999");
    EXPECT_EQ(other.requests(), QStringList({"R 034", "R 023"})); // nothing but the check

    link.useThisMeter();
    ASSERT_EQ(events.waitFor(LinkEvent::Kind::MeterAccepted).size(), 1u);
    EXPECT_EQ(command("R 034\r"), "R 34 KR-009999");
}

// The old name comes back with another meter behind it, or with one that does not answer.
TEST_F(SerialLinkTest, SameNameWithAnotherOrSilentMeterStopsTheLink) {
    link.setExpectedMeter(startedWith(meter));
    for (const bool silent : {false, true}) {
        events.clear();
        meter.unplug();
        ASSERT_EQ(events.waitFor(LinkEvent::Kind::PortLost).size(), 1u);
        if (silent) {
            meter.injectFault(Fault::NoReply, -1);
        } else {
            meter.setValue(34, QStringLiteral("KR-000001"));
        }
        meter.clearLog();
        ASSERT_TRUE(meter.replug());
        bool ok = true;
        (void)command("R 000\r", &ok);
        EXPECT_FALSE(ok);
        const auto stopped = events.waitFor(LinkEvent::Kind::OtherMeter);
        ASSERT_EQ(stopped.size(), 1u) << silent;
        EXPECT_EQ(stopped.front().reply, silent ? QString() : QStringLiteral("KR-000001"));
        (void)command("R 000\r", &ok);
        EXPECT_FALSE(ok);
        EXPECT_FALSE(meter.requests().contains("R 000"));
        meter.clearFaults();
        // The user's choice of a port lifts the stop as "Use This Meter" does.
        ASSERT_TRUE(link.openPort(meter.devicePath()));
        link.setExpectedMeter(startedWith(meter));
        EXPECT_TRUE(command("R 000\r", &ok).startsWith("R 0 "));
    }
}

TEST_F(SerialLinkTest, UnplugInTheMiddleOfExchangesFromSeveralThreads) {
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t) {
        workers.emplace_back([&] {
            while (!stop) {
                QString reply;
                if (link.SendCommand("R 012\r", reply)) {
                    ++answered;
                }
            }
        });
    }
    std::this_thread::sleep_for(100ms);
    meter.unplug();
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(meter.replug());
    const int before = answered;
    std::this_thread::sleep_for(300ms);
    stop = true;
    for (auto& w : workers) {
        w.join();
    }
    EXPECT_GT(answered.load(), before);
}

TEST_F(SerialLinkTest, ConcurrentCallersGetTheirOwnReplies) {
    std::vector<std::thread> workers;
    std::atomic<int> wrong{0};
    for (int parameter : {0, 12, 20, 21, 59, 106}) {
        workers.emplace_back([&, parameter] {
            for (int i = 0; i < 20; ++i) {
                QString reply;
                if (!link.SendCommand(QStringLiteral("R %1\r").arg(parameter), reply) ||
                    !reply.startsWith(QStringLiteral("R %1 ").arg(parameter))) {
                    ++wrong;
                }
            }
        });
    }
    for (auto& w : workers) {
        w.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    // One exchange per call. On a loaded machine a reply may come after the reply time and the
    // request goes out again: every request on the wire is an attempt of one of the exchanges.
    const auto rows = events.waitFor(LinkEvent::Kind::Exchange, 120);
    ASSERT_EQ(rows.size(), 120u);
    int attempts = 0;
    for (const LinkEvent& row : rows) {
        EXPECT_TRUE(row.ok()) << row.request.toStdString();
        attempts += row.attempts;
    }
    EXPECT_EQ(meter.requests().size(), attempts);
}

TEST_F(SerialLinkTest, HeldLinkKeepsOtherExchangesOff) {
    auto hold = link.hold();
    EXPECT_TRUE(link.LinkBusy());
    std::thread other([&] {
        QString reply;
        (void)link.SendCommand("R 012\r", reply);
    });
    std::this_thread::sleep_for(50ms);
    hold->SendRequest("S 045 10\r");
    QString reply;
    EXPECT_TRUE(hold->ReceiveReply(reply));
    EXPECT_EQ(reply, "S 45 10");

    // A single attempt: a lost reply is a failure at once, and the reply is left alone.
    meter.injectFault(Fault::NoReply, 1);
    hold->SendRequest("R 045\r");
    reply = "unchanged";
    EXPECT_FALSE(hold->ReceiveReply(reply));
    EXPECT_EQ(reply, "unchanged");
    hold.reset();
    other.join();
    EXPECT_EQ(meter.requests(), QStringList({"S 045 10", "R 045", "R 012"}));
    // Held exchanges are traced like any other, one attempt each.
    const auto rows = events.waitFor(LinkEvent::Kind::Exchange, 3);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.at(0).request + " " + meterlink::resultText(rows.at(0).result), "S 045 10 ok");
    EXPECT_EQ(rows.at(1).request + " " + meterlink::resultText(rows.at(1).result), "R 045 timeout");
    EXPECT_EQ(rows.at(1).attempts, 1);
    EXPECT_EQ(rows.at(2).request, "R 012");
}

// The link logs an exchange after its caller has the reply, from the link's own thread.
std::mutex g_traceMutex;
QStringList g_trace;

QString tracedSoFar() {
    std::lock_guard lock(g_traceMutex);
    return g_trace.join('\n');
}

TEST_F(SerialLinkTest, TraceShowsTheWireButMasksPasswords) {
    QLoggingCategory::setFilterRules(QStringLiteral("kr420.link.debug=true"));
    {
        std::lock_guard lock(g_traceMutex);
        g_trace.clear();
    }
    const auto previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            std::lock_guard lock(g_traceMutex);
            g_trace << text;
        });
    QString reply;
    EXPECT_TRUE(link.SendSetting("S 024 5093\r", reply));
    EXPECT_TRUE(link.SendCommand("R 042\r", reply));
    for (int i = 0; i < 500 && !tracedSoFar().contains("R 042"); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QStringLiteral("kr420.link.debug=false"));

    const QString trace = tracedSoFar();
    EXPECT_TRUE(trace.contains("S 024 ****")) << trace.toStdString();
    EXPECT_TRUE(trace.contains("R 042")) << trace.toStdString();
    EXPECT_FALSE(trace.contains("5093")) << trace.toStdString();
    EXPECT_FALSE(trace.contains("1234")) << trace.toStdString(); // the meter's own password
}

// A trace file can be attached to a running link and taken off again; it masks like the log.
TEST_F(SerialLinkTest, TraceFileMasksPasswordsAndComesAndGoes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    meterlink::TraceFile file;
    ASSERT_TRUE(file.open(dir.filePath("trace.txt")));
    link.attach(file);
    QString reply;
    EXPECT_TRUE(link.SendSetting("S 024 5093\r", reply));
    EXPECT_TRUE(link.SendCommand("R 042\r", reply));
    EXPECT_TRUE(link.SendCommand("R 000\r", reply));
    const auto lines = [&dir] {
        QFile written(dir.filePath("trace.txt"));
        return written.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(written.readAll()).split('\n', Qt::SkipEmptyParts)
                   : QStringList();
    };
    // On the disk as they happen, with the file still open.
    for (int i = 0; i < 500 && lines().size() < 4; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(lines().size(), 4) << lines().join('\n').toStdString();
    link.detach(file);
    EXPECT_TRUE(link.SendCommand("R 012\r", reply));
    // Reported just after the reply; once reported, attaching again cannot catch it.
    events.waitFor(LinkEvent::Kind::Exchange, 4);
    file.close();

    ASSERT_EQ(lines().size(), 4) << lines().join('\n').toStdString();
    const QStringList rows = lines();
    EXPECT_EQ(rows.at(0), meterlink::traceHeaderLine());
    EXPECT_EQ(rows.at(1).section('\t', 1, 3), "S 024 ****\tS 24 ****\t1");
    EXPECT_EQ(rows.at(2).section('\t', 1, 2), "R 042\tR 42 ****");
    EXPECT_TRUE(rows.at(3).section('\t', 2, 2).startsWith("R 0 "));
    EXPECT_FALSE(rows.join('\n').contains("5093"));
    EXPECT_FALSE(rows.join('\n').contains("1234"));

    // Taken up again later, the trace goes on below what it held, without a second title row.
    ASSERT_TRUE(file.open(dir.filePath("trace.txt"), nullptr, meterlink::TraceFile::Start::Append));
    link.attach(file);
    EXPECT_TRUE(link.SendCommand("R 020\r", reply));
    for (int i = 0; i < 500 && lines().size() < 5; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    link.detach(file);
    file.close();
    ASSERT_EQ(lines().size(), 5) << lines().join('\n').toStdString();
    EXPECT_EQ(lines().mid(0, 4), rows);
    EXPECT_EQ(lines().at(4).section('\t', 1, 1), "R 020");

    // A file that cannot be written says why.
    meterlink::TraceFile nowhere;
    QString error;
    EXPECT_FALSE(nowhere.open(dir.filePath("no/such/folder/trace.txt"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(SerialLinkTest, ProbeFindsTheMeterAndIgnoresSilentOrMissingDevices) {
    link.closePort(); // the search runs before the link takes its port
    EXPECT_TRUE(link.probe(meter.devicePath(), 500ms));
    // The search says which ports would not open and which stayed silent.
    QString openError;
    EXPECT_FALSE(link.probe(QStringLiteral("/nonexistent/ttyNothing"), 500ms, &openError));
    EXPECT_FALSE(openError.isEmpty());
    VirtualMeter silent;
    ASSERT_TRUE(silent.start());
    silent.injectFault(Fault::NoReply, -1);
    EXPECT_FALSE(link.probe(silent.devicePath(), 200ms, &openError));
    EXPECT_TRUE(openError.isEmpty());
    EXPECT_EQ(silent.receivedBytes(), QByteArray("R 059\r43"));
    // A reply with a wrong checksum still shows a meter is there.
    meter.injectFault(Fault::BadChecksum, 1);
    EXPECT_TRUE(link.probe(meter.devicePath(), 500ms));
}

} // namespace
