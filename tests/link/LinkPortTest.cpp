// The link's engine and its port, run on the test's own thread so that a test can hand the port
// the read notification the system gives it.

#include "link/LinkEngine.h"

#include "LinkRecorder.h"

#include "VirtualMeter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>

#include <gtest/gtest.h>

#include <future>

using linktest::Recorder;
using meterlink::LinkEngine;
using meterlink::LinkEvent;
using meterlink::Outcome;
using virtualmeter::VirtualMeter;

namespace {

class LinkPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.attach(&events);
        ASSERT_TRUE(meter.start());
        LinkEngine::Job open;
        open.kind = LinkEngine::Job::Kind::Open;
        open.device = meter.devicePath();
        ASSERT_TRUE(run(std::move(open)).ok);
    }

    void TearDown() override {
        engine.abortAll();
        engine.detach(&events);
    }

    // Runs a job on this thread's event loop until it ends.
    Outcome run(LinkEngine::Job job) {
        auto done = std::make_shared<std::promise<Outcome>>();
        auto result = done->get_future();
        job.done = done;
        engine.enqueue(std::move(job));
        QDeadlineTimer deadline(5000);
        while (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
               !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        if (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            return {};
        }
        return result.get();
    }

    Outcome command(const char* request) {
        LinkEngine::Job job;
        job.request = request;
        return run(std::move(job));
    }

    // What the system does when the port's input was readable as the event loop looked, and
    // the port gets to it only after something else has emptied it.
    void readNotification() {
        const auto notifiers = engine.findChildren<QSocketNotifier*>();
        for (QSocketNotifier* notifier : notifiers) {
            if (notifier->type() == QSocketNotifier::Read && notifier->isEnabled()) {
                QEvent activity(QEvent::SockAct);
                QCoreApplication::sendEvent(notifier, &activity);
                return;
            }
        }
        ADD_FAILURE() << "the port has no read notifier";
    }

    // Lets this thread's queued work and timers run until `done` holds (false after 5 s), or
    // for `ms` when there is nothing to wait for but the absence of an event.
    template <typename Done> static bool spinUntil(Done done) {
        QDeadlineTimer deadline(5000);
        while (!done()) {
            if (deadline.hasExpired()) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }
    static void spin(int ms) {
        QDeadlineTimer deadline(ms);
        (void)spinUntil([&] { return deadline.hasExpired(); });
    }

    std::size_t count(LinkEvent::Kind kind) { return events.waitFor(kind, 0).size(); }

    Recorder events;
    VirtualMeter meter{{QStringLiteral("5093"), QStringLiteral("8651")}};
    LinkEngine engine;
};

// A ready-read with nothing left to read is no lost port: no "Port lost", no reopen, and the
// next exchanges go out on the same open port without a failed attempt.
TEST_F(LinkPortTest, ReadNotificationWithNothingToReadKeepsThePort) {
    ASSERT_TRUE(command("R 059\r").ok);
    for (int i = 0; i < 3; ++i) {
        readNotification();
        const Outcome reply = command("R 059\r");
        EXPECT_TRUE(reply.ok);
        EXPECT_EQ(reply.reply, "R 59 KR420");
    }
    spin(300); // a lost port would be looked for again within 250 ms
    EXPECT_EQ(count(LinkEvent::Kind::PortLost), 0u);
    EXPECT_EQ(count(LinkEvent::Kind::PortOpened), 1u);
    for (const LinkEvent& exchange : events.waitFor(LinkEvent::Kind::Exchange, 0)) {
        EXPECT_EQ(exchange.attempts, 1);
    }
}

// A pulled cable still is one: the same notification on a device that went away reports the
// port lost, and the port is opened again when it is back.
TEST_F(LinkPortTest, ReadNotificationOfAPulledCableLosesThePort) {
    ASSERT_TRUE(command("R 059\r").ok);
    meter.unplug();
    readNotification();
    ASSERT_TRUE(spinUntil([&] { return count(LinkEvent::Kind::PortLost) == 1; }));
    EXPECT_FALSE(command("R 059\r").ok);
    ASSERT_TRUE(meter.replug());
    ASSERT_TRUE(spinUntil([&] { return count(LinkEvent::Kind::PortOpened) == 2; }));
    EXPECT_EQ(command("R 059\r").reply, "R 59 KR420");
}

// A USB adapter that is pulled hangs its line up before its device name goes away. A read
// notification in between finds the name still there, and must still take the port for lost.
TEST_F(LinkPortTest, ReadNotificationOfAHungUpLineWhoseNameIsStillThereLosesThePort) {
    ASSERT_TRUE(command("R 059\r").ok);
    meter.unplug();
    QFile placeholder(meter.devicePath());
    ASSERT_TRUE(placeholder.open(QIODevice::WriteOnly)); // the name, but no line behind it
    placeholder.close();
    readNotification();
    ASSERT_TRUE(spinUntil([&] { return count(LinkEvent::Kind::PortLost) == 1; }));
    ASSERT_TRUE(meter.replug()); // takes the name back
    ASSERT_TRUE(spinUntil([&] { return count(LinkEvent::Kind::PortOpened) == 2; }));
    EXPECT_EQ(command("R 059\r").reply, "R 59 KR420");
}

} // namespace
