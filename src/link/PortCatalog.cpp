/*
 * Assigns list numbers 1 to kPorts to serial device names and keeps them across runs in a "Port
 * Map" settings group with one COM key per number. discover reads the remembered map and gives
 * each present device its old number. Session devices take the lowest numbers that are neither
 * used nor remembered, and are not saved. New devices then get numbers and are saved. The free
 * functions turn a user's port name into a device path or a list number and fix the order of the
 * port probe.
 */
#include "link/PortCatalog.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSettings>

#include <algorithm>

namespace meterlink {

namespace {

constexpr auto kMapSection = "Port Map";

QString key(int number) {
    return QStringLiteral("COM%1").arg(number);
}

// The first pass skips numbers still remembered for absent devices, so those wait for their
// device. Only when every free number is remembered does the second pass hand one of them out.
// Returns 0 when all kPorts numbers are used.
int lowestFree(const std::map<int, QString>& used, const std::map<int, QString>& reserved) {
    for (int n = 1; n <= PortCatalog::kPorts; ++n) {
        if (used.count(n) == 0 && reserved.count(n) == 0) {
            return n;
        }
    }
    for (int n = 1; n <= PortCatalog::kPorts; ++n) { // all reserved: reuse a vacant number
        if (used.count(n) == 0) {
            return n;
        }
    }
    return 0;
}

} // namespace

PortCatalog PortCatalog::discover(QSettings& settings, const QStringList& sessionDevices) {
    std::map<int, QString> remembered;
    settings.beginGroup(QLatin1String(kMapSection));
    for (int n = 1; n <= kPorts; ++n) {
        const QString device = settings.value(key(n)).toString();
        if (!device.isEmpty()) {
            remembered[n] = device;
        }
    }
    settings.endGroup();

    QStringList found;
    for (const auto& info : QSerialPortInfo::availablePorts()) {
        if (!sessionDevices.contains(info.systemLocation())) {
            found << info.systemLocation();
        }
    }
    // Numeric collation puts ttyUSB2 before ttyUSB10, so new devices are numbered in that order.
    QCollator collator;
    collator.setNumericMode(true);
    std::sort(found.begin(), found.end(), collator);

    PortCatalog catalog;
    QStringList fresh;
    for (const QString& device : found) {
        // A device remembered under two numbers gets the lower one, because the map is searched in
        // key order.
        const auto it = std::find_if(remembered.begin(), remembered.end(),
                                     [&](const auto& e) { return e.second == device; });
        if (it != remembered.end()) {
            catalog.m_devices[it->first] = device;
        } else {
            fresh << device;
        }
    }
    // Numbers remembered for devices absent now; lowestFree holds them back from other devices.
    std::map<int, QString> vacantRemembered;
    for (const auto& [n, device] : remembered) {
        if (catalog.m_devices.count(n) == 0) {
            vacantRemembered[n] = device;
        }
    }
    // Example: remembered {1: ttyUSB0, 2: ttyUSB1} with only ttyUSB1 present gives ttyUSB1 number
    // 2 and a session device number 3, since 1 waits for ttyUSB0.
    for (const QString& device : sessionDevices) {
        if (const int n = lowestFree(catalog.m_devices, vacantRemembered); n > 0) {
            catalog.m_devices[n] = device;
        }
    }
    settings.beginGroup(QLatin1String(kMapSection));
    for (const QString& device : fresh) {
        if (const int n = lowestFree(catalog.m_devices, vacantRemembered); n > 0) {
            catalog.m_devices[n] = device;
            // A reused remembered number loses its old device: the entry is dropped here and its
            // settings key is overwritten below.
            vacantRemembered.erase(n);
            settings.setValue(key(n), device);
        }
    }
    settings.endGroup();
    return catalog;
}

PortCatalog PortCatalog::fromMap(std::map<int, QString> devices) {
    PortCatalog catalog;
    catalog.m_devices = std::move(devices);
    return catalog;
}

QString PortCatalog::device(int number) const {
    const auto it = m_devices.find(number);
    return it == m_devices.end() ? QString() : it->second;
}

int PortCatalog::numberOf(const QString& device) const {
    for (const auto& [n, d] : m_devices) {
        if (d == device) {
            return n;
        }
    }
    return 0;
}

QString PortCatalog::label(int number) const {
    QString name = QStringLiteral("COM%1").arg(number);
    const QString device = this->device(number);
    if (device.isEmpty()) {
        return name;
    }
    // Number 3 with /dev/ttyUSB0 gives "COM3  (ttyUSB0)", with two spaces; a number without a
    // device gives just "COM3".
    return name + QStringLiteral("  (") + QFileInfo(device).fileName() + u')';
}

QString deviceOfPortName(const QString& name) {
    if (name.isEmpty()) {
        return name;
    }
#ifdef Q_OS_WIN
    if (name.startsWith(QLatin1String("\\\\.\\")) || name.startsWith(QLatin1String("//./"))) {
        return name;
    }
    if (!name.contains(u'\\') && !name.contains(u'/')) {
        // A bare name such as COM12 becomes \\.\COM12.
        return QStringLiteral("\\\\.\\") + name;
    }
    return QDir::cleanPath(QFileInfo(name).absoluteFilePath());
#else
    // As the serial port itself reads a name: a path starts with "/", "./" or "../".
    if (name.startsWith(u'/') || name.startsWith(QLatin1String("./")) ||
        name.startsWith(QLatin1String("../"))) {
        return QDir::cleanPath(QFileInfo(name).absoluteFilePath());
    }
    // A bare name such as ttyUSB0 becomes /dev/ttyUSB0.
    return QStringLiteral("/dev/") + name;
#endif
}

int comPortNumber(const QString& name) {
#ifdef Q_OS_WIN
    Q_UNUSED(name);
    return 0;
#else
    if (!name.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) {
        return 0;
    }
    bool ok = false;
    // toInt alone would accept "+3", so every character after COM must also be a digit: "com12"
    // gives 12, while "COM+3", "COM" and "COM0" give 0.
    const int number = name.mid(3).toInt(&ok);
    const bool digits =
        std::all_of(name.begin() + 3, name.end(), [](QChar c) { return c.isDigit(); });
    return ok && digits && number >= 1 ? number : 0;
#endif
}

int ProbeMeterPort(int first, int remembered, const std::function<bool(int)>& answers) {
    // A remembered port outside 1..254 counts as none, so 255 is never probed first.
    if (remembered < 1 || remembered > 254) {
        remembered = 0;
    }
    // Example: remembered 5 probes 5, then 1 to 255 with 5 again in its turn. With no remembered
    // port and first 7, the probe runs 7 to 255 only.
    int port = remembered != 0 ? remembered : (first >= 1 && first <= 254 ? first : 1);
    while (port <= 255) {
        if (answers(port)) {
            return port;
        }
        // Only a failed remembered port sends the probe back to 1; clearing it lets that happen
        // once.
        if (port == remembered) {
            remembered = 0;
            port = 1;
        } else {
            ++port;
        }
    }
    return 0;
}

} // namespace meterlink
