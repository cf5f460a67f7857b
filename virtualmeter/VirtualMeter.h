#pragma once

#include "MeterBehaviour.h"
#include "SettingRules.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace virtualmeter {

// Ways the software meter can misbehave, for tests of the link.
enum class Fault {
    None,
    NoReply,       // the request is ignored
    BadChecksum,   // the checksum of the reply is wrong
    LowerChecksum, // the checksum is written in lower-case hex
    WrongEcho,     // the reply names the next parameter number
    OverLong,      // a reply line of 31 characters
    Pieces,        // the reply arrives in three pieces, a few ms apart
    Noise,         // noise bytes come before the reply
};

struct MeterOptions {
    QString factoryPassword;
    QString level1Password;
    // Keep the requests and bytes received for requests() and receivedBytes(). A meter left
    // running for days (the program's demo) keeps none; otherwise the log holds the latest
    // kLogRequests requests and kLogBytes bytes.
    bool keepLog = true;
};

// A software KR420 behind a pseudo-terminal. It answers the meter protocol the way the
// instrument does and can be told to misbehave. Its device path stays the same across an
// unplug and replug, like a USB adapter that comes back on the same name.
class VirtualMeter {
public:
    explicit VirtualMeter(MeterOptions options = {});
    ~VirtualMeter();
    VirtualMeter(const VirtualMeter&) = delete;
    VirtualMeter& operator=(const VirtualMeter&) = delete;

    // Creates the device and starts answering.
    [[nodiscard]] bool start();
    [[nodiscard]] QString devicePath() const;

    // The device disappears (as if its cable were pulled) and comes back on the same path.
    void unplug();
    [[nodiscard]] bool replug();
    // Comes back under another name in the same folder, as a USB adapter does when its old
    // name is still held; devicePath() gives the new path.
    [[nodiscard]] bool replugAs(const QString& name);

    // Sets a parameter; a live value that is set stops moving, so a test reads back what it set.
    void setValue(int parameter, const QString& value);
    [[nodiscard]] QString value(int parameter) const;
    // Writes to `parameter` outside `range` are refused: the meter keeps its value.
    void refuseOutside(int parameter, SettingRange range);
    // The next `count` replies misbehave (count < 0: until cleared).
    void injectFault(Fault fault, int count = 1);
    // The same for the replies to requests that name `parameter` only.
    void injectFaultFor(int parameter, Fault fault, int count = 1);
    void clearFaults();
    // The next Z-Test counts down from `seconds` and ends with `result` on parameter 266.
    void setZTest(int seconds, const QString& result);
    // The meter takes "S 57 173" (start) or "S 57 174" (stop) but does not act on it.
    void setZTestCommandIgnored(int code, bool ignored);
    // Requests that name this parameter get no reply at all.
    void setUnanswered(int parameter, bool on);
    // Writes to this parameter are lost on the way: not applied and not answered. Its reads are
    // answered as usual.
    void setWriteUnanswered(int parameter, bool on);
    // Writes to this parameter are answered only after `delay`, as a meter busy storing them.
    void setWriteDelay(int parameter, std::chrono::milliseconds delay);
    // Reads of this parameter answer "NaN".
    void setNaN(int parameter, bool on);
    // Timing of a 115200-baud line: requests take their time to arrive, replies go out byte
    // by byte at line speed.
    void setPaced(bool paced);
    // With checksums off, requests end at their CR and replies carry no checksum.
    void setChecksumMode(bool on);

    // When the meter saw a request's first character, when its paced reply was due to be
    // complete and when the last of it was written; kept for benchmarks while enabled.
    struct ReplyTiming {
        std::chrono::steady_clock::time_point seen;
        std::chrono::steady_clock::time_point due;
        std::chrono::steady_clock::time_point written;
    };
    void recordTimings(bool on);
    [[nodiscard]] std::vector<ReplyTiming> timings() const;

    static constexpr qsizetype kLogRequests = 20000;
    static constexpr qsizetype kLogBytes = 1 << 20;

    // Request lines received so far (without CR and checksum), and the raw bytes.
    [[nodiscard]] QStringList requests() const;
    [[nodiscard]] QByteArray receivedBytes() const;
    void clearLog();

private:
    void run(int masterFd, int wakeFd);
    QByteArray answer(const QByteArray& line);
    QString readValue(int parameter);
    // Stores a written value; returns the value the reply echoes (the kept one when refused).
    QString writeValue(int parameter, const QString& value);
    void sendReply(int masterFd, QByteArray reply, std::chrono::steady_clock::time_point seen,
                   std::chrono::steady_clock::time_point lineFree);
    void advanceLiveValues();
    bool openDevice();
    void closeDevice();

    MeterOptions m_options;
    mutable std::mutex m_mutex;
    std::map<int, QString> m_values;
    std::set<int> m_nan;
    std::set<int> m_unanswered;
    std::set<int> m_writeUnanswered;
    std::map<int, std::chrono::milliseconds> m_writeDelay;
    std::set<int> m_frozen;
    SettingRules m_rules;
    MeterBehaviour m_behaviour;
    Fault m_fault = Fault::None;
    int m_faultCount = 0;
    int m_faultParameter = -1; // -1: any
    bool m_paced = false;
    bool m_checksum = true;
    QStringList m_requests;
    bool m_recordTimings = false;
    std::vector<ReplyTiming> m_timings;
    QByteArray m_received;
    std::chrono::steady_clock::time_point m_lastTick;
    unsigned m_noise = 12345;

    QString m_dir;
    QString m_link;
    int m_master = -1;
    int m_slave = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
};

} // namespace virtualmeter
