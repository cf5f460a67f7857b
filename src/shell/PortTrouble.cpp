/*
 * Turns the port catalog's numbered devices into what the user is told about them: the ports
 * present now, why a device will not open, and the --list-ports table. presentPorts and listPorts
 * both walk numbers 1 to PortCatalog::kPorts and skip a number with no device or whose device file
 * does not exist, so the names in a diagnosis match the table's. ReopenCause keeps one diagnosis
 * keyed on device and error: follow clears it, set fills it.
 */
#include "shell/PortTrouble.h"

#include "link/SerialLink.h"
#include "platform/SerialFacts.h"

#include <QFileInfo>
#include <QSerialPort>

namespace shell {

namespace {

// The same wait bounds a probe's answer and goes into each PortFailure, so a diagnosis speaks of
// the time the probe actually gave.
constexpr auto kProbeWait = std::chrono::milliseconds(500);

// Number 3 with device /dev/ttyUSB0 gives "COM3 (ttyUSB0)": only the file name part of the path is
// shown.
QString portName(int number, const QString& device) {
    return QStringLiteral("COM%1 (%2)").arg(number).arg(QFileInfo(device).fileName());
}

// Opens and closes the device as the link would, without a word to it; the system's reason
// when it will not open.
QString tryOpen(const QString& device) {
    QSerialPort port;
    port.setPortName(device);
    if (!port.open(QIODevice::ReadWrite)) {
        // An empty system message is replaced, because callers read an empty result as a
        // successful open.
        return port.errorString().isEmpty() ? QStringLiteral("cannot be opened")
                                            : port.errorString();
    }
    port.close();
    return {};
}

} // namespace

meterlink::ListedPorts presentPorts(const meterlink::PortCatalog& ports) {
    meterlink::ListedPorts listed;
    for (int n = 1; n <= meterlink::PortCatalog::kPorts; ++n) {
        const QString device = ports.device(n);
        if (!device.isEmpty() && QFileInfo::exists(device)) {
            listed.devices << device;
            listed.names << portName(n, device);
        }
    }
    return listed;
}

meterlink::Diagnosis openDiagnosis(const QString& device, const QString& error,
                                   const meterlink::PortCatalog& ports) {
    return meterlink::diagnosePort(
        device, {meterlink::PortFailure::Kind::OpenFailed, error, kProbeWait}, presentPorts(ports));
}

bool ReopenCause::follow(const meterlink::LinkHealthSnapshot& health) {
    // The same device and error keep the diagnosis already set, so health that has not changed
    // does not clear it.
    if (health.reopenFailed == m_device && health.reopenError == m_error) {
        return false;
    }
    m_device = health.reopenFailed;
    m_error = health.reopenError;
    m_diagnosis = {};
    return !m_device.isEmpty();
}

bool ReopenCause::set(const QString& device, const QString& error, meterlink::Diagnosis diagnosis) {
    // A diagnosis worked out for a device or error that follow has since replaced is out of date
    // and is not taken.
    if (device != m_device || error != m_error) {
        return false;
    }
    m_diagnosis = std::move(diagnosis);
    return true;
}

std::optional<QString> deviceOfPortOption(const QString& value, const meterlink::PortCatalog& ports,
                                          QString& error) {
    // Only a value comPortNumber reads as a positive number is looked up in the catalog; anything
    // else goes to deviceOfPortName as it is.
    if (const int number = meterlink::comPortNumber(value); number > 0) {
        const QString device = ports.device(number);
        if (device.isEmpty()) {
            error = QStringLiteral("%1 is not a port this program lists; --list-ports shows them.")
                        .arg(value.toUpper());
            return std::nullopt;
        }
        return device;
    }
    return meterlink::deviceOfPortName(value);
}

int listPorts(const meterlink::PortCatalog& ports, meterlink::SerialLink* probe, QTextStream& out) {
    // Worked out once before the loop, so every row's diagnosis is made against the same set of
    // present ports.
    const meterlink::ListedPorts present = presentPorts(ports);
    bool any = false;
    for (int n = 1; n <= meterlink::PortCatalog::kPorts; ++n) {
        const QString device = ports.device(n);
        if (device.isEmpty() || !QFileInfo::exists(device)) {
            continue; // a remembered number whose adapter is not plugged in
        }
        any = true;
        bool answered = false;
        QString error;
        if (probe != nullptr) {
            // With a link the probe opens the port and waits up to kProbeWait for a meter's
            // answer; without one only an open and close is tried, and the answer column is left
            // out.
            answered = probe->probe(device, kProbeWait, &error);
        } else {
            error = tryOpen(device);
        }
        const platform::SerialFacts facts = platform::gatherSerialFacts(device);
        QStringList fields{QStringLiteral("COM%1").arg(n), device};
        const QString adapter = meterlink::adapterText(facts.adapter);
        fields << (adapter.isEmpty() ? QStringLiteral("-") : adapter);
        if (!error.isEmpty()) {
            const meterlink::Diagnosis why = meterlink::diagnose(
                {meterlink::PortFailure::Kind::OpenFailed, error, kProbeWait}, facts, present);
            fields << QStringLiteral("cannot be opened: ") + why.text();
        } else {
            QString state = QStringLiteral("can be opened");
            QStringList holders;
            for (const platform::ProcessFacts& p : facts.holders) {
                if (!p.self) {
                    holders << QStringLiteral("%1 (PID %2)").arg(p.name).arg(p.pid);
                }
            }
            if (!holders.isEmpty()) {
                state += QStringLiteral(", held by ") + holders.join(QStringLiteral(", "));
            }
            fields << state;
            if (probe != nullptr) {
                fields << (answered
                               ? QStringLiteral("meter answered")
                               : QStringLiteral("no answer within %1 ms").arg(kProbeWait.count()));
            }
        }
        out << fields.join(u'\t') << Qt::endl;
    }
    if (!any) {
        out << "No serial port found." << Qt::endl;
    }
    return 0;
}

} // namespace shell
