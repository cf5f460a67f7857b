/*
 * Stops or asserts when a waiting call is made from inside the user-interface thread's event loop,
 * and returns at once anywhere else.
 */
#include "link/BlockingCheck.h"

#include <QCoreApplication>
#include <QThread>
#include <QtGlobal>

namespace meterlink {

void checkNotBlockingUi(const char* call) {
    const QCoreApplication* app = QCoreApplication::instance();
    QThread* here = QThread::currentThread();
    // No application, another thread, or loop level 0 (no event loop running yet) all count as
    // free to wait.
    if (app == nullptr || here != app->thread() || here->loopLevel() == 0) {
        return;
    }
    // Read once, by the first call that gets this far; changing the variable afterwards has no
    // effect.
    static const bool fatal = qEnvironmentVariableIsSet("KR420_FATAL_BLOCKING_CALLS");
    if (fatal) {
        qFatal("%s was called from the user-interface thread's event loop; it belongs on a "
               "conversation thread",
               call);
    }
    Q_ASSERT_X(false, call, "a blocking call on the user-interface thread");
}

} // namespace meterlink
