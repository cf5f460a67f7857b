#pragma once

#include "link/MeterParameters.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace config {

// A meter's configuration as a file: its identity, the units in force and every setting the
// configuration, gas-mix, output, field-bus and display windows can write, each value exactly
// as the meter reported it. The meter's password is a short PIN: no hash would protect it, so
// the file keeps nothing of it and a comparison says it was not compared.

// One setting of the file: the parameter and its value text (the reply's value field).
struct SettingValue {
    int parameter = 0;
    QString value;
};

struct MeterConfig {
    QString model; // "KR420" when the model check passed
    bool modelCheck = false;
    QString firmware;         // the firmware version text
    QString serial;           // parameter 34
    QStringList boardSerials; // parameters 391 to 393
    QString flowUnit;
    QString temperatureUnit;
    QString pressureUnit;
    QDateTime saved;
    QString user;
    QString program;
    std::vector<SettingValue> settings; // in the order a restore writes them
};

// The settings a file holds, in the safe order a restore writes them: units first, then the
// values that depend on them, the gas code before the mix, the bus type before its settings.
struct SettingInfo {
    int parameter;
    const char* name;
};
[[nodiscard]] std::vector<SettingInfo> configSettings(double firmwareVersion);
[[nodiscard]] QString settingName(int parameter);
// The gas mix component (0 to 11) a parameter holds under either firmware generation; -1 when
// it holds none.
[[nodiscard]] int mixComponent(int parameter);
inline constexpr int kPasswordParameter = meterlink::number(meterlink::Parameter::MeterPassword);

// Settings whose value is a text (the BACnet device name): compared and checked as text. Every
// other setting holds a number.
[[nodiscard]] bool isTextSetting(int parameter);
// Why `value` is no value of `parameter` a file may hold, or empty when it is one: a number
// setting must be one finite number, written with "." as its point, in the meter's range (a
// single-precision float); a code or an address must be a whole number from 0 up.
[[nodiscard]] QString settingValueRefusal(int parameter, const QString& value);

// The model a firmware text names: "KR420" when it holds it, else its first word.
[[nodiscard]] QString modelOf(const QString& firmwareText);

// The setting of `config` that holds `parameter`: the same parameter, or for a gas mix
// component the same component under the other firmware generation's numbers; null when none.
[[nodiscard]] const SettingValue* findSetting(const MeterConfig& config, int parameter);

// A file larger than this is no configuration file and is not read.
inline constexpr qint64 kMaxConfigFileSize = 1024 * 1024;

// The file: readable, diffable JSON.
[[nodiscard]] QByteArray toJson(const MeterConfig& config);
// Reads a file; on failure `error` says what is wrong and where. A file with no settings, a
// setting named twice, a key given twice in one object (escapes read: "valu\u0065" is "value"),
// a value the meter could not take as it is, or a number setting that holds no number in the
// meter's range are refused.
[[nodiscard]] std::optional<MeterConfig> fromJson(const QByteArray& json, QString& error);

// The kind of file a file dialog offers first for these files.
[[nodiscard]] inline QString configFileFilter() {
    return QStringLiteral("Configuration files (*.json)");
}

// The file at `path`, read as fromJson does; a file that cannot be read says so.
[[nodiscard]] std::optional<MeterConfig> readConfigFile(const QString& path, QString& error);
// Writes the file whole or not at all: a failed write leaves an older file as it was.
[[nodiscard]] bool writeConfigFile(const QString& path, const MeterConfig& config);

// Two values of `parameter` the same? A text setting compares as text ("7" is not "007"); a
// number setting compares numbers by value ("1000" and "1000.000"), and texts that are no
// number as texts.
[[nodiscard]] bool sameValue(int parameter, const QString& a, const QString& b);

// One row of a comparison.
struct Difference {
    int parameter = 0;
    QString name;
    QString left;  // value in the file
    QString right; // value in the meter (or in a second file)
    bool differs = false;
};
// Every setting of `left`, against `right` (a mix component against the same component under
// either firmware generation's numbers), and last the password row, which is never compared.
[[nodiscard]] std::vector<Difference> compareConfigs(const MeterConfig& left,
                                                     const MeterConfig& right);
// What the password row shows in place of values.
[[nodiscard]] QString notComparedText();
// The rows as CSV text (RFC 4180 quoting).
[[nodiscard]] QString differencesCsv(const std::vector<Difference>& rows, const QString& leftTitle,
                                     const QString& rightTitle);

} // namespace config
