#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <vector>

// What the system can tell about a serial device that will not open or does not answer: the
// device node, the account, the processes and lock files that hold it, and the USB adapters
// with and without a serial device. Gathered only after a failure; plain values, so that the
// rule that reads them is tested with small hand-made sets.
namespace platform {

struct DeviceFacts {
    QString path;       // as given
    QString resolved;   // with its links resolved ("/dev/ttyUSB0" for a /dev/serial/by-id name)
    bool known = false; // the system was asked (false: another system, nothing looked at)
    bool exists = false;
    bool serial = false; // a character device (the only kind a serial port is)
    QString kind;        // "character device", "regular file", "folder", ...
    QString owner;
    QString group;
    uint mode = 0;               // permission bits (0660)
    bool accessible = false;     // this process may read and write it
    bool groupGrantsUse = false; // the group may read and write it
};

struct AccountFacts {
    QString user;
    bool privileged = false; // root: file modes do not stop it
    QStringList groups;      // the groups this process has
    QStringList granted;     // the groups the group database gives the account now
};

struct ProcessFacts {
    qint64 pid = 0;
    QString name;      // from the process table ("minicom")
    bool self = false; // this program
};

struct LockFacts {
    QString path; // "/run/lock/LCK..ttyUSB0"
    qint64 pid = 0;
    QString name;       // of the process that holds it, when it runs
    bool alive = false; // false: a stale lock of a process that has ended
    bool self = false;
};

struct UsbAdapterFacts {
    QString device; // "/dev/ttyUSB0"; empty for an adapter without a serial device
    quint16 vendor = 0;
    quint16 product = 0;
    QString productName;  // "FT232R USB UART"
    QString serialNumber; // "A6049"
    QString driver;       // the driver bound to its serial interface ("ftdi_sio", "usbfs")
    std::vector<ProcessFacts> claimedBy; // processes holding the adapter itself open
};

struct SerialFacts {
    DeviceFacts device;
    AccountFacts account;
    std::vector<ProcessFacts> holders; // processes that have the device open
    std::vector<LockFacts> locks;
    UsbAdapterFacts adapter;                // of the device itself, when it is one
    std::vector<UsbAdapterFacts> connected; // USB serial adapters with a serial device
    std::vector<UsbAdapterFacts> orphans;   // USB serial adapters without one
};

// Where the facts are read from: the real system unless a test or a benchmark names a tree of
// its own.
struct FactSources {
    QString proc = QStringLiteral("/proc");
    QString sys = QStringLiteral("/sys");
    QStringList lockFolders = {QStringLiteral("/run/lock"), QStringLiteral("/var/lock")};
};

// Everything above for `device`. On a system without /proc and /sys (Windows) only the
// device's existence is known.
[[nodiscard]] SerialFacts gatherSerialFacts(const QString& device, const FactSources& from = {});

// The USB serial adapters that have a serial device, for port lists.
[[nodiscard]] std::vector<UsbAdapterFacts> usbSerialAdapters(const FactSources& from = {});

} // namespace platform
