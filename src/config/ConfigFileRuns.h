#pragma once

#include "config/MeterConfig.h"

#include <QString>

#include <optional>

namespace meterlink {
class ParameterAccess;
} // namespace meterlink

namespace app {
class Prompt;
} // namespace app

namespace config {

// Saves the meter's configuration to a file the user names (`preset` offered first); every
// outcome, the save included, is told in a box. True when the file was written. For
// conversation threads.
bool saveConfiguration(meterlink::ParameterAccess& params, app::Prompt& prompt,
                       const QString& preset);

// A configuration file opened for a comparison or a restore, and the meter as it is now.
struct OpenedConfig {
    QString name;
    MeterConfig file;
    MeterConfig meter;
};

// Asks for a file (`preset` offered first), reads it and the meter. Empty when the user
// cancels, the file or the meter cannot be read, or, for a restore, the file is another
// model's; the reason is told in a box. For conversation threads.
[[nodiscard]] std::optional<OpenedConfig> openConfiguration(meterlink::ParameterAccess& params,
                                                            app::Prompt& prompt,
                                                            const QString& preset, bool restore);

} // namespace config
