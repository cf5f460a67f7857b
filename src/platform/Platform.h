#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// What the program asks of the operating system beyond what Qt offers. Everything else goes
// through Qt, so a build for another system changes this file's implementation (and the
// software meter, which needs pseudo-terminals) and nothing else.
namespace platform {

// Paths take drive letters and backslashes, and the stored defaults follow the Windows layout.
#ifdef Q_OS_WIN
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

// The logged-on user's name.
[[nodiscard]] QString userName();

// True when a serial device is plainly not there (a pulled USB adapter), so that opening it is
// not even tried.
[[nodiscard]] bool serialDeviceMissing(const QString& device);

// Writes to an open serial device at once, without waiting: the number of bytes the system
// took (possibly fewer than `size`, or none when its buffer is full), or -1 where this cannot
// be done (another system, or an error, which the caller's port then meets and reports). The
// handle is the port's own: a file descriptor on POSIX systems, a HANDLE on Windows.
[[nodiscard]] qint64 writeSerialNow(int handle, const char* data, qint64 size);
[[nodiscard]] qint64 writeSerialNow(void* handle, const char* data, qint64 size);
// Reads what an open serial device holds now, without waiting: the number of bytes read (none
// when nothing is there), or -1 where this cannot be done; the caller's port then reads as usual.
[[nodiscard]] qint64 readSerialNow(int handle, char* data, qint64 size);
[[nodiscard]] qint64 readSerialNow(void* handle, char* data, qint64 size);
// True when an open serial device is plainly still there: the system reports neither a hang-up
// nor an error on it. False where this cannot be told (another system), so that a caller takes
// any error of the device as meant.
[[nodiscard]] bool serialDeviceUp(int handle);
[[nodiscard]] bool serialDeviceUp(void* handle);

// True when windows can be shown. On X11 and Wayland a display must be named before the
// toolkit starts, or it aborts.
[[nodiscard]] bool displayAvailable();

// The folders that may hold the program's data files, in the order to look: beside the program
// (a build tree, a Windows install), then the data folder of the prefix the program is installed
// under, found from the program's own folder so that /usr, /usr/local and a package unpacked
// anywhere all work.
[[nodiscard]] QStringList dataFolders(const QString& programFolder);

// While it lives, the C library of the calling thread writes and reads numbers with "." as the
// decimal point, whatever the desktop's locale (which Qt makes the process locale at start-up):
// for libraries that write a file's numbers with printf, such as the workbook writer. Other
// threads are not affected.
class CNumbersOnThisThread {
public:
    CNumbersOnThisThread();
    ~CNumbersOnThisThread();
    CNumbersOnThisThread(const CNumbersOnThisThread&) = delete;
    CNumbersOnThisThread& operator=(const CNumbersOnThisThread&) = delete;

private:
    void* m_locale = nullptr;   // the thread's "C" numbers locale
    void* m_previous = nullptr; // the thread's locale before
    int m_previousMode = 0;     // Windows: the thread-locale mode before
    QByteArray m_previousNumeric;
};

} // namespace platform
