// The link against the software meter over a real pseudo-terminal.

#include "link/SerialLink.h"

#include "VirtualMeter.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <ostream>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using virtualmeter::Fault;
using virtualmeter::VirtualMeter;

namespace {

class SerialLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(meter.start());
        ASSERT_TRUE(link.openPort(meter.devicePath()));
    }

    QString command(const QString& request, bool* ok = nullptr) {
        QString reply = QStringLiteral("stale");
        const bool result = link.SendCommand(request, reply);
        if (ok != nullptr) {
            *ok = result;
        }
        return reply;
    }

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

    // The link is fine afterwards.
    meter.clearFaults();
    EXPECT_EQ(command("R 059\r"), "R 59 KR420");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultTest,
    ::testing::Values(FaultCase{"OneLostReply", Fault::NoReply, 1, true, 2},
                      FaultCase{"NoReplyAtAll", Fault::NoReply, -1, false, 4},
                      FaultCase{"OneWrongEcho", Fault::WrongEcho, 1, true, 2},
                      FaultCase{"WrongEchoAlways", Fault::WrongEcho, -1, false, 4},
                      FaultCase{"WrongChecksum", Fault::BadChecksum, -1, false, 4},
                      FaultCase{"LowerCaseChecksum", Fault::LowerChecksum, -1, false, 4},
                      FaultCase{"OverLongReply", Fault::OverLong, -1, false, 4},
                      FaultCase{"ReplyInPieces", Fault::Pieces, -1, true, 1},
                      FaultCase{"NoiseBeforeReply", Fault::Noise, 1, true, 2},
                      FaultCase{"NoiseAlways", Fault::Noise, -1, false, 4}),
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
    EXPECT_TRUE(meter.receivedBytes().isEmpty());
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
    EXPECT_EQ(meter.requests().size(), 120);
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
}

QStringList g_trace;

TEST_F(SerialLinkTest, TraceShowsTheWireButMasksPasswords) {
    QLoggingCategory::setFilterRules(QStringLiteral("kr420.link.debug=true"));
    g_trace.clear();
    const auto previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { g_trace << text; });
    QString reply;
    EXPECT_TRUE(link.SendSetting("S 024 5093\r", reply));
    EXPECT_TRUE(link.SendCommand("R 042\r", reply));
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QStringLiteral("kr420.link.debug=false"));

    const QString trace = g_trace.join('\n');
    EXPECT_TRUE(trace.contains("S 024 ****")) << trace.toStdString();
    EXPECT_TRUE(trace.contains("R 042")) << trace.toStdString();
    EXPECT_FALSE(trace.contains("5093")) << trace.toStdString();
    EXPECT_FALSE(trace.contains("1234")) << trace.toStdString(); // the meter's own password
}

TEST_F(SerialLinkTest, ProbeFindsTheMeterAndIgnoresSilentOrMissingDevices) {
    link.closePort(); // the search runs before the link takes its port
    EXPECT_TRUE(link.probe(meter.devicePath(), 500ms));
    EXPECT_FALSE(link.probe(QStringLiteral("/nonexistent/ttyNothing"), 500ms));
    VirtualMeter silent;
    ASSERT_TRUE(silent.start());
    silent.injectFault(Fault::NoReply, -1);
    EXPECT_FALSE(link.probe(silent.devicePath(), 200ms));
    EXPECT_EQ(silent.receivedBytes(), QByteArray("R 059\r43"));
    // A reply with a wrong checksum still shows a meter is there.
    meter.injectFault(Fault::BadChecksum, 1);
    EXPECT_TRUE(link.probe(meter.devicePath(), 500ms));
}

} // namespace
