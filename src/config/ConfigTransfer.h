#pragma once

#include "config/MeterConfig.h"

#include <optional>

namespace meterlink {
class ParameterAccess;
}

namespace config {

// Reads the meter's whole configuration for a file or a comparison; the password is hashed
// with `salt`. On a read the meter does not answer, `error` says which. For conversation
// threads.
[[nodiscard]] std::optional<MeterConfig> readMeterConfig(meterlink::ParameterAccess& params,
                                                         const QString& salt, QString& error);

// The settings of `file` that the meter holds otherwise, in the order they are written. A mix
// saved under the other firmware generation's parameter numbers goes to this meter's.
[[nodiscard]] std::vector<SettingValue> restorePlan(const MeterConfig& file,
                                                    const MeterConfig& meter);

struct RestoreRow {
    int parameter = 0;
    QString name;
    QString target;   // the value written
    QString readBack; // what the meter then reports
    bool accepted = false;
};

// Writes each setting of the plan of `file` against `meter`, reads it back and tells whether the
// meter took it. Units go first; when one changed, the other settings are read again, since
// the meter may have converted them. The password, when given, goes last and is never shown.
[[nodiscard]] std::vector<RestoreRow> restoreSettings(meterlink::ParameterAccess& params,
                                                      const MeterConfig& file,
                                                      const MeterConfig& meter,
                                                      const std::optional<QString>& password);

} // namespace config
