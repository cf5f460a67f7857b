#include "SettingRules.h"

#include "tables/NumberFormat.h"

namespace virtualmeter {

SettingRules::SettingRules()
    : m_ranges{
          {22, {0, 27}},       // flow unit code; 12 to 14 are not offered
          {36, {0, 2}},        // pressure unit
          {38, {0, 1}},        // temperature unit
          {32, {0.1, 200}},    // pipe inside diameter
          {300, {0.1, 1.0}},   // filter time, seconds
          {104, {-100, 1000}}, // high temperature limit
          {105, {-100, 1000}}, // low temperature limit
          {31, {0, 1}},        // 4-20 mA data
          {249, {0, 2}},       // NAMUR fault current
          {243, {0, 6}},       // digital output
      } {}

bool SettingRules::accepts(int parameter, const QString& value) const {
    const auto it = m_ranges.find(parameter);
    if (it == m_ranges.end()) {
        return true;
    }
    const double v = tables::LeadingNumber(value);
    if (parameter == 22 && v >= 12 && v <= 14) {
        return false;
    }
    return v >= it->second.low && v <= it->second.high;
}

} // namespace virtualmeter
