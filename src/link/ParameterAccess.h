#pragma once

#include "link/UserDialogs.h"
#include "tables/Catalogue.h"
#include "tables/Units.h"

#include <QString>

#include <atomic>
#include <mutex>
#include <optional>

namespace meterlink {

class SerialLink;

// A reading as text for display, together with the number it was made from.
struct DisplayText {
    QString text;
    double value = 0;      // 0 for failures and non-numbers
    bool answered = false; // the meter gave a value (not "no_resp/" or "????")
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
    // The value formatted by a display row, with its unit; "no_resp/" or "????" on failure.
    [[nodiscard]] QString ReadText(int parameter, int displayRow);
    [[nodiscard]] DisplayText readDisplayText(int parameter, int displayRow);
    // A main-window reading: the value with a mask chosen by its size, without unit.
    [[nodiscard]] QString ReadDisplayValue(int parameter, int displayRow);
    // The same, with whether the meter answered.
    [[nodiscard]] DisplayText displayValue(int parameter, int displayRow);

    // Reads the flow, temperature and pressure unit codes and updates the current units.
    void RefreshUnitNames();
    [[nodiscard]] tables::CurrentUnits units() const;

    [[nodiscard]] bool NanDetectOff() const { return m_nanDetectOff; }

    [[nodiscard]] const tables::ParameterCatalogue& catalogue() const { return m_catalogue; }
    [[nodiscard]] const tables::DisplayRows& displayRows() const { return m_displayRows; }
    [[nodiscard]] SerialLink& serialLink() { return m_link; }

private:
    void checkNaN(const QString& reply, int parameter);
    // The reply's value field after the NaN check; nothing when the meter gave no usable reply.
    [[nodiscard]] std::optional<QString> valueField(int parameter);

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
