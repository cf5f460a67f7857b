#pragma once

#include "link/LinkBatch.h"
#include "link/UserDialogs.h"
#include "tables/Catalogue.h"
#include "tables/Units.h"

#include <QString>

#include <atomic>
#include <mutex>
#include <optional>

namespace meterlink {

class SerialLink;

// Why a read gave no value.
enum class NotRead {
    NoAnswer,   // no valid reply, or a reply without a value
    NaN,        // the meter answered "NaN"
    NotANumber, // the value does not begin with a number
};

// The sentence a window shows for an unread value: "Not read: the meter did not answer".
[[nodiscard]] QString notReadText(NotRead why);

// A number the meter gave, or why there is none. 0 is only ever a value the meter said.
struct MeterValue {
    double value = 0;               // meaningful only when read
    std::optional<NotRead> notRead; // set when the meter gave no number

    [[nodiscard]] bool read() const { return !notRead.has_value(); }
    [[nodiscard]] std::optional<double> number() const {
        return read() ? std::optional<double>(value) : std::nullopt;
    }
    // notReadText of the reason; empty for a value.
    [[nodiscard]] QString why() const { return notRead ? notReadText(*notRead) : QString(); }
};

// What a read's reply holds: `answered` is whether the exchange succeeded, `reply` the line.
[[nodiscard]] MeterValue replyValue(bool answered, const QString& reply);
// The same for a value text alone (a reply's value field, or an empty text for no reply).
[[nodiscard]] MeterValue valueOfText(const QString& valueText);

// A reading as text for display, together with the number it was made from.
struct DisplayText {
    QString text;
    double value = 0;      // 0 for failures and non-numbers
    bool answered = false; // the meter gave a value (not "no_resp/" or "????")
    // Set when the meter gave no number (no answer, "NaN" or a text): the text above is then
    // the failure text and must not pass for a reading.
    std::optional<NotRead> notRead;

    [[nodiscard]] bool read() const { return !notRead.has_value(); }
    [[nodiscard]] QString why() const { return notRead ? notReadText(*notRead) : QString(); }
};

// Parameter reads shared by every window: numbers with the no-answer value, display texts
// with masks and units, and the current engineering units. Safe to use from several
// conversation threads at once.
class ParameterAccess {
public:
    ParameterAccess(SerialLink& link, UserDialogs dialogs);

    // The parameter's value, or tables::kNoAnswer when the meter gave no usable answer.
    [[nodiscard]] double ReadNumber(int parameter);
    // The same read, but a reply whose value is not a number ("NaN", an empty field) is no
    // value at all rather than 0: for records that must only say what the meter said.
    [[nodiscard]] std::optional<double> readNumberIfAny(int parameter);
    // The same read with the reason when there is no number: for windows and records that show
    // an unread value as not read.
    [[nodiscard]] MeterValue readValue(int parameter);
    [[nodiscard]] MeterValue readValue(int parameter, Exchanges& via);
    // The value formatted by a display row, with its unit; "no_resp/" or "????" on failure.
    [[nodiscard]] QString ReadText(int parameter, int displayRow);
    [[nodiscard]] DisplayText readDisplayText(int parameter, int displayRow);
    [[nodiscard]] DisplayText readDisplayText(int parameter, int displayRow, Exchanges& via);
    // A main-window reading: the value with a mask chosen by its size, without unit.
    [[nodiscard]] QString ReadDisplayValue(int parameter, int displayRow);
    // The same, with whether the meter answered.
    [[nodiscard]] DisplayText displayValue(int parameter, int displayRow);
    [[nodiscard]] DisplayText displayValue(int parameter, int displayRow, Exchanges& via);

    // Reads the flow, temperature and pressure unit codes and updates the current units.
    void RefreshUnitNames();
    // The unit reads of RefreshUnitNames (without its pause) as items of a batch, the first at
    // index `first`: the temperature and pressure units are asked only when the flow unit was
    // answered. readUnitNames takes their replies in that order.
    [[nodiscard]] static BatchItems unitReadItems(std::size_t first = 0);
    void readUnitNames(Exchanges& via);
    [[nodiscard]] tables::CurrentUnits units() const;

    [[nodiscard]] bool NanDetectOff() const { return m_nanDetectOff; }

    [[nodiscard]] const tables::ParameterCatalogue& catalogue() const { return m_catalogue; }
    [[nodiscard]] const tables::DisplayRows& displayRows() const { return m_displayRows; }
    [[nodiscard]] SerialLink& serialLink() { return m_link; }

private:
    void checkNaN(const QString& reply, int parameter);
    // The reply's value field after the NaN check; nothing when the meter gave no usable reply.
    [[nodiscard]] std::optional<QString> valueField(int parameter);
    // The reply to "R n" after the NaN check; false when the exchange failed.
    [[nodiscard]] bool readReply(Exchanges& via, int parameter, QString& reply);

    SerialLink& m_link;
    UserDialogs m_dialogs;
    tables::ParameterCatalogue m_catalogue;
    tables::DisplayRows m_displayRows;
    std::atomic<bool> m_nanDetectOff{false};
    std::mutex m_nanQuestion;
    std::atomic<bool> m_unitErrorShown{false}; // in this outage; cleared by an answer
    mutable std::mutex m_unitsMutex;
    tables::CurrentUnits m_units;
};

// The text after the second space of a reply: its value field (may be empty).
[[nodiscard]] QString valueField(const QString& reply);

} // namespace meterlink
