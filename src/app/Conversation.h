#pragma once

#include "app/Prompt.h"

#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <memory>
#include <mutex>
#include <utility>

namespace app {

namespace detail {

// Stands for a context on other threads: one per context, a child of it that goes with it, and
// a value posted to it before is dropped with it. The lock keeps a post from racing the going.
// It is never deleted on its own: a deferred delete may overtake calls posted before it.
struct GateState {
    std::mutex mutex;
    QObject* open = nullptr;
};

class Gate : public QObject {
public:
    explicit Gate(QObject* context) : QObject(context) { state->open = this; }
    ~Gate() override {
        const std::lock_guard lock(state->mutex);
        state->open = nullptr;
    }
    const std::shared_ptr<GateState> state = std::make_shared<GateState>();
};

// The gate of a context, made on its first use. Call it on the context's thread.
inline std::shared_ptr<GateState> gateOf(QObject* context) {
    // Made on another thread, the gate would belong to that thread and nothing would reach the
    // context.
    Q_ASSERT(context->thread() == QThread::currentThread());
    for (QObject* child : context->children()) {
        if (auto* gate = dynamic_cast<Gate*>(child)) {
            return gate->state;
        }
    }
    return (new Gate(context))->state;
}

// Hands `call` to the gate's thread as one posted event; nothing when the context is gone.
template <typename Call> void post(const std::shared_ptr<GateState>& gate, Call call) {
    const std::lock_guard lock(gate->mutex);
    if (gate->open != nullptr) {
        QMetaObject::invokeMethod(gate->open, std::move(call), Qt::QueuedConnection);
    }
}

} // namespace detail

// Conversations with the meter are plain sequential code on a worker thread. The result comes
// back on the context object's thread; if the context is gone by then, nothing is called. The
// context is the window the conversation works for: the boxes it asks for, in its work and in
// `done`, belong to that window.
class Conversations {
public:
    Conversations() {
        // Conversations mostly wait (for the wire, for pauses, for a prompt), so the pool is
        // sized by how many may be open at once, not by cores.
        m_pool.setMaxThreadCount(16);
    }

    // Call it on the context's thread. The result and the end of the conversation reach that
    // thread as one posted event, so a conversation wakes it once.
    template <typename Work, typename Done> void run(QObject* context, Work work, Done done) {
        m_pool.start([gate = detail::gateOf(context), owner = QPointer<QObject>(context), context,
                      work = std::move(work), done = std::move(done)]() mutable {
            const PromptOwner named(owner);
            auto result = work();
            detail::post(gate,
                         [context, done = std::move(done), result = std::move(result)]() mutable {
                             const PromptOwner delivering(context);
                             done(std::move(result));
                         });
        });
    }

    // A conversation whose result nobody waits for; its boxes belong to the window named on the
    // calling thread.
    template <typename Work> void detach(Work work) {
        m_pool.start([owner = PromptOwner::current(), work = std::move(work)]() mutable {
            const PromptOwner named(owner);
            work();
        });
    }

    bool waitForDone(int msecs = -1) { return m_pool.waitForDone(msecs); }
    [[nodiscard]] int active() const { return m_pool.activeThreadCount(); }

private:
    QThreadPool m_pool;
};

} // namespace app
