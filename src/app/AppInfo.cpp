#include "app/AppInfo.h"

#include "app/Version.h"
#include "tables/NumberFormat.h"

#ifdef Q_OS_WIN
#include <QtGlobal>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace app {

QString AppVersion() {
    return QStringLiteral(KR420_VERSION);
}

QString AppTitle() {
    return QStringLiteral("KR420 View v") + AppVersion();
}

double Get_Firmware_Version_Number(const QString& text) {
    // Positions are 1-based as in the meter's version texts; i + 1 must lie before the end.
    qsizetype found = 1;
    for (qsizetype i = 1; i <= text.size(); ++i) {
        const QChar c = text.at(i - 1);
        if ((c == u'V' || c == u'v') && i + 1 < text.size() && text.at(i).isDigit()) {
            found = i;
            break;
        }
    }
    return tables::LeadingNumber(QStringView(text).mid(found));
}

QString WindowsUserName() {
#ifdef Q_OS_WIN
    return qEnvironmentVariable("USERNAME");
#else
    if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_name != nullptr) {
        return QString::fromLocal8Bit(pw->pw_name);
    }
    return qEnvironmentVariable("USER");
#endif
}

} // namespace app
