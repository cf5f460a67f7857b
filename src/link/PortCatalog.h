#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <map>

class QSettings;

namespace meterlink {

// The numbered port list "COM1" to "COM100" on a system whose serial devices have names of
// their own. A device keeps its number from run to run: numbers are remembered in the
// settings store, and a device that is unplugged keeps its number free for when it returns.
class PortCatalog {
public:
    static constexpr int kPorts = 100;

    // Devices found on the system plus the devices of this run (--port, the demo meter),
    // which take the lowest free numbers and are not remembered.
    static PortCatalog discover(QSettings& settings, const QStringList& sessionDevices);
    // A catalogue with fixed numbers, for tests and tools.
    static PortCatalog fromMap(std::map<int, QString> devices);

    [[nodiscard]] QString device(int number) const;
    [[nodiscard]] int numberOf(const QString& device) const; // 0 when not listed
    // The list entry: "COM3" followed by the device name when one is known.
    [[nodiscard]] QString label(int number) const;

private:
    std::map<int, QString> m_devices;
};

// The device a port name given by the user stands for, as the system lists it: a bare name
// ("ttyUSB0", on Windows "COM12") is the system's device of that name; a path stays a path,
// made absolute.
[[nodiscard]] QString deviceOfPortName(const QString& name);

// On a system whose devices have names of their own, "COM3" (in any case) names the port the
// list numbers 3: the number, else 0. On Windows COM3 is the system's own name, and this is 0.
[[nodiscard]] int comPortNumber(const QString& name);

// The probe order of the port search: the remembered port first, then 1 upwards (trying the
// remembered port again in its turn), up to port 255. Returns the first port where `answers`
// is true, or 0.
[[nodiscard]] int ProbeMeterPort(int first, int remembered,
                                 const std::function<bool(int)>& answers);

} // namespace meterlink
