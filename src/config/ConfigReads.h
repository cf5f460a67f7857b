#pragma once

#include "app/Alarms.h"
#include "app/LastGood.h"
#include "config/GasMix.h"
#include "tables/Units.h"

#include <QString>

#include <array>
#include <optional>

namespace meterlink {
class Exchanges;
class SerialLink;
class ParameterAccess;
} // namespace meterlink

namespace config {

// The four pulse-output fields, ready to show; a value not read shows "----", marked.
struct FreqValues {
    app::Reading maxFreq;
    app::Reading maxFlow;
    app::Reading pulsesPerUnit;
    app::Reading unitsPerPulse;
};

// A list entry the meter reported: its index, or why there is none.
struct ListReading {
    std::optional<long long> index;
    QString why;
};

// The twelve mix percentages and which of them the meter gave (a row without one shows as not
// read, never as 0).
struct MixReading {
    MixValues values{};
    MixAnswered answered{};
    std::array<QString, kMixRows> why{};
};

// What the gas display shows: the gas code, the lock digit, the percentages and, in mix mode,
// the meter's component limit. A code or lock the meter did not give is empty.
struct GasDisplay {
    ListReading code;
    std::optional<int> lock;
    int mixBase = 184;
    MixReading mix;
    bool mixMode = false;
    std::optional<long long> limit;
};

// Everything the full refresh of the configuration window shows, in the meter's order. List
// selections are the meter's indices; the window keeps a list as it is for an index it has no
// entry for, and keeps it marked for an index it could not read. A value not read shows
// "----", marked, never 0 or an empty text.
struct CfgScreen {
    tables::CurrentUnits units;
    app::Reading cutoff;
    app::Reading pipeId;
    app::Reading refPressure;
    app::Reading refTemp;
    app::Reading filter;
    app::Reading density;
    app::Reading serial;
    app::Reading mainSn;
    app::Reading bridgeSn;
    app::Reading sensorSn;
    app::Reading hiFlowLimit;
    app::Reading loFlowLimit;
    app::Reading hiTempLimit;
    app::Reading loTempLimit;
    app::Reading kFactor;
    ListReading dataSelect;
    app::Reading value20mA;
    app::Reading value4mA;
    ListReading namur;
    ListReading digitalOutput;
    FreqValues freq;
    app::Reading firmware;
    app::Reading password; // masked: one "*" per character
    GasDisplay gas;
    std::optional<long long> optionFlags;

    // Every value of the screen was read (the mix rows too).
    [[nodiscard]] bool complete() const;
};

// The process variables frame and the alarm-code field.
struct ProcessVariables {
    app::Reading csv;
    app::Reading elapsed;
    app::Reading massFlow;
    app::Reading flow;
    app::Reading total;
    app::Reading temperature;
    app::Reading ghv;
    app::Reading density;
    QString alarmCodes;
};

// A value shown with the mask its size calls for, a space and a unit name.
[[nodiscard]] QString magnitudeWithUnit(double value, const QString& unit);
// One "*" per character: a password is never shown in the clear.
[[nodiscard]] QString maskedPassword(const QString& password);
// The unit of the 4-20 mA output's data: temperature for data select 1, otherwise flow.
[[nodiscard]] QString outputDataUnit(const tables::CurrentUnits& units, long long dataSelect);

// The full refresh's reads, after its 200 ms pause, in the meter's order. The firmware version
// tells where the mix components are; `shownDataSelect` is the output data the window shows,
// whose unit the 4-20 mA values take when the meter does not say.
[[nodiscard]] CfgScreen readCfgScreen(meterlink::ParameterAccess& params, double firmwareVersion,
                                      long long shownDataSelect = 0);
[[nodiscard]] GasDisplay readGasDisplay(meterlink::Exchanges& link, double firmwareVersion);
[[nodiscard]] MixReading readMixPercentages(meterlink::Exchanges& link, int base);
[[nodiscard]] std::optional<long long> readMixLimit(meterlink::Exchanges& link);
// Writes the shown mix rows (every row but the hidden one) as their texts show them; which of
// the writes the meter answered (the hidden row counts as answered).
[[nodiscard]] MixAnswered writeMix(meterlink::SerialLink& link, int base, const MixValues& values);
[[nodiscard]] ProcessVariables readProcessVariables(meterlink::ParameterAccess& params);
[[nodiscard]] ProcessVariables readProcessVariables(meterlink::ParameterAccess& params,
                                                    meterlink::Exchanges& link);

// One tick of the window: the process variables, the alarm lines and the access level, read as
// one batch.
struct ConfigTick {
    ProcessVariables process;
    app::AlarmUpdate alarms;
    app::Reading level;
};
[[nodiscard]] ConfigTick readConfigTick(meterlink::ParameterAccess& params, int alarmLines);
// "Level " and the access level the meter grants now ("Level ----" without a reply).
[[nodiscard]] app::Reading readPasswordLevel(meterlink::Exchanges& link);
[[nodiscard]] FreqValues readFreqValues(meterlink::Exchanges& link, const QString& flowUnit);

} // namespace config
