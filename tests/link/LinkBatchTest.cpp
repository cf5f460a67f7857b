// Batches of requests against the software meter: each item as its single request would go.

#include "link/SerialLink.h"

#include "LinkRecorder.h"

#include "VirtualMeter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <thread>

using namespace std::chrono_literals;
using linktest::Recorder;
using meterlink::LinkEvent;
using virtualmeter::Fault;
using virtualmeter::VirtualMeter;

namespace {

meterlink::BatchItems itemsOf(const QStringList& requests) {
    meterlink::BatchItems items;
    for (const QString& request : requests) {
        items.push_back({request + u'\r', {}});
    }
    return items;
}

// Most of a second at line speed: a shutdown or another request sent once it is under way meets
// it long before its end.
const QStringList kLongBatch(300, QStringLiteral("R 000"));

// What one request gave, and how the link says it went.
struct Exchange {
    bool ok = false;
    QString reply;
    QString row; // request, result and attempts of its trace row

    bool operator==(const Exchange&) const = default;
};

void PrintTo(const Exchange& e, std::ostream* os) {
    *os << e.ok << " '" << e.reply.toStdString() << "' " << e.row.toStdString();
}

class LinkBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        link.attach(events);
        ASSERT_TRUE(meter.start());
        ASSERT_TRUE(link.openPort(meter.devicePath()));
        // Live values held still, so two runs read the same.
        meter.setValue(0, "12.5");
        meter.setValue(12, "21.5");
        meter.setValue(20, "345.5");
        meter.setValue(21, "7.25");
    }

    void TearDown() override { link.detach(events); }

    // The trace rows of the last `count` exchanges, with the replies they go with.
    std::vector<Exchange> exchanges(const std::vector<meterlink::BatchReply>& replies) {
        const auto rows = events.waitFor(LinkEvent::Kind::Exchange, replies.size());
        std::vector<Exchange> out;
        for (std::size_t i = 0; i < replies.size() && i < rows.size(); ++i) {
            const LinkEvent& row = rows.at(i);
            out.push_back({replies.at(i).ok, replies.at(i).reply,
                           row.request + u' ' + meterlink::resultText(row.result) + u' ' +
                               QString::number(row.attempts)});
        }
        return out;
    }

    // Waits until the meter has seen `request` (or 5 s).
    void waitForRequest(const QString& request) {
        for (int i = 0; i < 1000 && !meter.requests().contains(request); ++i) {
            std::this_thread::sleep_for(5ms);
        }
        ASSERT_TRUE(meter.requests().contains(request)) << request.toStdString();
    }

    // Starts a long batch of reads on a thread of its own and returns once its first item is on
    // the wire. Their reply length is known from a read before, so each reply is read as soon as
    // it is due.
    std::thread longBatchUnderWay(meterlink::BatchReplies& replies) {
        QString reply;
        EXPECT_TRUE(link.SendCommand("R 000\r", reply));
        meter.clearLog();
        std::thread batch([this, &replies] { replies = link.SendBatch(itemsOf(kLongBatch)); });
        waitForRequest("R 000");
        return batch;
    }

    Recorder events;
    VirtualMeter meter{{QStringLiteral("5093"), QStringLiteral("8651")}};
    meterlink::SerialLink link;
};

struct BatchCase {
    const char* name;
    std::function<void(VirtualMeter&)> fault; // before each run
    bool pulled = false;                      // the cable is out for both runs
};

void PrintTo(const BatchCase& c, std::ostream* os) {
    *os << c.name;
}

class BatchCaseTest : public LinkBatchTest, public ::testing::WithParamInterface<BatchCase> {};

// The same requests, once one by one and once as a batch, under the same fault: the same replies,
// the same requests on the wire, the same trace rows.
TEST_P(BatchCaseTest, BatchGivesWhatOneByOneGives) {
    const QStringList requests{"R 022", "R 000", "R 012", "R 020", "R 021", "R 106"};
    if (GetParam().pulled) {
        meter.unplug();
        ASSERT_EQ(events.waitFor(LinkEvent::Kind::PortLost).size(), 1u);
    }
    const auto run = [&](bool batch) {
        events.clear();
        GetParam().fault(meter);
        meter.clearLog();
        std::vector<meterlink::BatchReply> replies;
        if (batch) {
            replies = link.SendBatch(itemsOf(requests));
        } else {
            for (const QString& request : requests) {
                meterlink::BatchReply r;
                r.ok = link.SendCommand(request + u'\r', r.reply);
                replies.push_back(r);
            }
        }
        EXPECT_EQ(replies.size(), static_cast<std::size_t>(requests.size()));
        return std::make_pair(exchanges(replies), meter.requests());
    };
    const auto single = run(false);
    const auto batch = run(true);
    EXPECT_EQ(batch.first, single.first);
    EXPECT_EQ(batch.second, single.second);
    meter.clearFaults();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BatchCaseTest,
    ::testing::Values(
        BatchCase{"AllAnswered", [](VirtualMeter&) {}},
        BatchCase{"TimeoutInTheMiddle", [](VirtualMeter& m) { m.setUnanswered(12, true); }},
        BatchCase{"RetryInTheMiddle",
                  [](VirtualMeter& m) { m.injectFaultFor(12, Fault::NoReply, 1); }},
        BatchCase{"BadChecksumInTheMiddle",
                  [](VirtualMeter& m) { m.injectFaultFor(12, Fault::BadChecksum, -1); }},
        BatchCase{"WrongEchoOnce",
                  [](VirtualMeter& m) { m.injectFaultFor(20, Fault::WrongEcho, 1); }},
        BatchCase{"ReplyInPieces", [](VirtualMeter& m) { m.injectFault(Fault::Pieces, -1); }},
        BatchCase{"PulledCable", [](VirtualMeter&) {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A request of another conversation that comes while a batch has an item on the wire goes out
// right after that item; the batch carries on after it.
TEST_F(LinkBatchTest, AnotherRequestGoesAfterTheItemOnTheWire) {
    meter.setUnanswered(12, true); // the second item holds the wire for its four attempts
    meterlink::BatchReplies replies;
    std::thread batch([&] { replies = link.SendBatch(itemsOf({"R 000", "R 012", "R 020"})); });
    waitForRequest("R 012");
    QString reply;
    EXPECT_TRUE(link.SendCommand("R 059\r", reply));
    EXPECT_EQ(reply, "R 59 KR420");
    batch.join();
    EXPECT_EQ(meter.requests(),
              QStringList({"R 000", "R 012", "R 012", "R 012", "R 012", "R 059", "R 020"}));
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_TRUE(replies[0].ok);
    EXPECT_FALSE(replies[1].ok);
    EXPECT_EQ(replies[2].reply, "R 20 345.5");
}

// The same while the batch's replies are read as soon as they are due (their lengths are known
// from a read before): the other request still goes out long before the batch ends.
TEST_F(LinkBatchTest, AnotherRequestGoesAfterItemsReadWhenDue) {
    meterlink::BatchReplies replies;
    std::thread batch = longBatchUnderWay(replies);
    QString reply;
    EXPECT_TRUE(link.SendCommand("R 059\r", reply));
    batch.join();
    ASSERT_EQ(replies.size(), static_cast<std::size_t>(kLongBatch.size()));
    const QStringList wire = meter.requests();
    ASSERT_EQ(wire.size(), kLongBatch.size() + 1);
    // The batch takes most of a second; the request waits for the item on the wire, not for the
    // rest of the batch.
    EXPECT_LT(wire.indexOf("R 059"), wire.size() - 1) << wire.join(u',').toStdString();
}

// The program ends while a batch's replies are read as soon as they are due: the batch ends after
// the item on the wire, not after the rest of its items.
TEST_F(LinkBatchTest, ShutdownEndsABatchReadWhenDue) {
    meterlink::BatchReplies replies;
    std::thread batch = longBatchUnderWay(replies);
    link.shutdown();
    batch.join();
    ASSERT_EQ(replies.size(), static_cast<std::size_t>(kLongBatch.size()));
    EXPECT_FALSE(replies.back().ok);
    EXPECT_LT(meter.requests().size(), kLongBatch.size() / 2);
}

// The cable pulled while an item waits for its reply: the items after it end as single requests
// do with the cable out, at once and without retries.
TEST_F(LinkBatchTest, PulledCableEndsTheRestAsSingleRequests) {
    meter.setUnanswered(12, true);
    meterlink::BatchReplies replies;
    std::thread batch([&] {
        replies = link.SendBatch(itemsOf({"R 000", "R 012", "R 020", "R 021", "R 106"}));
    });
    waitForRequest("R 012");
    meter.unplug();
    batch.join();
    ASSERT_EQ(replies.size(), 5u);
    EXPECT_TRUE(replies[0].ok);
    for (std::size_t i = 1; i < replies.size(); ++i) {
        EXPECT_FALSE(replies[i].ok) << i;
        EXPECT_TRUE(replies[i].reply.isEmpty()) << i;
    }
    const auto rows = events.waitFor(LinkEvent::Kind::Exchange, 5);
    ASSERT_EQ(rows.size(), 5u);
    for (std::size_t i = 2; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].result, LinkEvent::Result::DeviceGone) << i;
        EXPECT_EQ(rows[i].attempts, 1) << i;
    }
    EXPECT_FALSE(meter.requests().contains("R 020"));
}

// A long batch with the cable out: each item ends at once, as its single request would, and the
// link thread goes through them one after another rather than one inside the other.
TEST_F(LinkBatchTest, LongBatchWithTheCableOutEndsEveryItem) {
    meter.unplug();
    const QStringList requests(20000, QStringLiteral("R 000"));
    const meterlink::BatchReplies replies = link.SendBatch(itemsOf(requests));
    ASSERT_EQ(replies.size(), static_cast<std::size_t>(requests.size()));
    EXPECT_TRUE(std::none_of(replies.begin(), replies.end(),
                             [](const meterlink::BatchReply& r) { return r.ok; }));
    ASSERT_TRUE(meter.replug());
    QString reply;
    EXPECT_TRUE(link.SendCommand("R 000\r", reply));
}

// An item whose condition says no stays off the wire; the replay hands the others out in order.
TEST_F(LinkBatchTest, ConditionKeepsAnItemOffTheWire) {
    meter.setUnanswered(22, true);
    meterlink::BatchItems items = itemsOf({"R 022", "R 038", "R 000"});
    items[1].when = [](const meterlink::BatchReplies& before) { return before.at(0).ok; };
    const meterlink::BatchReplies replies = link.SendBatch(items);
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_FALSE(replies[0].ok);
    EXPECT_TRUE(replies[1].skipped);
    EXPECT_TRUE(replies[2].ok);
    EXPECT_EQ(meter.requests(), QStringList({"R 022", "R 022", "R 022", "R 022", "R 000"}));

    // Read back in the order the code asks, past the skipped item; a request out of the plan
    // goes to the link itself.
    meterlink::BatchReplay replay(link, items, replies);
    QString reply;
    EXPECT_FALSE(replay.SendCommand("R 022\r", reply));
    EXPECT_TRUE(replay.SendCommand("R 000\r", reply));
    EXPECT_EQ(reply, "R 0 12.5");
    meter.clearLog();
    EXPECT_TRUE(replay.SendCommand("R 059\r", reply));
    EXPECT_EQ(meter.requests(), QStringList({"R 059"}));
}

} // namespace
