#pragma once

#include "app/Prompt.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <utility>

namespace app {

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

    template <typename Work, typename Done> void run(QObject* context, Work work, Done done) {
        using Result = decltype(work());
        auto promise = std::make_shared<QPromise<Result>>();
        auto* watcher = new QFutureWatcher<Result>(context);
        QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                         [watcher, context, done = std::move(done)]() mutable {
                             if (watcher->future().resultCount() > 0) {
                                 const PromptOwner owner(context);
                                 done(watcher->result());
                             }
                             watcher->deleteLater();
                         });
        watcher->setFuture(promise->future());
        promise->start();
        m_pool.start(
            [promise, owner = QPointer<QObject>(context), work = std::move(work)]() mutable {
                const PromptOwner named(owner);
                promise->addResult(work());
                promise->finish();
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
