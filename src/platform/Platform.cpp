#include "platform/Platform.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace platform {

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

} // namespace platform
