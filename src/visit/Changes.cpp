/*
 * Compares an as-found and an as-left meter configuration setting by setting and writes the
 * differences as CSV. settingUnit takes each value's unit from the configuration that value came
 * from, so changedSettings can show a unit change beside the value change. changesCsv only formats
 * the rows.
 */
#include "visit/Changes.h"

#include "config/Editors.h"
#include "tables/FileHelpers.h"
#include "tables/NumberFormat.h"
#include "tables/Units.h"

#include <algorithm>

namespace visit {

namespace {

long long codeOf(const config::MeterConfig& config, int parameter) {
    const config::SettingValue* s = config::findSetting(config, parameter);
    // A missing setting counts as code 0; otherwise the code is the leading integer of its value
    // text.
    return s == nullptr ? 0 : tables::LeadingInteger(s->value);
}

} // namespace

QString settingUnit(const config::MeterConfig& config, int parameter) {
    switch (parameter) {
    // These three settings take the unit names the file holds. Their codes also set the flow,
    // temperature and pressure units used for every other setting below.
    case 22:
        return config.flowUnit;
    case 38:
        return config.temperatureUnit;
    case 36:
        return config.pressureUnit;
    default:
        break;
    }
    const auto rows = config::editorRows();
    const auto row =
        std::find_if(rows.begin(), rows.end(),
                     [parameter](const config::EditorRow& r) { return r.parameter == parameter; });
    // A parameter with no editor row has no unit, so the result is empty.
    if (row == rows.end()) {
        return {};
    }
    // The same unit the configuration window shows beside the value.
    tables::CurrentUnits units;
    units.applyFlowCode(static_cast<int>(codeOf(config, 22)));
    units.applyTempCode(static_cast<int>(codeOf(config, 38)));
    units.applyPressCode(static_cast<int>(codeOf(config, 36)));
    // The codes are read from this same configuration, so as found and as left each get the units
    // in force at that moment.
    return config::unitText(row->unit, units, codeOf(config, 31)).trimmed();
}

std::vector<ChangeRow> changedSettings(const config::MeterConfig& found,
                                       const config::MeterConfig& left) {
    std::vector<ChangeRow> rows;
    const auto add = [&](int parameter, const QString& before, const QString& after) {
        // A side with no value gets no unit, and each unit comes from its own side's
        // configuration.
        rows.push_back({parameter, config::settingName(parameter), before,
                        before.isEmpty() ? QString() : settingUnit(found, parameter), after,
                        after.isEmpty() ? QString() : settingUnit(left, parameter)});
    };
    for (const config::SettingValue& s : found.settings) {
        const config::SettingValue* after = config::findSetting(left, s.parameter);
        if (after == nullptr) {
            add(s.parameter, s.value, {});
        } else if (!config::sameValue(s.parameter, s.value, after->value)) {
            // sameValue decides equality per parameter. The row takes the as-left side's parameter
            // number and name.
            add(after->parameter, s.value, after->value);
        }
    }
    // Settings found only in the as-left file come after all the others, in that file's order.
    for (const config::SettingValue& s : left.settings) {
        if (config::findSetting(found, s.parameter) == nullptr) {
            add(s.parameter, {}, s.value);
        }
    }
    // The files keep nothing of the meter password, so a visit cannot tell whether it changed.
    return rows;
}

QString changesCsv(const std::vector<ChangeRow>& rows) {
    QString csv =
        QStringLiteral("Setting,Parameter,As found,As found unit,As left,As left unit\r\n");
    for (const ChangeRow& r : rows) {
        // Text fields go through csvField, the parameter number is written bare, and every line
        // ends in CRLF. With no rows the result is the header alone.
        csv += tables::csvField(r.name) + u',' + QString::number(r.parameter) + u',' +
               tables::csvField(r.found) + u',' + tables::csvField(r.foundUnit) + u',' +
               tables::csvField(r.left) + u',' + tables::csvField(r.leftUnit) +
               QStringLiteral("\r\n");
    }
    return csv;
}

} // namespace visit
