#pragma once

#include "app/LastGood.h"
#include "config/GasMix.h"
#include "tables/Units.h"

#include <QString>

namespace meterlink {
class SerialLink;
class ParameterAccess;
} // namespace meterlink

namespace config {

// The four pulse-output fields, ready to show.
struct FreqValues {
    QString maxFreq;
    QString maxFlow;
    QString pulsesPerUnit;
    QString unitsPerPulse;
};

// The twelve mix percentages and which of them the meter answered.
struct MixReading {
    MixValues values{};
    MixAnswered answered{};
};

// What the gas display shows: the gas code, the lock digit, the percentages and, in mix mode,
// the meter's component limit.
struct GasDisplay {
    long long code = 0;
    int lock = 0;
    int mixBase = 184;
    MixReading mix;
    bool mixMode = false;
    long long limit = 0;
};

// Everything the full refresh of the configuration window shows, in the meter's order. List
// selections are the meter's indices; the window keeps a list as it is for an index it has no
// entry for.
struct CfgScreen {
    tables::CurrentUnits units;
    QString cutoff;
    QString pipeId;
    QString refPressure;
    QString refTemp;
    QString filter;
    QString density;
    QString serial;
    QString mainSn;
    QString bridgeSn;
    QString sensorSn;
    QString hiFlowLimit;
    QString loFlowLimit;
    QString hiTempLimit;
    QString loTempLimit;
    QString kFactor;
    long long dataSelect = 0;
    QString value20mA;
    QString value4mA;
    long long namur = 0;
    long long digitalOutput = 0;
    FreqValues freq;
    QString firmware;
    QString password; // masked: one "*" per character
    GasDisplay gas;
    long long optionFlags = 0;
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

// The number in a reply's value field; 0 when there is none (no reply, or not a number).
[[nodiscard]] double replyNumber(meterlink::SerialLink& link, const QString& request);
// A value shown with the mask its size calls for, a space and a unit name.
[[nodiscard]] QString magnitudeWithUnit(double value, const QString& unit);
// One "*" per character: a password is never shown in the clear.
[[nodiscard]] QString maskedPassword(const QString& password);
// The unit of the 4-20 mA output's data: temperature for data select 1, otherwise flow.
[[nodiscard]] QString outputDataUnit(const tables::CurrentUnits& units, long long dataSelect);

// The full refresh's reads, after its 200 ms pause, in the meter's order. The firmware version
// tells where the mix components are.
[[nodiscard]] CfgScreen readCfgScreen(meterlink::ParameterAccess& params, double firmwareVersion);
[[nodiscard]] GasDisplay readGasDisplay(meterlink::SerialLink& link, double firmwareVersion);
[[nodiscard]] MixReading readMixPercentages(meterlink::SerialLink& link, int base);
[[nodiscard]] long long readMixLimit(meterlink::SerialLink& link);
// Writes the shown mix rows (every row but the hidden one) as their texts show them; which of
// the writes the meter answered (the hidden row counts as answered).
[[nodiscard]] MixAnswered writeMix(meterlink::SerialLink& link, int base, const MixValues& values);
[[nodiscard]] ProcessVariables readProcessVariables(meterlink::ParameterAccess& params);
// "Level " and the access level the meter grants now ("Level 0" without a reply).
[[nodiscard]] QString readPasswordLevel(meterlink::SerialLink& link);
[[nodiscard]] FreqValues readFreqValues(meterlink::SerialLink& link, const QString& flowUnit);

} // namespace config
