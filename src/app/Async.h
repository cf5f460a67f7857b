#pragma once

// The one way windows wait for anything that ends on another thread. Everything here is made and
// used on the owning window's thread; only the callables `deliverTo` returns may be called from
// any thread.

#include "app/Conversation.h"
#include "app/Prompt.h"

#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <utility>

namespace app {

// A callable for any thread (a prompt's answer, a file's error report) that hands each value it
// is given to `receive` on the context's thread. Once the context is gone, values are dropped:
// no pointer to a closed window is ever followed. Make it on the context's thread.
template <typename T, typename Receive>
[[nodiscard]] std::function<void(T)> deliverTo(QObject* context, Receive receive) {
    auto shared = std::make_shared<Receive>(std::move(receive));
    return [gate = detail::gateOf(context), shared, context](T value) {
        detail::post(gate, [context, shared, value = std::move(value)]() mutable {
            const PromptOwner owner(context);
            (*shared)(std::move(value));
        });
    };
}

// One run at a time, for a window's button or load: a start while a run is on is refused, in
// place of a busy flag per window. The run is a conversation; the flag is down again before its
// answer is delivered, so the answer may start the next run. It belongs to the context it runs
// for and must not outlive it.
class SingleFlight {
public:
    SingleFlight(Conversations& conversations, QObject* context)
        : m_conversations(conversations), m_context(context) {}

    [[nodiscard]] bool running() const { return m_running > 0; }

    // False, and nothing runs, while another run is on.
    template <typename Work, typename Done> bool run(Work work, Done done) {
        if (running()) {
            return false;
        }
        runNow(std::move(work), std::move(done));
        return true;
    }

    // Runs even while another run is on, for work that must happen (a window's load when the
    // window is opened again while its last command is still on the wire); the flight is on
    // until both are delivered.
    template <typename Work, typename Done> void runNow(Work work, Done done) {
        ++m_running;
        m_conversations.run(m_context, std::move(work),
                            [this, done = std::move(done)](const auto& result) mutable {
                                --m_running;
                                done(result);
                            });
    }

private:
    Conversations& m_conversations;
    QObject* m_context;
    int m_running = 0;
};

// Work that must not overlap, run in the order it was given: each piece starts on a conversation
// thread once the one before has delivered its answer. It belongs to the context it runs for and
// must not outlive it; an answer may give more work, and may end the queue's owner.
class SerialQueue {
public:
    SerialQueue(Conversations& conversations, QObject* context)
        : m_conversations(conversations), m_context(context) {}

    // Pieces given but not yet delivered, the running one included.
    [[nodiscard]] std::size_t size() const { return m_waiting.size() + (m_running ? 1 : 0); }

    template <typename Work, typename Done> void run(Work work, Done done) {
        auto shared = std::make_shared<Work>(std::move(work));
        Piece piece;
        piece.start = [this, shared, done = std::move(done)]() mutable {
            m_conversations.run(
                m_context, [shared] { return (*shared)(); },
                [this, done = std::move(done)](const auto& result) mutable {
                    m_running = false;
                    // The answer may end the owner, and this queue with it.
                    const std::weak_ptr<char> alive = m_alive;
                    done(result);
                    if (!alive.expired()) {
                        next();
                    }
                });
        };
        piece.workHere = [shared] { (void)(*shared)(); };
        m_waiting.push_back(std::move(piece));
        next();
    }

    // For an owner that is going and must not leave work undone, once the running piece has
    // ended (its conversations' waitForDone): the pieces still waiting run here, on this thread,
    // in order, and their answers are dropped.
    void runWaitingHere() {
        while (!m_waiting.empty()) {
            Piece piece = std::move(m_waiting.front());
            m_waiting.pop_front();
            piece.workHere();
        }
    }

private:
    struct Piece {
        std::function<void()> start;
        std::function<void()> workHere;
    };

    void next() {
        if (m_running || m_waiting.empty()) {
            return;
        }
        m_running = true;
        Piece piece = std::move(m_waiting.front());
        m_waiting.pop_front();
        piece.start();
    }

    Conversations& m_conversations;
    QObject* m_context;
    bool m_running = false;
    std::deque<Piece> m_waiting;
    const std::shared_ptr<char> m_alive = std::make_shared<char>();
};

} // namespace app
