/*
 * Reads four access values from the "Access" group of a settings store, using a built-in default
 * for any key that is absent; the no-argument form uses a default-constructed QSettings.
 */
#include "app/AccessSettings.h"

#include <QSettings>

namespace app {

namespace {
constexpr auto kSection = "Access";
}

AccessSettings AccessSettings::load() {
    QSettings settings;
    return load(settings);
}

AccessSettings AccessSettings::load(QSettings& settings) {
    settings.beginGroup(QLatin1String(kSection));
    AccessSettings a;
    a.factoryPassword =
        settings.value(QStringLiteral("FactoryPassword"), QStringLiteral("5093")).toString();
    a.masterCode = settings.value(QStringLiteral("MasterCode"), QStringLiteral("6582")).toString();
    a.level1Password =
        settings.value(QStringLiteral("Level1Password"), QStringLiteral("8651")).toString();
    a.certificateSheetPassword =
        settings.value(QStringLiteral("CertificateSheetPassword"), QStringLiteral("KRcert"))
            .toString();
    // Closing the group leaves the caller's store at the group it was in before.
    settings.endGroup();
    return a;
}

} // namespace app
