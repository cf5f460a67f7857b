/*
 * Saves, loads and compares meter configuration files as JSON. toJson writes a format tag, a
 * version, the meter's identity, its units and a list of parameter/value settings. fromJson
 * accepts a file only after these checks: syntax, duplicate keys, format, version, then each
 * setting's number, value text and range; the password parameter and repeated parameters are
 * refused. configSettings lists the settings in a fixed order, with the twelve mix parameters
 * placed by firmware. compareConfigs pairs settings of two configurations, matching mix components
 * across the two parameter bases.
 */
#include "config/MeterConfig.h"

#include "config/GasMix.h"
#include "link/Protocol.h"
#include "tables/FileHelpers.h"
#include "tables/NumberFormat.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>

namespace config {

namespace {

// Written into every file, and fromJson refuses a file whose "format" differs from it or whose
// "version" differs from kVersion.
const QString kFormat = QStringLiteral("KR420 View meter configuration");
constexpr int kVersion = 1;

// clang-format off
constexpr std::array kBefore{
    // units first
    SettingInfo{22, "Flow unit"}, SettingInfo{38, "Temperature unit"},
    SettingInfo{36, "Pressure unit"},
    // values in those units
    SettingInfo{32, "Pipe inside diameter"}, SettingInfo{29, "Low-flow cutoff"},
    SettingInfo{300, "Filter"}, SettingInfo{37, "Reference temperature"},
    SettingInfo{35, "Reference pressure"}, SettingInfo{231, "K factor"},
    SettingInfo{102, "High flow alarm"}, SettingInfo{103, "Low flow alarm"},
    SettingInfo{104, "High temperature alarm"}, SettingInfo{105, "Low temperature alarm"},
    // outputs: the data a 4-20 mA output carries before its range
    SettingInfo{31, "4-20 mA data"}, SettingInfo{25, "Value at 20 mA"},
    SettingInfo{26, "Value at 4 mA"}, SettingInfo{249, "NAMUR fault action"},
    SettingInfo{243, "Digital output"}, SettingInfo{30, "Maximum frequency"},
    SettingInfo{44, "Flow at maximum frequency"}, SettingInfo{114, "Pulses per unit of flow"},
    SettingInfo{115, "Units of total per pulse"},
    // the gas before its mix
    SettingInfo{28, "Gas"},
};
constexpr std::array kAfter{
    // the bus type before its settings
    SettingInfo{125, "Bus type"}, SettingInfo{121, "Baud rate"}, SettingInfo{122, "Parity"},
    SettingInfo{39, "Modbus address"}, SettingInfo{280, "BACnet MAC address"},
    SettingInfo{419, "HART address"}, SettingInfo{281, "BACnet Max Master"},
    SettingInfo{282, "BACnet device name"}, SettingInfo{283, "BACnet device ID"},
    // display
    SettingInfo{52, "Display 1 line 1"}, SettingInfo{53, "Display 1 line 2"},
    SettingInfo{54, "Display 2 line 1"}, SettingInfo{55, "Display 2 line 2"},
    SettingInfo{56, "Alternate displays"},
};
// clang-format on

const std::array<const char*, 12> kMixNames{
    "Gas mix component 1", "Gas mix component 2",  "Gas mix component 3",  "Gas mix component 4",
    "Gas mix component 5", "Gas mix component 6",  "Gas mix component 7",  "Gas mix component 8",
    "Gas mix component 9", "Gas mix component 10", "Gas mix component 11", "Gas mix component 12"};

// A key as the parser reads it: its escapes undone ("valu\u0065" is "value").
QString unescapedKey(const QByteArray& raw) {
    // The raw key, quotes included, is wrapped in an array so that the JSON parser itself undoes
    // the escapes. If that does not parse, the raw bytes are used as they are.
    const QJsonDocument one = QJsonDocument::fromJson('[' + raw + ']');
    return one.isArray() ? one.array().at(0).toString() : QString::fromUtf8(raw);
}

// The first key that comes twice in one object of a well-formed JSON text, if any: the parser
// keeps only one of them, so a hand-edited file could say one value and mean another. Keys are
// compared as the parser reads them, escapes undone.
std::optional<QString> duplicateKey(const QByteArray& json) {
    // A set is pushed for arrays too, so every closing bracket pops its own entry; only the sets
    // of objects are filled.
    std::vector<std::set<QString>> objects; // keys seen, one set per open object or array
    std::vector<bool> isObject;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        if (c == '{' || c == '[') {
            objects.emplace_back();
            isObject.push_back(c == '{');
        } else if ((c == '}' || c == ']') && !objects.empty()) {
            objects.pop_back();
            isObject.pop_back();
        } else if (c == '"') {
            const qsizetype start = i + 1;
            for (++i; i < json.size() && json.at(i) != '"'; ++i) {
                if (json.at(i) == '\\') {
                    ++i;
                }
            }
            // start - 1 is the opening quote and i the closing one, so the slice holds both
            // quotes, as unescapedKey needs.
            const QByteArray text = json.mid(start - 1, i - start + 2); // with its quotes
            qsizetype next = i + 1;
            while (next < json.size() && QChar::isSpace(static_cast<uchar>(json.at(next)))) {
                ++next;
            }
            // A string is a key only when the next non-blank character is ':'. Example: in
            // {"a":1,"a":2} the second "a" fails to insert, and "a" is returned.
            const bool key = next < json.size() && json.at(next) == ':';
            if (key && !isObject.empty() && isObject.back()) {
                const QString name = unescapedKey(text);
                if (!objects.back().insert(name).second) {
                    return name;
                }
            }
        }
    }
    return std::nullopt;
}

// The number a setting's value text is, when the whole text (blanks around it aside) is one
// number with "." as its point, whatever the desktop's locale; the number may be infinite.
std::optional<double> wholeTextNumber(const QString& text) {
    // Accepts " -1.5e3 ", "2.", ".5" and a D exponent such as "1D2". Refuses "1,5", "0x10" and any
    // text with words around the number.
    static const QRegularExpression number(
        QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eEdD][+-]?\d+)?\s*$)"));
    if (!number.match(text).hasMatch()) {
        return std::nullopt;
    }
    return tables::LeadingNumber(text);
}

// Settings that hold a list position or an address: whole numbers only.
bool isWholeSetting(int parameter) {
    // List positions and addresses; 282, the device name, is a text setting instead.
    static const std::set<int> kWhole{22, 36,  38,  31,  249, 243, 28, 125, 121, 122,
                                      39, 280, 419, 281, 283, 52,  53, 54,  55,  56};
    return kWhole.count(parameter) != 0;
}

} // namespace

bool isTextSetting(int parameter) {
    return parameter == 282;
}

QString settingValueRefusal(int parameter, const QString& value) {
    if (isTextSetting(parameter)) {
        return {};
    }
    // Text settings take any text; every other setting must be a single number.
    const std::optional<double> number = wholeTextNumber(value);
    if (!number) {
        return QStringLiteral("is no number");
    }
    // The meter keeps its numbers as single-precision floats.
    constexpr double kLargest = std::numeric_limits<float>::max();
    // Example: 1e39 matches the pattern but exceeds the float maximum of about 3.4e38, so it is
    // out of range.
    if (!std::isfinite(*number) || std::abs(*number) > kLargest) {
        return QStringLiteral("is out of the meter's range");
    }
    // "2.0" passes because it equals its floor, while "2.5" and "-1" are refused for these
    // settings.
    if (isWholeSetting(parameter) && (*number < 0 || *number != std::floor(*number))) {
        return QStringLiteral("is no whole number from 0 up");
    }
    return {};
}

std::vector<SettingInfo> configSettings(double firmwareVersion) {
    // The order is kBefore, then the twelve mix parameters, then kAfter. Example: firmware 4.9
    // puts the mix at 184 to 195, and firmware 5 at 496 to 507.
    std::vector<SettingInfo> list(kBefore.begin(), kBefore.end());
    const int base = mixBase(firmwareVersion);
    for (int i = 0; i < 12; ++i) {
        list.push_back({base + i, kMixNames.at(static_cast<size_t>(i))});
    }
    list.insert(list.end(), kAfter.begin(), kAfter.end());
    return list;
}

int mixComponent(int parameter) {
    // Both bases are tried whatever the firmware. Example: 190 is component 6 and 500 is component
    // 4.
    for (const int base : {184, 496}) {
        if (parameter >= base && parameter < base + 12) {
            return parameter - base;
        }
    }
    return -1;
}

QString settingName(int parameter) {
    // The password parameter is in neither table and gets its own name.
    if (parameter == kPasswordParameter) {
        return QStringLiteral("Meter password");
    }
    const auto named = [parameter](const auto& table) -> const char* {
        for (const SettingInfo& s : table) {
            if (s.parameter == parameter) {
                return s.name;
            }
        }
        return nullptr;
    };
    if (const char* name = named(kBefore)) {
        return QLatin1String(name);
    }
    if (const char* name = named(kAfter)) {
        return QLatin1String(name);
    }
    if (const int component = mixComponent(parameter); component >= 0) {
        return QLatin1String(kMixNames.at(static_cast<size_t>(component)));
    }
    // Unlisted parameters get a generic name, e.g. "Parameter 400".
    return QStringLiteral("Parameter %1").arg(parameter);
}

QString modelOf(const QString& firmwareText) {
    // Any firmware text containing "KR420" is that model. Otherwise the first word is used, e.g.
    // "XYZ 2.1" gives "XYZ".
    if (firmwareText.contains(QLatin1String("KR420"))) {
        return QStringLiteral("KR420");
    }
    return firmwareText.trimmed().section(u' ', 0, 0);
}

const SettingValue* findSetting(const MeterConfig& config, int parameter) {
    const int component = mixComponent(parameter);
    for (const SettingValue& s : config.settings) {
        if (s.parameter == parameter) {
            return &s;
        }
    }
    // Only mix parameters get the second search. It matches the same component under the other
    // base, so 186 in one configuration pairs with 498 in the other.
    if (component < 0) {
        return nullptr;
    }
    for (const SettingValue& s : config.settings) {
        if (mixComponent(s.parameter) == component) {
            return &s;
        }
    }
    return nullptr;
}

QByteArray toJson(const MeterConfig& config) {
    QJsonObject meter{
        {QStringLiteral("model"), config.model},
        {QStringLiteral("modelCheck"), config.modelCheck},
        {QStringLiteral("firmware"), config.firmware},
        {QStringLiteral("serial"), config.serial},
        {QStringLiteral("boardSerials"), QJsonArray::fromStringList(config.boardSerials)}};
    QJsonObject units{{QStringLiteral("flow"), config.flowUnit},
                      {QStringLiteral("temperature"), config.temperatureUnit},
                      {QStringLiteral("pressure"), config.pressureUnit}};
    QJsonArray settings;
    for (const SettingValue& s : config.settings) {
        // The name is written for a reader of the file; fromJson ignores it and names settings by
        // their number.
        settings.append(QJsonObject{{QStringLiteral("parameter"), s.parameter},
                                    {QStringLiteral("name"), settingName(s.parameter)},
                                    {QStringLiteral("value"), s.value}});
    }
    QJsonObject root{{QStringLiteral("format"), kFormat},
                     {QStringLiteral("version"), kVersion},
                     {QStringLiteral("saved"), config.saved.toString(Qt::ISODate)},
                     {QStringLiteral("user"), config.user},
                     {QStringLiteral("program"), config.program},
                     {QStringLiteral("meter"), meter},
                     {QStringLiteral("units"), units},
                     {QStringLiteral("settings"), settings}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<MeterConfig> fromJson(const QByteArray& json, QString& error) {
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parse);
    if (parse.error != QJsonParseError::NoError) {
        // Where: line and column of the offset.
        const QByteArray before = json.left(parse.offset);
        const auto line = before.count('\n') + 1;
        const auto column = parse.offset - (before.lastIndexOf('\n') + 1) + 1;
        error = QStringLiteral("The file is damaged: %1 at line %2, column %3.")
                    .arg(parse.errorString())
                    .arg(line)
                    .arg(column);
        return std::nullopt;
    }
    // Checked only after a clean parse, because duplicateKey expects well-formed text.
    if (const std::optional<QString> key = duplicateKey(json)) {
        error = QStringLiteral("The file names \"%1\" twice in one place; it is not clear which "
                               "one is meant.")
                    .arg(key->left(40));
        return std::nullopt;
    }
    const QJsonObject root = doc.object();
    if (!doc.isObject() || root.value(QStringLiteral("format")).toString() != kFormat) {
        error = QStringLiteral("This is not a KR420 View meter configuration file (its \"format\" "
                               "is missing or different).");
        return std::nullopt;
    }
    if (root.value(QStringLiteral("version")).toInt() != kVersion) {
        error = QStringLiteral("The file's version %1 is not one this program reads (it reads "
                               "version %2).")
                    .arg(root.value(QStringLiteral("version")).toVariant().toString())
                    .arg(kVersion);
        return std::nullopt;
    }
    MeterConfig c;
    const QJsonObject meter = root.value(QStringLiteral("meter")).toObject();
    c.model = meter.value(QStringLiteral("model")).toString();
    // The model is the only identity field required. A missing firmware, serial or unit reads as
    // empty text, and a missing modelCheck reads as false.
    if (c.model.isEmpty()) {
        error = QStringLiteral("The file names no meter model (\"meter\" / \"model\").");
        return std::nullopt;
    }
    c.modelCheck = meter.value(QStringLiteral("modelCheck")).toBool();
    c.firmware = meter.value(QStringLiteral("firmware")).toString();
    c.serial = meter.value(QStringLiteral("serial")).toString();
    for (const QJsonValue v : meter.value(QStringLiteral("boardSerials")).toArray()) {
        c.boardSerials << v.toString();
    }
    const QJsonObject units = root.value(QStringLiteral("units")).toObject();
    c.flowUnit = units.value(QStringLiteral("flow")).toString();
    c.temperatureUnit = units.value(QStringLiteral("temperature")).toString();
    c.pressureUnit = units.value(QStringLiteral("pressure")).toString();
    // A missing or unreadable date leaves `saved` invalid without refusing the file.
    c.saved = QDateTime::fromString(root.value(QStringLiteral("saved")).toString(), Qt::ISODate);
    c.user = root.value(QStringLiteral("user")).toString();
    c.program = root.value(QStringLiteral("program")).toString();
    const QJsonValue settingsValue = root.value(QStringLiteral("settings"));
    if (!settingsValue.isArray()) {
        error = QStringLiteral("The file has no list of settings (\"settings\").");
        return std::nullopt;
    }
    std::set<int> seen;
    const QJsonArray settings = settingsValue.toArray();
    for (qsizetype i = 0; i < settings.size(); ++i) {
        const QJsonObject s = settings.at(i).toObject();
        const QJsonValue parameter = s.value(QStringLiteral("parameter"));
        const QJsonValue value = s.value(QStringLiteral("value"));
        const int number = parameter.toInt(-1);
        if (!parameter.isDouble() || number < 0 || number > 800 || parameter.toDouble() != number) {
            error = QStringLiteral("Setting %1 of the file has no valid parameter number "
                                   "(\"settings\"[%2] / \"parameter\").")
                        .arg(i + 1)
                        .arg(i);
            return std::nullopt;
        }
        if (!value.isString()) {
            error = QStringLiteral("Setting %1 (parameter %2) of the file has no value text "
                                   "(\"settings\"[%3] / \"value\").")
                        .arg(i + 1)
                        .arg(number)
                        .arg(i);
            return std::nullopt;
        }
        // A value goes into a request as it is: it must be one the protocol can carry.
        if (meterlink::checkValueText(number, value.toString()) != meterlink::ValueText::Fits) {
            error = QStringLiteral("Setting %1 (parameter %2) of the file has a value the meter "
                                   "cannot take: \"%3\".")
                        .arg(i + 1)
                        .arg(number)
                        .arg(value.toString().left(40));
            return std::nullopt;
        }
        // A number setting must hold a number the meter can keep: a restore would write it.
        if (const QString why = settingValueRefusal(number, value.toString()); !why.isEmpty()) {
            error = QStringLiteral("Setting %1 of the file, %2 (parameter %3), %4: \"%5\".")
                        .arg(i + 1)
                        .arg(settingName(number))
                        .arg(number)
                        .arg(why, value.toString().left(40));
            return std::nullopt;
        }
        // Short-circuit: the password parameter is refused before it can be recorded in `seen`.
        if (number == kPasswordParameter || !seen.insert(number).second) {
            error = QStringLiteral("Setting %1 (parameter %2) of the file is not allowed there "
                                   "or comes twice.")
                        .arg(i + 1)
                        .arg(number);
            return std::nullopt;
        }
        c.settings.push_back({number, value.toString()});
    }
    // A file that passes every check but holds no settings is still refused.
    if (c.settings.empty()) {
        error = QStringLiteral("The file holds no settings (\"settings\" is empty).");
        return std::nullopt;
    }
    // Files of earlier versions of this program kept a hash of the meter password; it is not
    // read, and not written again.
    return c;
}

std::optional<MeterConfig> readConfigFile(const QString& path, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("The file cannot be read.");
        return std::nullopt;
    }
    // No more than the limit is read: a device or a growing file may say nothing of its size.
    const QByteArray json = file.read(kMaxConfigFileSize + 1);
    if (json.size() > kMaxConfigFileSize) {
        error = QStringLiteral("The file is too large to be a meter configuration (over %1 KiB).")
                    .arg(kMaxConfigFileSize / 1024);
        return std::nullopt;
    }
    return fromJson(json, error);
}

bool writeConfigFile(const QString& path, const MeterConfig& config) {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // open or write leaves any existing file as it was.
    QSaveFile file(path);
    const QByteArray json = toJson(config);
    return file.open(QIODevice::WriteOnly) && file.write(json) == json.size() && file.commit();
}

bool sameValue(int parameter, const QString& a, const QString& b) {
    // Trimmed equal texts match for every setting. Number settings also match by value, e.g.
    // "1.50" and "1.5", or "2" and "2e0".
    if (a.trimmed() == b.trimmed()) {
        return true;
    }
    if (isTextSetting(parameter)) {
        return false;
    }
    const std::optional<double> x = wholeTextNumber(a);
    const std::optional<double> y = wholeTextNumber(b);
    return x && y && *x == *y;
}

std::vector<Difference> compareConfigs(const MeterConfig& left, const MeterConfig& right) {
    std::vector<Difference> rows;
    // Rows come only from the left configuration's settings. A setting missing on the right gets
    // empty right text and counts as differing; one found only on the right gets no row.
    for (const SettingValue& s : left.settings) {
        Difference d;
        d.parameter = s.parameter;
        d.name = settingName(s.parameter);
        d.left = s.value;
        const SettingValue* other = findSetting(right, s.parameter);
        d.right = other == nullptr ? QString() : other->value;
        d.differs = other == nullptr || !sameValue(s.parameter, d.left, d.right);
        rows.push_back(d);
    }
    // The file keeps nothing of the password, so nothing can say whether it differs.
    rows.push_back({kPasswordParameter, settingName(kPasswordParameter), notComparedText(),
                    notComparedText(), false});
    return rows;
}

QString notComparedText() {
    return QStringLiteral("not compared");
}

QString differencesCsv(const std::vector<Difference>& rows, const QString& leftTitle,
                       const QString& rightTitle) {
    // Titles, names and values go through csvField, and every line ends in CRLF, the header
    // included.
    QString csv = QStringLiteral("Parameter,Name,") + tables::csvField(leftTitle) + u',' +
                  tables::csvField(rightTitle) + QStringLiteral(",Differs\r\n");
    for (const Difference& d : rows) {
        csv += QString::number(d.parameter) + u',' + tables::csvField(d.name) + u',' +
               tables::csvField(d.left) + u',' + tables::csvField(d.right) + u',' +
               (d.differs ? QStringLiteral("yes") : QStringLiteral("no")) + QStringLiteral("\r\n");
    }
    return csv;
}

} // namespace config
