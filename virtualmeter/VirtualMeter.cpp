/*
 * Simulates the meter behind a pseudo-terminal, which the program under test opens through a
 * symbolic link in a private temporary directory. A background thread started by openDevice polls
 * the master side and splits the incoming bytes into requests at each carriage return, taking two
 * more characters in checksum mode. It answers R reads and S writes from a value map seeded by
 * defaultValues, with MeterBehaviour giving the special replies, SettingRules deciding which
 * writes are kept, and live values advancing on each read. Test-side setters share one mutex with
 * the thread; they can freeze values, inject reply faults, delay or drop answers, and pace replies
 * at line speed.
 */
#include "VirtualMeter.h"

#include "Defaults.h"

#include "link/Protocol.h"
#include "tables/NumberFormat.h"

#include <QDir>
#include <QFile>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

namespace virtualmeter {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using meterlink::Parameter;

namespace {

// One character on a 115200-baud line with 8N1 framing: ten bits.
constexpr auto kByteTime = std::chrono::nanoseconds(1000000000LL * 10 / 115200);

// Sleeps until 250 us before the deadline, then yields in a loop until the deadline passes, so the
// wake-up lands close to the deadline without spinning for the whole wait. A deadline already past
// returns at once.
void sleepUntil(Clock::time_point when) {
    // A plain sleep: spinning for finer timing would take the core the program under test
    // needs, on a small machine.
    const auto now = Clock::now();
    if (when <= now) {
        return;
    }
    constexpr auto kWakeEarly = 250us;
    if (when - now > kWakeEarly) {
        std::this_thread::sleep_for(when - now - kWakeEarly);
    }
    while (Clock::now() < when) {
        sched_yield();
    }
}

// Loops until every byte is written. EINTR retries at once. EAGAIN on the non-blocking master
// waits up to 10 ms for room. Any other error returns false, and part of the data may already have
// been written.
bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN) {
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, 10);
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void markParameter(std::set<int>& marked, int parameter, bool on) {
    if (on) {
        marked.insert(parameter);
    } else {
        marked.erase(parameter);
    }
}

// Parses the number between the letter-and-space prefix and the next space: "S 22 3" gives 22, and
// "R 7" gives 7. The first two bytes are taken to be a letter and a space.
int requestNumber(const QByteArray& line) {
    const auto second = line.indexOf(' ', 2);
    const auto end = second >= 0 ? second : line.size();
    return static_cast<int>(tables::LeadingInteger(QString::fromLatin1(line.mid(2, end - 2))));
}

} // namespace

VirtualMeter::VirtualMeter(MeterOptions options)
    : m_options(std::move(options)), m_values(defaultValues()),
      m_behaviour(m_options.factoryPassword, m_options.level1Password) {
    // The first advance of the live values measures time from construction.
    m_lastTick = Clock::now();
}

VirtualMeter::~VirtualMeter() {
    closeDevice();
}

// mkdtemp fills in the XXXXXX in place, so afterwards tmpl holds the created directory; replugAs
// can later change the link name inside it.
bool VirtualMeter::start() {
    QByteArray tmpl = QDir::tempPath().toLocal8Bit() + "/kr420-meter-XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) {
        return false;
    }
    m_dir = QString::fromLocal8Bit(tmpl);
    m_link = m_dir + QStringLiteral("/ttyKR420");
    return openDevice();
}

QString VirtualMeter::devicePath() const {
    return m_link;
}

// Opens a pty pair and keeps the slave fd in m_slave until closeDevice. The master is made
// non-blocking, so writeAll waits with poll instead of blocking.
bool VirtualMeter::openDevice() {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        if (master >= 0) {
            ::close(master);
        }
        return false;
    }
    const char* slaveName = ::ptsname(master);
    const int slave = slaveName ? ::open(slaveName, O_RDWR | O_NOCTTY) : -1;
    if (slave < 0) {
        ::close(master);
        return false;
    }
    // Raw line, so nothing is echoed or translated before the program sets its own modes.
    termios tio{};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    // Any link left under the same name is removed first, because QFile::link fails when the
    // target path already exists.
    QFile::remove(m_link);
    if (!QFile::link(QString::fromLocal8Bit(slaveName), m_link)) {
        ::close(slave);
        ::close(master);
        return false;
    }
    if (::pipe(m_wake) != 0) {
        ::close(slave);
        ::close(master);
        return false;
    }
    m_master = master;
    m_slave = slave;
    // The thread gets copies of the fds rather than reading the members, which closeDevice resets;
    // a write to m_wake[1] ends it.
    m_thread = std::thread([this, master, wake = m_wake[0]] { run(master, wake); });
    return true;
}

// Wakes and joins the thread before closing any fd, so the thread never polls a closed descriptor.
// Setting each fd to -1 means a repeated call closes nothing twice.
void VirtualMeter::closeDevice() {
    if (m_thread.joinable()) {
        const char stop = 'x';
        (void)::write(m_wake[1], &stop, 1);
        m_thread.join();
    }
    for (int* fd : {&m_wake[0], &m_wake[1], &m_master, &m_slave}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
    if (!m_link.isEmpty()) {
        QFile::remove(m_link);
    }
}

void VirtualMeter::unplug() {
    closeDevice();
}

// Returns true without reopening while the line is up; otherwise it opens a new pty at the same
// link path.
bool VirtualMeter::replug() {
    return m_thread.joinable() || openDevice();
}

// Refused while the line is up, because the link path can only change between opens.
bool VirtualMeter::replugAs(const QString& name) {
    if (m_thread.joinable()) {
        return false;
    }
    m_link = m_dir + u'/' + name;
    return openDevice();
}

// Freezing the parameter stops advanceLiveValues from overwriting the value set here.
void VirtualMeter::setValue(int parameter, const QString& value) {
    std::lock_guard lock(m_mutex);
    m_values[parameter] = value;
    m_frozen.insert(parameter);
}

void VirtualMeter::refuseOutside(int parameter, SettingRange range) {
    std::lock_guard lock(m_mutex);
    m_rules.setRange(parameter, range);
}

// A parameter that was never stored gives an empty string here, whereas a read over the line
// answers "0".
QString VirtualMeter::value(int parameter) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_values.find(parameter);
    return it == m_values.end() ? QString() : it->second;
}

// A parameter of -1 applies the fault to replies for every parameter.
void VirtualMeter::injectFault(Fault fault, int count) {
    injectFaultFor(-1, fault, count);
}

// A positive count limits the fault to that many replies, a negative count keeps it until it is
// cleared, and 0 disables it.
void VirtualMeter::injectFaultFor(int parameter, Fault fault, int count) {
    std::lock_guard lock(m_mutex);
    m_fault = fault;
    m_faultCount = count;
    m_faultParameter = parameter;
}

void VirtualMeter::clearFaults() {
    injectFault(Fault::None, 0);
}

void VirtualMeter::setNaN(int parameter, bool on) {
    std::lock_guard lock(m_mutex);
    markParameter(m_nan, parameter, on);
}

void VirtualMeter::setPaced(bool paced) {
    std::lock_guard lock(m_mutex);
    m_paced = paced;
}

void VirtualMeter::setChecksumMode(bool on) {
    std::lock_guard lock(m_mutex);
    m_checksum = on;
}

// Switching recording either way also drops the earlier timings.
void VirtualMeter::recordTimings(bool on) {
    std::lock_guard lock(m_mutex);
    m_recordTimings = on;
    m_timings.clear();
}

std::vector<VirtualMeter::ReplyTiming> VirtualMeter::timings() const {
    std::lock_guard lock(m_mutex);
    return m_timings;
}

QStringList VirtualMeter::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

QByteArray VirtualMeter::receivedBytes() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

void VirtualMeter::clearLog() {
    std::lock_guard lock(m_mutex);
    m_requests.clear();
    m_received.clear();
}

// A timer slack of 1 ns makes sleeps on this thread wake close to their deadlines.
void VirtualMeter::run(int masterFd, int wakeFd) {
    ::prctl(PR_SET_TIMERSLACK, 1UL);
    QByteArray pending;
    Clock::time_point firstByte{};
    for (;;) {
        std::array<pollfd, 2> fds{{{masterFd, POLLIN, 0}, {wakeFd, POLLIN, 0}}};
        // Blocks until bytes arrive or the wake pipe is written; any poll error other than EINTR
        // ends the thread.
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (fds[1].revents != 0) {
            return;
        }
        // Events without POLLIN are waited out with a 1 ms sleep instead of a tight loop.
        if ((fds[0].revents & POLLIN) == 0) {
            std::this_thread::sleep_for(1ms);
            continue;
        }
        std::array<char, 512> buf{};
        const ssize_t n = ::read(masterFd, buf.data(), buf.size());
        if (n <= 0) {
            continue;
        }
        // firstByte marks when the oldest unprocessed request began to arrive, and it is the base
        // of that request's line-time arithmetic.
        if (pending.isEmpty()) {
            firstByte = Clock::now();
        }
        pending.append(buf.data(), n);
        if (m_options.keepLog) {
            std::lock_guard lock(m_mutex);
            m_received.append(buf.data(), n);
            if (m_received.size() > kLogBytes) { // the older half goes, now and then
                m_received.remove(0, m_received.size() - kLogBytes / 2);
            }
        }
        // Takes as many complete requests as pending holds. The mode flags are read again for each
        // one, so a change made by the test applies from the next request.
        for (;;) {
            bool checksum = false;
            bool paced = false;
            {
                std::lock_guard lock(m_mutex);
                checksum = m_checksum;
                paced = m_paced;
            }
            const auto cr = pending.indexOf('\r');
            // In checksum mode a request is complete only with two characters after the carriage
            // return: "R 0\rAB" has its cr at 3, so pending needs at least 6 bytes.
            if (cr < 0 || (checksum && pending.size() < cr + 3)) {
                break;
            }
            const qsizetype length = checksum ? cr + 3 : cr + 1;
            const QByteArray request = pending.left(length);
            pending.remove(0, length);
            // On a real line the request has only fully arrived after its last character.
            const Clock::time_point seen = firstByte;
            // arrived is firstByte plus one character time per byte, so 6 bytes add about 521 us.
            // It also becomes the next request's start, as if back-to-back requests followed each
            // other on the line.
            const Clock::time_point arrived =
                firstByte + std::chrono::duration_cast<Clock::duration>(kByteTime * request.size());
            firstByte = arrived;
            if (checksum && !meterlink::VerifyChecksum(request)) {
                continue; // a garbled request gets no answer
            }
            QByteArray line = request.left(cr);
            // An empty reply means nothing is sent.
            QByteArray reply = answer(line);
            if (!reply.isEmpty()) {
                // A default time point as lineFree selects the unpaced path in sendReply.
                sendReply(masterFd, reply, seen, paced ? arrived : Clock::time_point{});
            }
        }
    }
}

void VirtualMeter::sendReply(int masterFd, QByteArray reply, Clock::time_point seen,
                             Clock::time_point lineFree) {
    // Takes one use of the injected fault under the lock. The fault parameter is matched against
    // the number echoed in the reply, which is the number of the request.
    Fault fault = Fault::None;
    bool checksum = true;
    {
        std::lock_guard lock(m_mutex);
        checksum = m_checksum;
        if (m_faultCount != 0 && m_fault != Fault::None &&
            (m_faultParameter < 0 || m_faultParameter == requestNumber(reply))) {
            fault = m_fault;
            if (m_faultCount > 0 && --m_faultCount == 0) {
                m_fault = Fault::None;
            }
        }
    }
    if (fault == Fault::NoReply) {
        return;
    }
    // Echoes the next parameter number, so "R 22 5" becomes "R 23 5".
    if (fault == Fault::WrongEcho) {
        const auto second = reply.indexOf(' ', 2);
        const int number = requestNumber(reply);
        reply = reply.left(2) + QByteArray::number(number + 1) + reply.mid(second);
    }
    // Keeps the echo up to its trailing space and pads it with '7' until the line is one character
    // longer than kMaxLineLength, not counting the carriage return.
    if (fault == Fault::OverLong) {
        const auto second = reply.indexOf(' ', 2);
        reply = reply.left(second + 1);
        reply += QByteArray(meterlink::kMaxLineLength + 1 - reply.size(), '7');
    }
    reply += '\r';
    if (checksum) {
        QByteArray sum = meterlink::ComputeChecksum(reply);
        if (fault == Fault::BadChecksum) {
            // The second checksum character changes: '0' becomes '1' and anything else becomes
            // '0', so it always differs.
            sum[1] = sum[1] == '0' ? '1' : '0';
        } else if (fault == Fault::LowerChecksum) {
            sum = sum.toLower();
            if (sum == sum.toUpper()) { // only digits: force a letter so the case shows
                sum[1] = 'a';
            }
        }
        reply += sum;
    }
    // The noise bytes go in front after the checksum has been computed over the reply alone.
    if (fault == Fault::Noise) {
        reply.prepend("\x7f#~\x01");
    }

    if (lineFree != Clock::time_point{}) {
        // At line speed, handed over the way a UART's receive FIFO does: a chunk of characters
        // at the moment its last character has come off the line.
        constexpr qsizetype kFifoTrigger = 8;
        // Each chunk is written at lineFree plus the line time of every character up to the
        // chunk's end; a 13-byte reply goes out as 8 bytes at 8 character times, then 5 bytes at
        // 13.
        for (qsizetype sent = 0; sent < reply.size();) {
            const qsizetype chunk = std::min(kFifoTrigger, reply.size() - sent);
            sleepUntil(lineFree + std::chrono::duration_cast<Clock::duration>(
                                      kByteTime * static_cast<int>(sent + chunk)));
            if (!writeAll(masterFd, reply.constData() + sent, static_cast<size_t>(chunk))) {
                // A write error stops the reply, and no timing is recorded.
                return;
            }
            sent += chunk;
        }
        // Each timing holds when the request began, when the reply's last character would leave
        // the line, and when it was actually handed over.
        std::lock_guard lock(m_mutex);
        if (m_recordTimings) {
            m_timings.push_back({seen,
                                 lineFree + std::chrono::duration_cast<Clock::duration>(
                                                kByteTime * static_cast<int>(reply.size())),
                                 Clock::now()});
        }
        return;
    }
    // Pieces only applies to unpaced replies, because a paced reply has already returned above. A
    // 10-byte reply goes out as 5, 4 and 1 bytes, 5 ms apart.
    if (fault == Fault::Pieces) {
        const qsizetype cut1 = reply.size() / 2;
        const qsizetype cut2 = reply.size() - 1; // the last checksum character comes alone
        writeAll(masterFd, reply.constData(), static_cast<size_t>(cut1));
        std::this_thread::sleep_for(5ms);
        writeAll(masterFd, reply.constData() + cut1, static_cast<size_t>(cut2 - cut1));
        std::this_thread::sleep_for(5ms);
        writeAll(masterFd, reply.constData() + cut2, 1);
        return;
    }
    writeAll(masterFd, reply.constData(), static_cast<size_t>(reply.size()));
}

// Logs every line, even a malformed one, before checking that it has at least three bytes and
// begins with a single letter and a space.
QByteArray VirtualMeter::answer(const QByteArray& line) {
    if (m_options.keepLog) {
        std::lock_guard lock(m_mutex);
        m_requests << QString::fromLatin1(line);
        if (m_requests.size() > kLogRequests) {
            m_requests.remove(0, m_requests.size() - kLogRequests / 2);
        }
    }
    if (line.size() < 3 || line.indexOf(' ') != 1) {
        return {};
    }
    const char letter = line.at(0);
    const int parameter = requestNumber(line);
    {
        std::lock_guard lock(m_mutex);
        // Parameters marked unanswered get no reply to any request; write-unanswered ones get none
        // only for S.
        if (m_unanswered.count(parameter) != 0 ||
            (letter == 'S' && m_writeUnanswered.count(parameter) != 0)) {
            return {};
        }
    }
    if (letter == 'S') {
        std::chrono::milliseconds delay{0};
        {
            std::lock_guard lock(m_mutex);
            if (const auto it = m_writeDelay.find(parameter); it != m_writeDelay.end()) {
                delay = it->second;
            }
        }
        // The delay sleeps on the meter thread outside the lock, so every request queued behind
        // this write waits as well.
        std::this_thread::sleep_for(delay);
    }
    // The echo is rebuilt from the parsed number rather than copied from the request's text.
    const QByteArray echo = QByteArray(1, letter) + ' ' + QByteArray::number(parameter) + ' ';
    if (letter == 'R') {
        return echo + readValue(parameter).toLatin1();
    }
    if (letter == 'S') {
        const auto second = line.indexOf(' ', 2);
        // A write without a value gets no reply.
        if (second < 0) {
            return {};
        }
        // The value is everything after the second space, trimmed.
        const QString value = QString::fromLatin1(line.mid(second + 1)).trimmed();
        return echo + writeValue(parameter, value).toLatin1();
    }
    return {};
}

// Each call moves the clock-driven values forward by the time since the previous call, so they
// change only as reads come in.
void VirtualMeter::advanceLiveValues() {
    // Called with m_mutex held.
    const auto now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - m_lastTick).count();
    m_lastTick = now;
    // A linear congruential step on m_noise. The bits from 16 up give a jitter in [-0.5, 0.499]:
    // (m_noise >> 16) % 1000 = 250 gives -0.25.
    m_noise = m_noise * 1103515245U + 12345U;
    const double jitter = (static_cast<double>((m_noise >> 16) % 1000) / 1000.0) - 0.5;
    double flow = 125.0 + jitter;
    double temp = 70.0 + jitter / 10.0;
    const auto valueOf = [this](Parameter parameter) -> QString& {
        return m_values[meterlink::number(parameter)];
    };
    if (m_behaviour.simulating()) {
        // The enable bits of the status word say which values are simulated.
        const long long bits = tables::LeadingInteger(valueOf(Parameter::SimulationStatus));
        // Bit 2 selects the simulated flow and bit 4 the simulated temperature; without them the
        // jittered defaults stay.
        if ((bits & 2) != 0) {
            flow = tables::LeadingNumber(valueOf(Parameter::SimulatedFlow));
        }
        if ((bits & 4) != 0) {
            temp = tables::LeadingNumber(valueOf(Parameter::SimulatedTemperature));
        }
    }
    const auto live = [this, &valueOf](Parameter parameter, double value, int decimals) {
        // Frozen parameters keep the value a test set.
        if (m_frozen.count(meterlink::number(parameter)) == 0) {
            valueOf(parameter) = QString::number(value, 'f', decimals);
        }
    };
    live(Parameter::Flow, flow, 4);
    live(Parameter::Temperature, temp, 3);
    // The total is kept per minute of flow; the elapsed time counts hours.
    live(Parameter::Total, tables::LeadingNumber(valueOf(Parameter::Total)) + flow * seconds / 60.0,
         4);
    // The total grows by flow times seconds / 60, so a flow of 125 over 1.2 s adds 2.5. The
    // elapsed time grows by seconds / 3600, so 1.2 s adds about 0.00033 h.
    live(Parameter::ElapsedTime,
         tables::LeadingNumber(valueOf(Parameter::ElapsedTime)) + seconds / 3600.0, 5);
    // The Z-Test countdown advances under the same lock and may change values in the map.
    m_behaviour.zTest().advance(now, m_values);
}

// A NaN mark wins over a behaviour handler, which wins over the stored value; a parameter never
// stored reads "0".
QString VirtualMeter::readValue(int parameter) {
    std::lock_guard lock(m_mutex);
    advanceLiveValues();
    if (m_nan.count(parameter) != 0) {
        return QStringLiteral("NaN");
    }
    if (std::optional<QString> special = m_behaviour.read(parameter, {m_values, m_frozen})) {
        return *special;
    }
    const auto it = m_values.find(parameter);
    return it == m_values.end() ? QStringLiteral("0") : it->second;
}

// A handled write replies with the handler's value. Otherwise an accepted value is stored, and a
// refused one leaves the old value in place, which is what the reply carries; operator[] inserts
// an empty value when a refused parameter was never stored.
QString VirtualMeter::writeValue(int parameter, const QString& value) {
    std::lock_guard lock(m_mutex);
    if (std::optional<QString> special =
            m_behaviour.write(parameter, value, {m_values, m_frozen}, m_rules)) {
        return *special;
    }
    if (m_rules.accepts(parameter, value)) {
        m_values[parameter] = value;
        // The date and time of a run, written at its end, are kept as the last Z-Test's.
        if (parameter >= number(Parameter::ZTestYear) &&
            parameter <= number(Parameter::ZTestSecond)) {
            m_values[number(Parameter::LastZTestStamp) + parameter - number(Parameter::ZTestYear)] =
                value;
        }
    }
    return m_values[parameter];
}

void VirtualMeter::setZTest(int seconds, const QString& result) {
    std::lock_guard lock(m_mutex);
    m_behaviour.zTest().configure(seconds, result);
}

void VirtualMeter::setZTestCommandIgnored(int code, bool ignored) {
    std::lock_guard lock(m_mutex);
    m_behaviour.zTest().setIgnored(static_cast<meterlink::MeterCommand>(code), ignored);
}

void VirtualMeter::setWriteUnanswered(int parameter, bool on) {
    std::lock_guard lock(m_mutex);
    markParameter(m_writeUnanswered, parameter, on);
}

void VirtualMeter::setWriteDelay(int parameter, std::chrono::milliseconds delay) {
    std::lock_guard lock(m_mutex);
    m_writeDelay[parameter] = delay;
}

// Unlike setWriteUnanswered, this also silences reads.
void VirtualMeter::setUnanswered(int parameter, bool on) {
    std::lock_guard lock(m_mutex);
    markParameter(m_unanswered, parameter, on);
}

} // namespace virtualmeter
