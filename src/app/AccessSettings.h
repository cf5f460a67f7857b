#pragma once

#include <QString>

class QSettings;

namespace app {

// Access values the program needs but never shows: they live in the settings store only.
struct AccessSettings {
    QString factoryPassword;
    QString masterCode;
    QString level1Password;
    QString certificateSheetPassword;

    // Reads the values from the program's settings store, with their defaults.
    [[nodiscard]] static AccessSettings load();
    [[nodiscard]] static AccessSettings load(QSettings& settings);
};

} // namespace app
