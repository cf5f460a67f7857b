#pragma once

#include <QCoreApplication>
#include <QString>

namespace app {

// The program's settings live under its own name, in the registry on Windows and in
// ~/.config/KR420-View/KR420-View.conf on Linux. Tests and tools pass a name of their own so
// they never touch a technician's settings.
inline void useSettingsName(const QString& name = QStringLiteral("KR420-View")) {
    QCoreApplication::setOrganizationName(name);
    QCoreApplication::setApplicationName(name);
}

} // namespace app
