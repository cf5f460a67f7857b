#include "app/AppInfo.h"

#include "app/Version.h"
#include "platform/Platform.h"
#include "tables/NumberFormat.h"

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
    return platform::userName();
}

} // namespace app
