#include "platform/Platform.h"

#include <QDir>
#include <QFileInfo>

#include <clocale>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <locale.h>
#include <poll.h>
#include <pwd.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <locale.h>
#endif

namespace platform {

#ifdef Q_OS_UNIX
namespace {

// One read or write of a device opened not to wait: what it moved, 0 when the device has
// nothing or takes nothing now, -1 on an error. An interrupted call is made again.
template <typename Call> qint64 withoutWaiting(Call call) {
    for (;;) {
        const ssize_t done = call();
        if (done >= 0) {
            return done;
        }
        if (errno != EINTR) {
            return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
        }
    }
}

} // namespace
#endif

QString userName() {
#ifdef Q_OS_UNIX
    if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_name != nullptr) {
        return QString::fromLocal8Bit(pw->pw_name);
    }
    return qEnvironmentVariable("USER");
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

bool serialDeviceMissing(const QString& device) {
#ifdef Q_OS_UNIX
    const QString path = device.startsWith(u'/') ? device : QStringLiteral("/dev/") + device;
    return !QFileInfo::exists(path);
#else
    // COM ports are not files; opening one is the only way to know.
    Q_UNUSED(device);
    return false;
#endif
}

qint64 writeSerialNow(int handle, const char* data, qint64 size) {
#ifdef Q_OS_UNIX
    return withoutWaiting([&] { return ::write(handle, data, static_cast<size_t>(size)); });
#else
    Q_UNUSED(handle);
    Q_UNUSED(data);
    Q_UNUSED(size);
    return -1;
#endif
}

qint64 writeSerialNow(void* handle, const char* data, qint64 size) {
    // A Windows port is opened for overlapped writes; the port's own write path serves there.
    Q_UNUSED(handle);
    Q_UNUSED(data);
    Q_UNUSED(size);
    return -1;
}

qint64 readSerialNow(int handle, char* data, qint64 size) {
#ifdef Q_OS_UNIX
    return withoutWaiting([&] { return ::read(handle, data, static_cast<size_t>(size)); });
#else
    Q_UNUSED(handle);
    Q_UNUSED(data);
    Q_UNUSED(size);
    return -1;
#endif
}

qint64 readSerialNow(void* handle, char* data, qint64 size) {
    Q_UNUSED(handle);
    Q_UNUSED(data);
    Q_UNUSED(size);
    return -1;
}

bool serialDeviceUp(int handle) {
#ifdef Q_OS_UNIX
    pollfd device{handle, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&device, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready >= 0 && (device.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
#else
    Q_UNUSED(handle);
    return false;
#endif
}

bool serialDeviceUp(void* handle) {
    Q_UNUSED(handle);
    return false;
}

bool displayAvailable() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
           qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
#else
    return true;
#endif
}

QStringList dataFolders(const QString& programFolder) {
    // KR420_DATA_FROM_PROGRAM is the install's data folder seen from its program folder
    // ("../share/kr420-view"), worked out by the build from the install layout.
    const QDir program(programFolder);
    return {QDir::cleanPath(program.path()),
            QDir::cleanPath(program.filePath(QStringLiteral(KR420_DATA_FROM_PROGRAM)))};
}

CNumbersOnThisThread::CNumbersOnThisThread() {
#ifdef Q_OS_UNIX
    // A copy of the thread's locale with the "C" numbers, made current for this thread only.
    const locale_t base = ::duplocale(::uselocale(static_cast<locale_t>(nullptr)));
    const locale_t numbers = base == nullptr ? nullptr : ::newlocale(LC_NUMERIC_MASK, "C", base);
    if (numbers == nullptr) {
        if (base != nullptr) {
            ::freelocale(base);
        }
        return;
    }
    m_locale = numbers;
    m_previous = ::uselocale(numbers);
#elif defined(Q_OS_WIN)
    m_previousMode = ::_configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
    if (const char* numeric = std::setlocale(LC_NUMERIC, nullptr)) {
        m_previousNumeric = numeric;
    }
    std::setlocale(LC_NUMERIC, "C");
#endif
}

CNumbersOnThisThread::~CNumbersOnThisThread() {
#ifdef Q_OS_UNIX
    if (m_locale != nullptr) {
        ::uselocale(static_cast<locale_t>(m_previous));
        ::freelocale(static_cast<locale_t>(m_locale));
    }
#elif defined(Q_OS_WIN)
    if (!m_previousNumeric.isEmpty()) {
        std::setlocale(LC_NUMERIC, m_previousNumeric.constData());
    }
    ::_configthreadlocale(m_previousMode);
#endif
}

} // namespace platform
