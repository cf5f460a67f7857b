/*
 * Turns platform facts about a serial device and the kind of failure into a Diagnosis: a
 * plain-sentence cause and a remedy. diagnose tries the cases in a fixed order, and the first that
 * applies wins. The order is: no answer from an opened port, a missing device, a device that is
 * not serial, a permission denial, a lock or another holder, a stale lock, and last the system's
 * own error. portSummary runs the existence, serial, permission and in-use checks in that same
 * order to build a one-line note. diagnosePort gathers the facts for a device and applies
 * diagnose.
 */
#include "link/PortDiagnosis.h"

#include <QFileInfo>

#include <optional>
#include <vector>

namespace meterlink {

namespace {

using platform::LockFacts;
using platform::ProcessFacts;
using platform::SerialFacts;
using platform::UsbAdapterFacts;

// Example: "minicom (PID 812)"; a process with no name reads "a program (PID 812)".
QString processText(const ProcessFacts& p) {
    return QStringLiteral("%1 (PID %2)")
        .arg(p.name.isEmpty() ? QStringLiteral("a program") : p.name)
        .arg(p.pid);
}

QString processesText(const std::vector<ProcessFacts>& processes) {
    QStringList parts;
    for (const ProcessFacts& p : processes) {
        parts << processText(p);
    }
    return parts.join(QStringLiteral(", "));
}

// The other programs that have the device open. This program's own handles (the software
// meter's end of its pseudo-terminal, a port it holds itself) are no one else's use.
std::vector<ProcessFacts> otherHolders(const SerialFacts& facts) {
    // Keeps the order of facts.holders, which is the order the messages name them in.
    std::vector<ProcessFacts> others;
    for (const ProcessFacts& p : facts.holders) {
        if (!p.self) {
            others.push_back(p);
        }
    }
    return others;
}

// The first lock whose owner is still running, in the order of facts.locks; nullptr when none is.
const LockFacts* liveLock(const SerialFacts& facts) {
    for (const LockFacts& lock : facts.locks) {
        if (lock.alive) {
            return &lock;
        }
    }
    return nullptr;
}

// The first lock whose owner has ended. diagnose reports it only after inUse found neither a live
// lock nor another holder.
const LockFacts* staleLock(const SerialFacts& facts) {
    for (const LockFacts& lock : facts.locks) {
        if (!lock.alive) {
            return &lock;
        }
    }
    return nullptr;
}

// Matched by exact process name. One such holder is enough to turn the whole in-use message into
// the probing one.
bool isModemManager(const std::vector<ProcessFacts>& processes) {
    for (const ProcessFacts& p : processes) {
        if (p.name == QLatin1String("ModemManager")) {
            return true;
        }
    }
    return false;
}

// Singular only for exactly one program; any other count, zero included, gets the plural.
QString closeThem(std::size_t programs) {
    return programs == 1 ? QStringLiteral("Close that program, then try again.")
                         : QStringLiteral("Close those programs, then try again.");
}

// The account may not open the device; nothing when it may, or when the modes do not apply.
std::optional<Diagnosis> permission(const SerialFacts& facts) {
    const auto& d = facts.device;
    const auto& a = facts.account;
    // Nothing to report when the device is unknown or accessible, when the account is privileged,
    // or when the device has no group to name.
    if (!d.known || d.accessible || a.privileged || d.group.isEmpty()) {
        return std::nullopt;
    }
    // The device's group would give access, but this session's groups lack it.
    if (d.groupGrantsUse && !a.groups.contains(d.group)) {
        // The group is among the account's granted groups but not the session's, so the membership
        // is newer than the session.
        if (a.granted.contains(d.group)) {
            return Diagnosis{
                QStringLiteral("Your account was added to the group %1 after this session began: "
                               "%2 belongs to that group, but this program does not have it yet.")
                    .arg(d.group, d.path),
                QStringLiteral("Log out and in again (or restart the computer), then try again.")};
        }
        // An empty user name puts the placeholder USER into the command.
        return Diagnosis{
            QStringLiteral("Your account may not open %1: it belongs to the group %2.")
                .arg(d.path, d.group),
            QStringLiteral("Add yourself with `sudo usermod -aG %1 %2`, then log out and in again.")
                .arg(d.group, a.user.isEmpty() ? QStringLiteral("USER") : a.user)};
    }
    // Any other denial shows the mode as four octal digits, e.g. mode 0600 prints as "0600".
    return Diagnosis{
        QStringLiteral("Your account may not open %1 (owner %2, group %3, mode %4).")
            .arg(d.path, d.owner, d.group)
            .arg(d.mode, 4, 8, QLatin1Char('0')),
        QStringLiteral("Ask the administrator to let your account read and write it.")};
}

QString connectedText(const SerialFacts& facts, const ListedPorts& listed) {
    QStringList parts;
    QStringList named;
    for (const UsbAdapterFacts& adapter : facts.connected) {
        // An adapter's name is taken at its index in listed.devices, so devices and names must
        // line up. Without a name, the device path is used.
        const int i = listed.devices.indexOf(adapter.device);
        const QString name = i >= 0 && i < listed.names.size() ? listed.names[i] : adapter.device;
        const QString identity = adapterText(adapter);
        parts << (identity.isEmpty() ? name : name + QStringLiteral(" (") + identity + u')');
        named << adapter.device;
    }
    // Listed ports without a connected adapter follow, except the failing path itself. Example:
    // connected /dev/ttyUSB1 named "COM2  (ttyUSB1)" with no identity, plus listed /dev/ttyS0
    // named "COM1  (ttyS0)", gives "COM2  (ttyUSB1), COM1  (ttyS0)".
    for (int i = 0; i < listed.devices.size(); ++i) {
        if (!named.contains(listed.devices[i]) && listed.devices[i] != facts.device.path) {
            parts << (i < listed.names.size() ? listed.names[i] : listed.devices[i]);
        }
    }
    return parts.join(QStringLiteral(", "));
}

Diagnosis missing(const SerialFacts& facts, const ListedPorts& listed) {
    const QString& path = facts.device.path;
    // An adapter present without a serial device is taken as the reason; only the first such
    // adapter is described.
    if (!facts.orphans.empty()) {
        const UsbAdapterFacts& orphan = facts.orphans.front();
        // The ids print as four hex digits each, e.g. vendor 0x1a86 and product 0x7523 give
        // "1a86:7523".
        QString cause =
            QStringLiteral("%1 does not exist. The USB serial adapter %2%3 is connected but has "
                           "no serial device: ")
                .arg(path)
                .arg(QStringLiteral("%1:%2")
                         .arg(orphan.vendor, 4, 16, QLatin1Char('0'))
                         .arg(orphan.product, 4, 16, QLatin1Char('0')))
                .arg(orphan.productName.isEmpty()
                         ? QString()
                         : QStringLiteral(" (") + orphan.productName + u')');
        // brltty among the claimers selects the removal remedy instead of closing programs.
        bool brltty = false;
        for (const ProcessFacts& p : orphan.claimedBy) {
            brltty = brltty || p.name == QLatin1String("brltty");
        }
        if (!orphan.claimedBy.empty()) {
            cause += processesText(orphan.claimedBy) + QStringLiteral(" has claimed it.");
        } else {
            cause += QStringLiteral("another service may have claimed it");
            // With no claimer known, the bound driver, if any, is the only lead given.
            cause += orphan.driver.isEmpty()
                         ? QStringLiteral(".")
                         : QStringLiteral(" (it is bound to the driver %1).").arg(orphan.driver);
        }
        const QString replug = QStringLiteral("then unplug the adapter and plug it in again.");
        if (brltty) {
            return {cause, QStringLiteral("If no braille display is used, remove that service "
                                          "with `sudo apt remove brltty`, ") +
                               replug};
        }
        return {cause, (orphan.claimedBy.empty()
                            ? QStringLiteral("Stop the service that claimed it, ")
                            : QStringLiteral("Close %1, ").arg(processesText(orphan.claimedBy))) +
                           replug};
    }
    const QString connected = connectedText(facts, listed);
    // Empty only when no adapter is connected and no port other than the failing one is listed.
    if (connected.isEmpty()) {
        return {
            QStringLiteral("%1 does not exist, and no USB serial adapter is connected.").arg(path),
            QStringLiteral("Plug the meter's USB cable in, wait a few seconds, then try again.")};
    }
    return {QStringLiteral("%1 does not exist; connected: %2.").arg(path, connected),
            QStringLiteral("Choose one of the connected ports; an adapter plugged in again may "
                           "come back under another name.")};
}

std::optional<Diagnosis> inUse(const SerialFacts& facts) {
    const QString& path = facts.device.path;
    const std::vector<ProcessFacts> others = otherHolders(facts);
    // A live lock takes precedence over the list of open handles. A lock held by this program gets
    // its own message, apart from one held by another program.
    if (const LockFacts* lock = liveLock(facts)) {
        if (lock->self) {
            return Diagnosis{QStringLiteral("%1 is already open in this program.").arg(path),
                             QStringLiteral("Close the other connection to it, then try again.")};
        }
        // The lock's owner is described as a process that is not this program.
        return Diagnosis{QStringLiteral("%1 is in use by %2 (lock file %3).")
                             .arg(path, processText({lock->pid, lock->name, false}), lock->path),
                         closeThem(1)};
    }
    // With no live lock and no other holder, the device counts as free.
    if (others.empty()) {
        return std::nullopt;
    }
    if (isModemManager(others)) {
        return Diagnosis{
            QStringLiteral("%1 is being probed by %2.").arg(path, processesText(others)),
            QStringLiteral("Wait a few seconds and try again; if it happens every "
                           "time, stop the modem manager with `sudo systemctl stop "
                           "ModemManager`.")};
    }
    return Diagnosis{QStringLiteral("%1 is in use by %2.").arg(path, processesText(others)),
                     closeThem(others.size())};
}

} // namespace

QString adapterText(const UsbAdapterFacts& adapter) {
    // Vendor and product both zero mark a device that is no USB adapter.
    if (adapter.vendor == 0 && adapter.product == 0) {
        return {};
    }
    // The product name replaces the hex ids when it is known; the serial number is appended in
    // either case.
    QString text = adapter.productName.isEmpty()
                       ? QStringLiteral("%1:%2")
                             .arg(adapter.vendor, 4, 16, QLatin1Char('0'))
                             .arg(adapter.product, 4, 16, QLatin1Char('0'))
                       : adapter.productName;
    if (!adapter.serialNumber.isEmpty()) {
        text += QStringLiteral(", serial ") + adapter.serialNumber;
    }
    return text;
}

Diagnosis diagnose(const PortFailure& failure, const SerialFacts& facts,
                   const ListedPorts& listed) {
    const auto& d = facts.device;
    // A port that opened but stayed silent is not a device problem, so the only check is for other
    // holders that could take the replies.
    if (failure.kind == PortFailure::Kind::NoAnswer) {
        const QString identity = adapterText(facts.adapter);
        // Example: "/dev/ttyUSB0 opened, but no meter answered within 500 ms" with no adapter
        // identity and the default wait.
        const QString opened =
            QStringLiteral("%1%2 opened, but no meter answered within %3 ms")
                .arg(d.path,
                     identity.isEmpty() ? QString() : QStringLiteral(" (") + identity + u')')
                .arg(failure.waited.count());
        const std::vector<ProcessFacts> others = otherHolders(facts);
        if (!others.empty()) {
            return {opened + QStringLiteral("; it is also open in %1, which may take the meter's "
                                            "replies.")
                                 .arg(processesText(others)),
                    closeThem(others.size())};
        }
        return {opened + u'.',
                QStringLiteral("Check that the meter is powered and its USB cable is plugged in, "
                               "and that this is the meter's port.")};
    }
    // Existence and device kind are judged only when the platform could learn about the device.
    if (d.known && !d.exists) {
        return missing(facts, listed);
    }
    if (d.known && !d.serial) {
        return {QStringLiteral("%1 is a %2, not a serial device.").arg(d.path, d.kind),
                QStringLiteral("Choose the meter's serial port.")};
    }
    if (auto denied = permission(facts)) {
        return *denied;
    }
    if (auto used = inUse(facts)) {
        return *used;
    }
    // Reached only when no live lock and no other holder exist, so any lock left belongs to a
    // program that has ended.
    if (const LockFacts* lock = staleLock(facts)) {
        return {QStringLiteral("The lock file %1 of a program that has ended (PID %2) keeps %3 "
                               "locked.")
                    .arg(lock->path)
                    .arg(lock->pid)
                    .arg(d.path),
                QStringLiteral("Remove it with `sudo rm %1`, then try again.").arg(lock->path)};
    }
    // With no remedy, Diagnosis::text gives the cause alone.
    const QString error = failure.error.isEmpty() ? QStringLiteral("unknown error") : failure.error;
    return {QStringLiteral("%1 cannot be opened: %2.").arg(d.path, error), {}};
}

QString portSummary(const SerialFacts& facts) {
    QStringList parts;
    const auto& d = facts.device;
    // Parts are joined with commas, e.g. an adapter and a holder give "1a86:7523, in use by
    // minicom (PID 812)".
    if (const QString identity = adapterText(facts.adapter); !identity.isEmpty()) {
        parts << identity;
    }
    // Mirrors diagnose's order, without the no-answer and stale-lock cases, so the note and a
    // later diagnosis agree.
    if (d.known && !d.exists) {
        parts << QStringLiteral("does not exist");
    } else if (d.known && !d.serial) {
        parts << QStringLiteral("not a serial device");
    } else if (const auto denied = permission(facts)) {
        parts << QStringLiteral("cannot be opened: ") + denied->cause;
    } else if (const auto used = inUse(facts)) {
        const std::vector<ProcessFacts> others = otherHolders(facts);
        const LockFacts* lock = liveLock(facts);
        // A live lock names its owner even when other holders exist; otherwise every other holder
        // is listed.
        parts << (lock != nullptr && lock->self
                      ? QStringLiteral("open in this program")
                      : QStringLiteral("in use by ") +
                            (lock != nullptr ? processText({lock->pid, lock->name, false})
                                             : processesText(others)));
    }
    return parts.join(QStringLiteral(", "));
}

Diagnosis diagnosePort(const QString& device, const PortFailure& failure,
                       const ListedPorts& listed) {
    // The facts are gathered at call time, so the result describes the device as it is now.
    return diagnose(failure, platform::gatherSerialFacts(device), listed);
}

} // namespace meterlink
