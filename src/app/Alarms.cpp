/*
 * Turns the reply to the alarm-word request into lines for a window. No answer gives "No
 * response". A zero status or a reply containing "None" gives "No alarms", and a non-numeric value
 * gives "Unknown alarm". Otherwise each set bit of the word adds its alarm text in main-window or
 * config-window wording, up to the window's line count.
 */
#include "app/Alarms.h"

#include "link/Protocol.h"
#include "tables/NumberFormat.h"

#include <QRegularExpression>

#include <array>

namespace app {

namespace {

// One bit's text in main-window wording and in config-window wording.
struct AlarmText {
    const char* main;
    const char* config;
};

// Bit 0 upwards; the last row stands for every bit from 15 up.
constexpr std::array<AlarmText, 16> kAlarmTexts{{
    {"System Initializing", "System Initializing"},
    {"Flow is over high limit", "Flow over high limit"},
    {"Flow is below low limit", "Flow below low limit"},
    {"Temperature is over high limit", "Temperature over high limit"},
    {"Temperature is below low limit", "Temperature below low limit"},
    {"Sensor is out of range", "Sensor out of range"},
    {"Gas mix is not 100%", "Gas mix is not 100%"},
    {"Check settings", "Check settings"},
    {"In simulation mode", "In simulation mode"},
    {"Frequency output is out of range", "Frequency output out of range"},
    {"4-20 mA flow rate is out of range", "4-20 mA flow rate out of range"},
    {"4-20 mA temperature is out of range", "4-20 mA temperature out of range"},
    {"Meter is Busy", "Meter Busy"},
    {"Sensor Bridge Shutdown", "Sensor Bridge Shutdown"},
    {"Corrupted Database Error", "Database Error"},
    {"Error Detected with Total", "Error with Total"},
}};

// Accepts an optional sign, digits with an optional point or a leading point, and an exponent
// marked e, E, d or D, with surrounding blanks. For example, " -1.5d3 " matches and "12abc" does
// not.
bool isNumber(const QString& text) {
    static const QRegularExpression kNumber(
        QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eEdD][+-]?\d+)?\s*$)"));
    return kNumber.match(text).hasMatch();
}

} // namespace

AlarmUpdate decodeAlarms(bool answered, const QString& reply, AlarmWording wording, int lineCount) {
    AlarmUpdate update;
    if (!answered) {
        update.lines.push_back({QStringLiteral("No response"), AlarmLine::Colour::Keep});
        return update;
    }
    // Any answered reply clears every line first; only the no-answer case keeps the old lines.
    update.clearAll = true;
    if (reply == meterlink::readEcho(meterlink::Parameter::Status) + QLatin1String(" 0") ||
        reply.contains(QLatin1String("None"))) {
        update.lines.push_back({QStringLiteral("No alarms"), AlarmLine::Colour::Black});
        return update;
    }
    const QString value = meterlink::valueAtSixth(reply);
    if (!isNumber(value)) {
        update.lines.push_back({QStringLiteral("Unknown alarm"), AlarmLine::Colour::Keep});
        return update;
    }
    // Rounds half to even, so a value of "2.5" gives the word 2.
    const long long word = tables::RoundHalfEven(tables::LeadingNumber(value));
    for (size_t bit = 0; bit < kAlarmTexts.size(); ++bit) {
        // Bits 0 to 14 are tested one by one; row 15 is set by any bit from 15 up. Word 0x10002
        // thus shows "Flow is over high limit" and "Error Detected with Total".
        const bool set = bit < 15 ? (word & (1LL << bit)) != 0 : (word & ~0x7FFFLL) != 0;
        // Once lineCount lines are filled, every higher bit is skipped. With 4 lines and six set
        // bits, only the four lowest bits appear.
        if (!set || update.lines.size() >= lineCount) {
            continue;
        }
        const auto& texts = kAlarmTexts.at(bit);
        update.lines.push_back(
            {QString::fromLatin1(wording == AlarmWording::MainWindow ? texts.main : texts.config),
             AlarmLine::Colour::Red});
    }
    return update;
}

} // namespace app
