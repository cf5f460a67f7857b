#pragma once

#include "link/LinkHealth.h"
#include "link/PortCatalog.h"
#include "link/PortDiagnosis.h"

#include <QString>
#include <QTextStream>

#include <optional>

namespace meterlink {
class SerialLink;
} // namespace meterlink

namespace shell {

// The listed ports whose devices are there now, named as the port list names them.
[[nodiscard]] meterlink::ListedPorts presentPorts(const meterlink::PortCatalog& ports);

// Why a device would not open, for the port list's numbering.
[[nodiscard]] meterlink::Diagnosis openDiagnosis(const QString& device, const QString& error,
                                                 const meterlink::PortCatalog& ports);

// The status line's diagnosis of a lost device that is back but will not open. It is worked
// out once for each device and reason, not at every redraw, and off the screen's thread: the
// process table can take a while to read.
class ReopenCause {
public:
    // Follows the health's failed reopen; true when it names another device or reason than the
    // one before, and a device: the caller then works out its diagnosis and hands it to `set`.
    // Until then, and once the reopen no longer fails, there is no diagnosis.
    [[nodiscard]] bool follow(const meterlink::LinkHealthSnapshot& health);
    // The diagnosis of `device` and `error`; dropped when the health has moved on meanwhile.
    // True when it was taken.
    bool set(const QString& device, const QString& error, meterlink::Diagnosis diagnosis);
    [[nodiscard]] const meterlink::Diagnosis& current() const { return m_diagnosis; }

private:
    QString m_device;
    QString m_error;
    meterlink::Diagnosis m_diagnosis;
};

// The device a --port value names: "COM3" is the port the program lists as COM3 (on Windows
// the system's own COM3); anything else is a device name or path. Nothing, with `error` set,
// for a COM number the list does not hold.
[[nodiscard]] std::optional<QString>
deviceOfPortOption(const QString& value, const meterlink::PortCatalog& ports, QString& error);

// --list-ports: each port as the program numbers it, with its adapter, whether it can be
// opened (or why not) and who holds it; with `probe`, whether a meter answered on it.
// Returns the exit code: 0, or 2 when no port is listed.
[[nodiscard]] int listPorts(const meterlink::PortCatalog& ports, meterlink::SerialLink* probe,
                            QTextStream& out);

} // namespace shell
