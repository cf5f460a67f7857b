#pragma once

#include <QString>

#include <map>

namespace virtualmeter {

// The range a setting must fall in; the meter keeps its value when a write is outside it.
struct SettingRange {
    double low = 0;
    double high = 0;
};

// What the meter accepts for its settings, as the instrument's firmware checks them. Only
// settings with a rule can be refused.
class SettingRules {
public:
    SettingRules();

    // True when the meter keeps this value for the parameter.
    [[nodiscard]] bool accepts(int parameter, const QString& value) const;
    // Replaces the rule of a parameter, for tests of a meter that refuses a value.
    void setRange(int parameter, SettingRange range) { m_ranges[parameter] = range; }

private:
    std::map<int, SettingRange> m_ranges;
};

} // namespace virtualmeter
