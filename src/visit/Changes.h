#pragma once

#include "config/MeterConfig.h"

#include <QString>

#include <vector>

namespace visit {

// A setting the visit changed: its value as found and as left, each in the unit the meter used
// at that moment.
struct ChangeRow {
    int parameter = 0;
    QString name;
    QString found; // empty: the meter had no such setting then
    QString foundUnit;
    QString left;
    QString leftUnit;
};

// The unit a setting's value is in, by the units the file holds ("SCFM", "Deg F", "in"); for a
// unit setting, the unit its code names. Empty for settings without a unit.
[[nodiscard]] QString settingUnit(const config::MeterConfig& config, int parameter);

// The settings whose values differ between the two files, in the order the files hold them. A
// gas mix component is the same setting under either firmware generation's numbers.
[[nodiscard]] std::vector<ChangeRow> changedSettings(const config::MeterConfig& found,
                                                     const config::MeterConfig& left);

// The rows as CSV text: setting, parameter, as found, its unit, as left, its unit.
[[nodiscard]] QString changesCsv(const std::vector<ChangeRow>& rows);

} // namespace visit
