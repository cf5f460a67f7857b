#include "config/ConfigTransfer.h"

#include "app/AppInfo.h"
#include "link/ParameterAccess.h"
#include "link/Protocol.h"
#include "link/SerialLink.h"
#include "tables/NumberFormat.h"
#include "tables/Units.h"

namespace config {

namespace {

bool readValue(meterlink::SerialLink& link, int parameter, QString& value) {
    QString reply;
    if (!link.SendCommand(meterlink::readRequest(parameter), reply)) {
        return false;
    }
    value = meterlink::valueField(reply);
    return true;
}

} // namespace

std::optional<MeterConfig> readMeterConfig(meterlink::ParameterAccess& params, const QString& salt,
                                           QString& error) {
    meterlink::SerialLink& link = params.serialLink();
    MeterConfig c;
    if (!readValue(link, 23, c.firmware)) {
        error = QStringLiteral("The meter did not answer (firmware version, parameter 23).");
        return std::nullopt;
    }
    c.model = modelOf(c.firmware);
    c.modelCheck = c.firmware.contains(QLatin1String("KR420"));
    const double firmware = app::Get_Firmware_Version_Number(c.firmware);
    const auto read = [&](int parameter, QString& value) {
        if (readValue(link, parameter, value)) {
            return true;
        }
        error = QStringLiteral("The meter did not answer parameter %1 (%2).")
                    .arg(parameter)
                    .arg(settingName(parameter));
        return false;
    };
    if (!read(34, c.serial)) {
        return std::nullopt;
    }
    for (int p = 391; p <= 393; ++p) {
        QString serial;
        if (!read(p, serial)) {
            return std::nullopt;
        }
        c.boardSerials << serial;
    }
    // The units in force, named from the unit settings read below.
    tables::CurrentUnits units;
    for (const SettingInfo& s : configSettings(firmware)) {
        SettingValue v{s.parameter, {}};
        if (!read(s.parameter, v.value)) {
            return std::nullopt;
        }
        const int code = static_cast<int>(tables::LeadingInteger(v.value));
        if (s.parameter == 22) {
            units.applyFlowCode(code);
        } else if (s.parameter == 38) {
            units.applyTempCode(code);
        } else if (s.parameter == 36) {
            units.applyPressCode(code);
        }
        c.settings.push_back(v);
    }
    c.flowUnit = units.FlowUnit;
    c.temperatureUnit = units.TempUnit;
    c.pressureUnit = units.PressUnit;
    QString password;
    if (!read(kPasswordParameter, password)) {
        return std::nullopt;
    }
    c.passwordSalt = salt;
    c.passwordHash = passwordHash(salt, password);
    c.saved = QDateTime::currentDateTime();
    c.user = app::WindowsUserName();
    c.program = app::AppTitle();
    return c;
}

std::vector<SettingValue> restorePlan(const MeterConfig& file, const MeterConfig& meter) {
    std::vector<SettingValue> plan;
    for (const SettingValue& held : meter.settings) {
        const int index = mixComponent(held.parameter);
        const auto it =
            std::find_if(file.settings.begin(), file.settings.end(), [&](const SettingValue& s) {
                return s.parameter == held.parameter ||
                       (index >= 0 && mixComponent(s.parameter) == index);
            });
        if (it != file.settings.end() && !sameValue(it->value, held.value)) {
            plan.push_back({held.parameter, it->value});
        }
    }
    return plan;
}

std::vector<RestoreRow> restoreSettings(meterlink::ParameterAccess& params, const MeterConfig& file,
                                        const MeterConfig& meter,
                                        const std::optional<QString>& password) {
    meterlink::SerialLink& link = params.serialLink();
    std::vector<RestoreRow> rows;
    const auto write = [&link](int parameter, const QString& value) {
        QString reply;
        (void)link.SendSetting(meterlink::setRequest(parameter, value), reply);
        QString readBack;
        (void)readValue(link, parameter, readBack);
        return readBack;
    };
    const auto isUnit = [](int parameter) {
        return parameter == 22 || parameter == 36 || parameter == 38;
    };
    const auto writeAll = [&](const std::vector<SettingValue>& plan, bool units) {
        bool any = false;
        for (const SettingValue& s : plan) {
            if (isUnit(s.parameter) != units) {
                continue;
            }
            RestoreRow row{s.parameter, settingName(s.parameter), s.value,
                           write(s.parameter, s.value), false};
            row.accepted = sameValue(row.readBack, row.target);
            rows.push_back(row);
            any = true;
        }
        return any;
    };
    std::vector<SettingValue> plan = restorePlan(file, meter);
    if (writeAll(plan, true)) {
        MeterConfig now = meter;
        for (SettingValue& held : now.settings) {
            if (!isUnit(held.parameter)) {
                (void)readValue(link, held.parameter, held.value);
            }
        }
        plan = restorePlan(file, now);
    }
    writeAll(plan, false);
    if (password) {
        const QString readBack = write(kPasswordParameter, *password);
        rows.push_back({kPasswordParameter, settingName(kPasswordParameter),
                        QStringLiteral("(hidden)"), QStringLiteral("(hidden)"),
                        readBack == *password});
    }
    return rows;
}

} // namespace config
