/*
 * Gathers, on Unix-like systems, what /proc, /sys, the account database and the lock folders say
 * about one serial device, as plain SerialFacts values; on other systems only the path is filled
 * in. gatherSerialFacts reads the device node first, because the lock and process readers key on
 * its resolved path. It then scans USB interfaces twice, once for adapters with a tty and once for
 * those without. The process table is read only when it can name something, and its USB holder map
 * is fed into a rescan of the orphans. Every reader takes its roots from FactSources, and an
 * unreadable file yields an empty string or zero rather than an error.
 */
#include "platform/SerialFacts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <map>
#include <optional>
#include <vector>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef Q_OS_UNIX

namespace {

// Reads at most 4096 bytes and trims them; a file that cannot be opened gives an empty string,
// which callers take as "not known".
QString fileText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.read(4096)).trimmed();
}

// Only the first line counts: "  4321\nx" gives 4321. Text left after the number on that line
// ("4321x") or an empty text gives 0, which lock readers take as no owner.
qint64 leadingPid(const QString& text) {
    const QByteArray digits = text.trimmed().section(u'\n', 0, 0).trimmed().toLatin1();
    qint64 pid = 0;
    const auto [end, error] =
        std::from_chars(digits.constData(), digits.constData() + digits.size(), pid);
    return error == std::errc() && end == digits.constData() + digits.size() ? pid : 0;
}

// Parses sysfs ids such as "0403" as hex 0x0403; text that does not parse gives 0.
quint16 hexNumber(const QString& text) {
    bool ok = false;
    const uint n = text.toUInt(&ok, 16);
    return ok ? static_cast<quint16>(n) : 0;
}

// The facts are gathered on worker threads, several at once when a user runs down the port
// list: the group and account look-ups use the reentrant calls, never the shared buffer of
// getgrgid and getpwuid.
std::vector<char> lookupBuffer() {
    // sysconf gives -1 when the system names no limit; the max gives a 16384-byte floor either
    // way.
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    return std::vector<char>(static_cast<size_t>(std::max(size, 16384L)));
}

QString groupName(gid_t gid) {
    std::vector<char> buffer = lookupBuffer();
    group g{};
    group* found = nullptr;
    // ERANGE means the entry did not fit: the buffer doubles (16384, 32768, ...) and stops growing
    // once it reaches 1 MiB.
    while (::getgrgid_r(gid, &g, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1U << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    if (found != nullptr && found->gr_name != nullptr) {
        return QString::fromLocal8Bit(found->gr_name);
    }
    // With no entry or a failed look-up, the number itself stands as the name, e.g. "1001".
    return QString::number(gid);
}

// The account's name and primary group, or nothing when the account database does not know it.
struct AccountEntry {
    QByteArray name;
    gid_t group = 0;
};
std::optional<AccountEntry> accountEntry(uid_t uid) {
    std::vector<char> buffer = lookupBuffer();
    passwd pw{};
    passwd* found = nullptr;
    while (::getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1U << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    // A failed look-up and an unknown account both end here.
    if (found == nullptr || found->pw_name == nullptr) {
        return std::nullopt;
    }
    return AccountEntry{QByteArray(found->pw_name), found->pw_gid};
}

QString userNameOf(uid_t uid) {
    if (const auto entry = accountEntry(uid)) {
        return QString::fromLocal8Bit(entry->name);
    }
    // Unknown accounts show as their number, as groups do.
    return QString::number(uid);
}

// Types not listed here read as "special file".
QString kindOf(mode_t mode) {
    if (S_ISCHR(mode)) {
        return QStringLiteral("character device");
    }
    if (S_ISREG(mode)) {
        return QStringLiteral("regular file");
    }
    if (S_ISDIR(mode)) {
        return QStringLiteral("folder");
    }
    if (S_ISBLK(mode)) {
        return QStringLiteral("block device");
    }
    if (S_ISFIFO(mode)) {
        return QStringLiteral("pipe");
    }
    if (S_ISSOCK(mode)) {
        return QStringLiteral("socket");
    }
    return QStringLiteral("special file");
}

DeviceFacts deviceFacts(const QString& device) {
    DeviceFacts d;
    d.path = device;
    // Set before stat, so a missing device reads as asked and absent rather than not asked.
    d.known = true;
    const QString canonical = QFileInfo(device).canonicalFilePath();
    // canonicalFilePath is empty for a missing file or a dangling link; the path as given then
    // stands.
    d.resolved = canonical.isEmpty() ? device : canonical;
    struct stat st {};
    // stat follows links, so the facts are those of the node a by-id name points to.
    if (::stat(QFile::encodeName(device).constData(), &st) != 0) {
        return d;
    }
    d.exists = true;
    d.serial = S_ISCHR(st.st_mode);
    d.kind = kindOf(st.st_mode);
    d.owner = userNameOf(st.st_uid);
    d.group = groupName(st.st_gid);
    // Only permission bits are kept: a character device with mode 020660 gives 0660.
    d.mode = st.st_mode & 07777;
    d.groupGrantsUse = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    d.accessible =
        ::faccessat(AT_FDCWD, QFile::encodeName(device).constData(), R_OK | W_OK, AT_EACCESS) == 0;
    return d;
}

AccountFacts accountFacts() {
    AccountFacts a;
    const uid_t uid = ::geteuid();
    a.user = userNameOf(uid);
    a.privileged = uid == 0;
    QSet<QString> seen;
    const auto add = [&seen](QStringList& list, gid_t gid) {
        const QString name = groupName(gid);
        if (!seen.contains(name)) {
            seen.insert(name);
            list << name;
        }
    };
    // The effective group comes first, then the supplementary ones, de-duplicated by name through
    // `seen`.
    add(a.groups, ::getegid());
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> gids(static_cast<size_t>(std::max(count, 0)));
    // The list is kept only when the second call fills as many entries as the first reported.
    if (count > 0 && ::getgroups(count, gids.data()) == count) {
        for (const gid_t gid : gids) {
            add(a.groups, gid);
        }
    }
    // Cleared so that a group may appear in both lists; `granted` comes from the database, not the
    // process, so it can hold groups the process lacks.
    seen.clear();
    if (const std::optional<AccountEntry> entry = accountEntry(uid)) {
        int n = 64;
        std::vector<gid_t> granted(static_cast<size_t>(n));
        // With 64 entries too few, getgrouplist returns -1 and sets n to the count it needs; the
        // list is grown and asked again.
        if (::getgrouplist(entry->name.constData(), entry->group, granted.data(), &n) < 0 &&
            n > 0) {
            granted.resize(static_cast<size_t>(n));
            (void)::getgrouplist(entry->name.constData(), entry->group, granted.data(), &n);
        }
        // Trims to the n entries actually filled.
        granted.resize(static_cast<size_t>(std::max(n, 0)));
        for (const gid_t gid : granted) {
            add(a.granted, gid);
        }
    }
    return a;
}

// One pass over the process table: who holds the device, and who holds each USB device node
// (a service that claims an adapter through the USB file system holds its /dev/bus/usb node).
struct ProcessScan {
    std::vector<ProcessFacts> holders;
    // Keyed by link target, e.g. "/dev/bus/usb/001/004", the form scanUsb builds to look claimants
    // up.
    std::map<QString, std::vector<ProcessFacts>> usbHolders;
};

QString processName(const QString& proc, qint64 pid) {
    return fileText(proc + u'/' + QString::number(pid) + QStringLiteral("/comm"));
}

// With an empty device, no fd link (all non-empty) equals `wanted`, so only USB node holders are
// gathered.
ProcessScan scanProcesses(const QString& proc, const QString& device) {
    ProcessScan scan;
    const QByteArray wanted = QFile::encodeName(device);
    const QByteArray usbPrefix = QByteArrayLiteral("/dev/bus/usb/");
    const qint64 self = ::getpid();
    DIR* procDir = ::opendir(QFile::encodeName(proc).constData());
    if (procDir == nullptr) {
        return scan;
    }
    char target[4096];
    while (const dirent* entry = ::readdir(procDir)) {
        qint64 pid = 0;
        const char* name = entry->d_name;
        const char* end = name + std::char_traits<char>::length(name);
        // Skips non-numeric entries such as "self" or "sys".
        if (auto [p, ec] = std::from_chars(name, end, pid); ec != std::errc() || p != end) {
            continue;
        }
        const int fdDir = ::openat(::dirfd(procDir), (QByteArray(name) + "/fd").constData(),
                                   O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fdDir < 0) {
            continue; // another account's process, or one that has just ended
        }
        DIR* fds = ::fdopendir(fdDir);
        if (fds == nullptr) {
            ::close(fdDir);
            continue;
        }
        bool holds = false;
        QSet<QString> usbNodes;
        while (const dirent* fd = ::readdir(fds)) {
            // Skips "." and "..".
            if (fd->d_name[0] == '.') {
                continue;
            }
            const ssize_t n = ::readlinkat(fdDir, fd->d_name, target, sizeof target);
            if (n <= 0) {
                continue;
            }
            // fromRawData borrows `target`, which the next readlinkat overwrites; anything kept
            // must be copied, as fromLatin1 does below.
            const QByteArray link = QByteArray::fromRawData(target, static_cast<int>(n));
            if (link == wanted) {
                holds = true;
            } else if (link.startsWith(usbPrefix)) {
                usbNodes.insert(QString::fromLatin1(link));
            }
        }
        ::closedir(fds);
        if (!holds && usbNodes.isEmpty()) {
            continue;
        }
        // `self` marks this program's own process among the holders.
        const ProcessFacts p{pid, processName(proc, pid), pid == self};
        if (holds) {
            scan.holders.push_back(p);
        }
        // usbNodes is a set, so a process with several descriptors on one node is listed once for
        // it.
        for (const QString& node : usbNodes) {
            scan.usbHolders[node].push_back(p);
        }
    }
    ::closedir(procDir);
    return scan;
}

// USB serial chips whose interfaces carry no class of their own (vendor specific).
bool serialVendor(quint16 vendor) {
    switch (vendor) {
    case 0x0403: // FTDI
    case 0x067b: // Prolific
    case 0x10c4: // Silicon Labs
    case 0x1a86: // QinHeng (CH340, CH341)
        return true;
    default:
        return false;
    }
}

// A bound driver on this list marks an interface serial whatever its class.
bool serialDriver(const QString& driver) {
    static const QStringList kDrivers = {
        QStringLiteral("ftdi_sio"),         QStringLiteral("ch341"),
        QStringLiteral("cp210x"),           QStringLiteral("pl2303"),
        QStringLiteral("cdc_acm"),          QStringLiteral("usbserial_generic"),
        QStringLiteral("ti_usb_3410_5052"), QStringLiteral("option")};
    return kDrivers.contains(driver);
}

std::vector<UsbAdapterFacts> scanUsb(const FactSources& from,
                                     const std::map<QString, std::vector<ProcessFacts>>* claims,
                                     bool withTty) {
    std::vector<UsbAdapterFacts> found;
    const QDir devices(from.sys + QStringLiteral("/bus/usb/devices"));
    // Interface folders are named like "1-1.2:1.0"; the part before ':' names the USB device
    // folder holding ids and strings. Each serial interface gives its own entry, so a chip with
    // several ports gives several.
    const QStringList interfaces = devices.entryList({QStringLiteral("*:*")}, QDir::Dirs);
    for (const QString& interfaceName : interfaces) {
        const QString interfaceDir = devices.filePath(interfaceName);
        const QString usbDir = devices.filePath(interfaceName.section(u':', 0, 0));
        UsbAdapterFacts adapter;
        adapter.vendor = hexNumber(fileText(usbDir + QStringLiteral("/idVendor")));
        adapter.product = hexNumber(fileText(usbDir + QStringLiteral("/idProduct")));
        adapter.productName = fileText(usbDir + QStringLiteral("/product"));
        adapter.serialNumber = fileText(usbDir + QStringLiteral("/serial"));
        // The name of the driver link's target; empty when no driver is bound.
        adapter.driver =
            QFileInfo(QFileInfo(interfaceDir + QStringLiteral("/driver")).symLinkTarget())
                .fileName();
        const QString cls = fileText(interfaceDir + QStringLiteral("/bInterfaceClass"));
        const QString subclass = fileText(interfaceDir + QStringLiteral("/bInterfaceSubClass"));
        // A CDC modem interface ("02" "02"), a chip of a USB serial maker, or a serial driver.
        const bool serial = (cls == QLatin1String("02") && subclass == QLatin1String("02")) ||
                            (cls == QLatin1String("ff") && serialVendor(adapter.vendor)) ||
                            serialDriver(adapter.driver);
        if (!serial) {
            continue;
        }
        // usb-serial puts "ttyUSB0" in the interface, cdc-acm "tty/ttyACM0".
        QString tty;
        const QDir dir(interfaceDir);
        // The first entry that yields a name ends the loop; a "tty" folder with nothing in it
        // yields none.
        for (const QString& entry : dir.entryList({QStringLiteral("tty*")}, QDir::Dirs)) {
            if (entry == QLatin1String("tty")) {
                const QStringList inner =
                    QDir(dir.filePath(entry)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
                if (!inner.isEmpty()) {
                    tty = inner.first();
                }
            } else {
                tty = entry;
            }
            if (!tty.isEmpty()) {
                break;
            }
        }
        // withTty true keeps only interfaces with a tty, false only those without.
        if (tty.isEmpty() == withTty) {
            continue;
        }
        if (!tty.isEmpty()) {
            adapter.device = QStringLiteral("/dev/") + tty;
        }
        if (claims != nullptr) {
            const int bus = fileText(usbDir + QStringLiteral("/busnum")).toInt();
            const int dev = fileText(usbDir + QStringLiteral("/devnum")).toInt();
            // Built as usbfs names its nodes: bus 1, device 4 give "/dev/bus/usb/001/004". A
            // missing busnum reads as 0, giving "000".
            const QString node = QStringLiteral("/dev/bus/usb/%1/%2")
                                     .arg(bus, 3, 10, QLatin1Char('0'))
                                     .arg(dev, 3, 10, QLatin1Char('0'));
            if (const auto it = claims->find(node); it != claims->end()) {
                adapter.claimedBy = it->second;
            }
        }
        found.push_back(std::move(adapter));
    }
    return found;
}

// Lock files as serial programs write them: "LCK..ttyUSB0", with '/' of a name below /dev
// written as '_' ("LCK..pts_3"); the first line holds the owner's process number.
std::vector<LockFacts> lockFacts(const FactSources& from, const DeviceFacts& device) {
    QStringList names;
    // For "/dev/pts/3" the names are "3" and "pts_3"; for "/dev/ttyUSB0" both are "ttyUSB0", kept
    // once.
    for (const QString& path : {device.path, device.resolved}) {
        QString name = path.startsWith(QLatin1String("/dev/")) ? path.mid(5) : path;
        for (const QString& candidate : {QFileInfo(path).fileName(), name.replace(u'/', u'_')}) {
            if (!candidate.isEmpty() && !names.contains(candidate)) {
                names << candidate;
            }
        }
    }
    std::vector<LockFacts> locks;
    QStringList seen;
    const qint64 self = ::getpid();
    for (const QString& folder : from.lockFolders) {
        // Canonical paths make a /var/lock that links to /run/lock read once; a missing folder
        // resolves to empty and is skipped.
        const QString real = QFileInfo(folder).canonicalFilePath();
        if (real.isEmpty() || seen.contains(real)) {
            continue;
        }
        seen << real;
        for (const QString& name : names) {
            const QString path = real + QStringLiteral("/LCK..") + name;
            if (!QFileInfo::exists(path)) {
                continue;
            }
            LockFacts lock;
            lock.path = path;
            lock.pid = leadingPid(fileText(path));
            // A lock counts as alive only when its process number still has a /proc entry; its
            // name is read only then.
            lock.alive =
                lock.pid > 0 && QFileInfo::exists(from.proc + u'/' + QString::number(lock.pid));
            lock.name = lock.alive ? processName(from.proc, lock.pid) : QString();
            lock.self = lock.pid == self;
            locks.push_back(lock);
        }
    }
    return locks;
}

} // namespace

SerialFacts gatherSerialFacts(const QString& device, const FactSources& from) {
    SerialFacts facts;
    facts.device = deviceFacts(device);
    facts.account = accountFacts();
    facts.locks = lockFacts(from, facts.device);
    // Orphans are first scanned without claims only to learn whether the process table is worth
    // reading.
    facts.connected = scanUsb(from, nullptr, true);
    facts.orphans = scanUsb(from, nullptr, false);
    // The process table is the dear part: read only for a device that is there, or for an
    // adapter without a serial device whose claimant may be named.
    if (facts.device.exists || !facts.orphans.empty()) {
        ProcessScan scan =
            scanProcesses(from.proc, facts.device.exists ? facts.device.resolved : QString());
        facts.holders = std::move(scan.holders);
        if (!facts.orphans.empty()) {
            // Rescanned with the holder map so each orphan names the processes holding its USB
            // node.
            facts.orphans = scanUsb(from, &scan.usbHolders, false);
        }
    }
    for (const UsbAdapterFacts& adapter : facts.connected) {
        // Matched on the resolved path; with several matches the last wins, with none `adapter`
        // keeps its defaults.
        if (adapter.device == facts.device.resolved) {
            facts.adapter = adapter;
        }
    }
    return facts;
}

std::vector<UsbAdapterFacts> usbSerialAdapters(const FactSources& from) {
    return scanUsb(from, nullptr, true);
}

#else

SerialFacts gatherSerialFacts(const QString& device, const FactSources& /*from*/) {
    // A COM port is no file: opening it is the only way to know, and its error says it all.
    SerialFacts facts;
    // `known` and `exists` stay false: nothing on the system was asked.
    facts.device.path = device;
    facts.device.resolved = device;
    return facts;
}

std::vector<UsbAdapterFacts> usbSerialAdapters(const FactSources& /*from*/) {
    // No adapters are listed on such systems.
    return {};
}

#endif

} // namespace platform
