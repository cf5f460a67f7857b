// The windows' one way of waiting: answers on their window's thread and dropped with it, one run
// at a time, work in order without overlap, and no wait on the user-interface thread.

#include "app/Async.h"
#include "link/SerialLink.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

class AsyncTest : public QObject {
    Q_OBJECT
private slots:
    void answersComeOnTheContextsThreadAndGoWithIt();
    void aConversationEndsInOneEventAndNotAtAllForAGoneContext();
    void anAnswerMayEndItsContext();
    void aSecondRunIsRefusedUntilTheFirstIsDelivered();
    void queuedWorkRunsInOrderWithoutOverlap();
    void aQueuesAnswerMayGiveWorkOrEndItsOwner();
    void blockingCallsStopTheProgramOnlyInTheEventLoop_data();
    void blockingCallsStopTheProgramOnlyInTheEventLoop();
};

void AsyncTest::answersComeOnTheContextsThreadAndGoWithIt() {
    auto context = std::make_unique<QObject>();
    QStringList received;
    QThread* receivedOn = nullptr;
    const auto deliver = app::deliverTo<QString>(context.get(), [&](const QString& value) {
        received << value;
        receivedOn = QThread::currentThread();
    });
    std::thread([&deliver] { deliver("first"); }).join();
    QTRY_COMPARE(received, QStringList{"first"});
    QCOMPARE(receivedOn, QThread::currentThread());

    // Posted, then the window goes before the answer is delivered: nothing is called, and a
    // later answer from the other thread finds nobody either.
    std::thread([&deliver] { deliver("late"); }).join();
    context.reset();
    std::thread([&deliver] { deliver("later"); }).join();
    // Whatever was posted is due now; none of it reaches the receiver.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(received, QStringList{"first"});

    // Answered at once on this thread, the callable dropped right after (a scripted prompt): the
    // answer still comes, even past a wait that deletes what was left for deletion.
    QObject window;
    bool answered = false;
    app::deliverTo<bool>(&window, [&answered](bool value) { answered = value; })(true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_VERIFY(answered);

    // A window that hands out many callables (one per box it asks) carries one helper for them
    // all, not one more each time.
    for (int i = 0; i < 3; ++i) {
        (void)app::deliverTo<int>(&window, [](int) {});
    }
    QCOMPARE(window.children().size(), 1);
}

namespace {

// Counts the events handed to a context and the objects under it (the posted calls that bring a
// conversation's answer, and whatever a helper of it is sent or told to delete).
struct EventCount : QObject {
    explicit EventCount(QObject* context) : context(context) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~EventCount() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool ours = watched == context || watched->parent() == context;
        if (ours && (event->type() == QEvent::MetaCall || event->type() == QEvent::FutureCallOut ||
                     event->type() == QEvent::DeferredDelete)) {
            ++events;
        }
        return false;
    }
    QObject* context;
    int events = 0;
};

} // namespace

void AsyncTest::aConversationEndsInOneEventAndNotAtAllForAGoneContext() {
    app::Conversations conversations;
    auto context = std::make_unique<QObject>();
    QList<int> done;
    {
        EventCount count(context.get());
        conversations.run(
            context.get(), [] { return 7; }, [&](int value) { done << value; });
        QTRY_COMPARE(done, QList<int>{7});
        QVERIFY(conversations.waitForDone(5000));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(count.events, 1);
    }

    // The window goes while the conversation is on the wire, and again once its answer is
    // posted: its work ends, nothing of `done` runs.
    std::atomic<bool> release{false};
    conversations.run(
        context.get(),
        [&release] {
            while (!release) {
                std::this_thread::sleep_for(1ms);
            }
            return 8;
        },
        [&](int value) { done << value; });
    conversations.run(
        context.get(), [] { return 9; }, [&](int value) { done << value; });
    // Waited for without delivering events, so the second one's answer stays posted.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (conversations.active() > 1 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    QCOMPARE(conversations.active(), 1);
    context.reset();
    release = true;
    QVERIFY(conversations.waitForDone(5000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(done, QList<int>{7});
}

void AsyncTest::anAnswerMayEndItsContext() {
    app::Conversations conversations;
    QPointer<QObject> context = new QObject;
    QList<int> done;
    // Both answers are posted before either is delivered; the first one closes the window.
    for (int value : {1, 2}) {
        conversations.run(
            context.data(), [value] { return value; },
            [&](int v) {
                done << v;
                delete context.data();
            });
    }
    QVERIFY(conversations.waitForDone(5000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(context.isNull());
    QCOMPARE(done.size(), 1);
}

void AsyncTest::aSecondRunIsRefusedUntilTheFirstIsDelivered() {
    app::Conversations conversations;
    QObject context;
    app::SingleFlight flight(conversations, &context);
    std::atomic<bool> release{false};
    QStringList done;
    QVERIFY(flight.run(
        [&release] {
            while (!release) {
                std::this_thread::sleep_for(1ms);
            }
            return 1;
        },
        [&](int) {
            // Down before the answer: the answer may start the next run.
            done << (flight.running() ? "still running" : "free");
            QVERIFY(flight.run([] { return 2; }, [&](int) { done << "second"; }));
        }));
    QVERIFY(flight.running());
    QVERIFY(!flight.run([] { return 3; }, [&](int) { done << "refused one ran"; }));
    release = true;
    QTRY_COMPARE(done, (QStringList{"free", "second"}));
    QVERIFY(!flight.running());
    QVERIFY(conversations.waitForDone(5000));
}

void AsyncTest::queuedWorkRunsInOrderWithoutOverlap() {
    app::Conversations conversations;
    QObject context;
    app::SerialQueue queue(conversations, &context);
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    QList<int> started;
    std::mutex startedMutex;
    QList<int> delivered;
    for (int i = 0; i < 4; ++i) {
        queue.run(
            [&, i] {
                if (++inside > 1) {
                    overlapped = true;
                }
                {
                    const std::lock_guard lock(startedMutex);
                    started << i;
                }
                std::this_thread::sleep_for(5ms);
                --inside;
                return i;
            },
            [&](int i) { delivered << i; });
    }
    QCOMPARE(queue.size(), std::size_t{4});
    QTRY_COMPARE(delivered, (QList<int>{0, 1, 2, 3}));
    QVERIFY(!overlapped);
    QCOMPARE(started, (QList<int>{0, 1, 2, 3}));
    QCOMPARE(queue.size(), std::size_t{0});
}

void AsyncTest::aQueuesAnswerMayGiveWorkOrEndItsOwner() {
    app::Conversations conversations;
    QObject context;
    // The queue's owner (a run with its saves) goes with the answer it is given; the pieces
    // after it are not started, and nothing of the queue is touched afterwards.
    auto queue = std::make_unique<app::SerialQueue>(conversations, &context);
    QStringList done;
    std::atomic<int> ran{0};
    queue->run(
        [&ran] {
            ++ran;
            return 1;
        },
        [&](int) {
            done << "first";
            // Work given from an answer goes after what is waiting already.
            queue->run(
                [&ran] {
                    ++ran;
                    return 3;
                },
                [&](int) {
                    done << "third, given by the first";
                    queue.reset();
                });
        });
    queue->run(
        [&ran] {
            ++ran;
            return 2;
        },
        [&](int) { done << "second"; });
    QTRY_COMPARE(done, (QStringList{"first", "second", "third, given by the first"}));
    QVERIFY(!queue);
    QVERIFY(conversations.waitForDone(5000));
    QCOMPARE(ran.load(), 3);

    // An owner that goes with work still waiting waits for the running piece, then has the rest
    // done on its own thread, in order; only the running piece's answer comes.
    app::SerialQueue going(conversations, &context);
    std::atomic<bool> release{false};
    QList<int> order;
    std::mutex orderMutex;
    const auto piece = [&](int i) {
        return [&, i] {
            while (i == 0 && !release) {
                std::this_thread::sleep_for(1ms);
            }
            const std::lock_guard lock(orderMutex);
            order << i;
            return i;
        };
    };
    QList<int> delivered;
    for (int i = 0; i < 3; ++i) {
        going.run(piece(i), [&](int i) { delivered << i; });
    }
    QCOMPARE(going.size(), std::size_t{3});
    release = true;
    QVERIFY(conversations.waitForDone(5000));
    going.runWaitingHere();
    QCOMPARE(order, (QList<int>{0, 1, 2}));
    QTRY_COMPARE(delivered, QList<int>{0});
    QCOMPARE(going.size(), std::size_t{0});
}

void AsyncTest::blockingCallsStopTheProgramOnlyInTheEventLoop_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("stopsNaming"); // empty: ends normally
    QTest::newRow("a pause in an event handler")
        << "pause-in-loop"
        << "SerialLink::PauseMs was called from the user-interface thread";
    QTest::newRow("a prompt's answer awaited in an event handler")
        << "ask-in-loop"
        << "Prompt::ask was called from the user-interface thread";
    QTest::newRow("a pause before the event loop runs") << "pause-outside-loop" << QString();
    QTest::newRow("a pause on a conversation thread") << "pause-on-worker" << QString();
}

void AsyncTest::blockingCallsStopTheProgramOnlyInTheEventLoop() {
    QFETCH(QString, how);
    QFETCH(QString, stopsNaming);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KR420_FATAL_BLOCKING_CALLS", "1");
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {"--blocking", how});
    QVERIFY(child.waitForFinished(30000));
    const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
    if (stopsNaming.isEmpty()) {
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, qPrintable(errors));
    } else {
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QVERIFY2(errors.contains(stopsNaming), qPrintable(errors));
    }
}

namespace {

// The child of the test above: makes one blocking call as `how` says, then ends with 0.
int blockingChild(int argc, char** argv, const QString& how) {
    QCoreApplication app(argc, argv);
    const auto pause = [] { meterlink::SerialLink::PauseMs(1ms); };
    if (how == "pause-outside-loop") {
        pause();
        return 0;
    }
    QTimer::singleShot(0, &app, [&how, &pause] {
        if (how == "pause-in-loop") {
            pause();
        } else if (how == "ask-in-loop") {
            app::ScriptedPrompt prompt;
            (void)prompt.question("Go on?");
        } else if (how == "pause-on-worker") {
            std::thread(pause).join();
        }
        QCoreApplication::exit(0);
    });
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && qstrcmp(argv[1], "--blocking") == 0) {
        return blockingChild(argc, argv, QString::fromLatin1(argv[2]));
    }
    QApplication app(argc, argv);
    AsyncTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "AsyncTest.moc"
