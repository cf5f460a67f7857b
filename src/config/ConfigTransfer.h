#pragma once

#include "config/MeterConfig.h"

#include <atomic>
#include <optional>

namespace meterlink {
class ParameterAccess;
}

namespace config {

// Reads the meter's whole configuration for a file or a comparison. On a read the meter does
// not answer, `error` says which. For conversation threads.
[[nodiscard]] std::optional<MeterConfig> readMeterConfig(meterlink::ParameterAccess& params,
                                                         QString& error);

// Why `file` cannot be restored to `meter` (another model), or empty when it can.
[[nodiscard]] QString modelRefusal(const MeterConfig& file, const MeterConfig& meter);

// The settings of `file` that the meter holds otherwise, in the order they are written, under
// this meter's parameter numbers (a mix saved under the other firmware generation's numbers
// goes to this meter's).
[[nodiscard]] std::vector<SettingValue> restorePlan(const MeterConfig& file,
                                                    const MeterConfig& meter);

// The settings whose meaning follows `parameter`'s value: they are read again after it is
// written, and are not written while it does not hold the file's value. `dataSelect` is the
// 4-20 mA output's data (0 flow, 1 temperature), which gives the unit of its range.
[[nodiscard]] std::vector<int> governorsOf(int parameter, long long dataSelect);

// A restore's link to the window that runs it: the window asks it to stop, the restore says
// how far it has come. Shared between threads.
class RestoreControl {
public:
    void requestStop() { m_stop = true; }
    [[nodiscard]] bool stopRequested() const { return m_stop; }
    void setProgress(int done, int total) {
        m_done = done;
        m_total = total;
    }
    [[nodiscard]] int done() const { return m_done; }
    [[nodiscard]] int total() const { return m_total; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_done{0};
    std::atomic<int> m_total{0};
};

enum class RestoreOutcome {
    Restored,     // written; the meter now holds the file's value
    Refused,      // written; the meter holds another value
    NotTried,     // not written; the note says why
    StillDiffers, // held the file's value when its turn came, differs now
    NotVerified,  // the meter did not answer the reading that checks it (written or not)
    NotWritten,   // the meter did not answer its write: it may or may not have taken it
};

struct RestoreRow {
    int parameter = 0;
    QString name = {};
    QString target = {};  // the file's value ("(hidden)" for the password)
    QString held = {};    // what the meter holds after the restore; empty when it did not answer
    bool written = false; // the meter answered the write
    RestoreOutcome outcome = RestoreOutcome::NotTried;
    QString note = {};    // why a setting was not tried, or what is known of an unanswered write
    bool checked = false; // the last check read the setting from the meter
    bool holds = false;   // ... and it holds the file's value
};

struct RestoreReport {
    QString error; // nothing was written: the meter could not be read, or is another model
    std::vector<RestoreRow> rows; // every setting that differed from the file, in order
    bool stopped = false;         // the user stopped it
    bool meterGone = false;       // the meter stopped answering
    [[nodiscard]] int count(RestoreOutcome outcome) const;
    [[nodiscard]] int written() const;
};

// The text a result row shows for its outcome.
[[nodiscard]] QString outcomeText(const RestoreRow& row);
// The restore's one-line summary.
[[nodiscard]] QString restoreSummary(const RestoreReport& report);

// A restore of `file`: reads the meter as it is now (and refuses another model), then writes
// each setting it holds otherwise in the safe order. After a setting others depend on (units,
// the output's data, the gas, the bus type) those are read again and planned anew; a setting
// whose governing setting does not hold the file's value is not written. The password, when
// given, goes last. A last pass reads every setting of the file again, so each row says what
// the meter holds, not what a write's echo said. Two unanswered exchanges in a row mean the
// meter is gone: the restore ends there, as it does when `control` asks it to stop.
[[nodiscard]] RestoreReport restoreSettings(meterlink::ParameterAccess& params,
                                            const MeterConfig& file,
                                            const std::optional<QString>& password,
                                            RestoreControl& control);

// Why a typed new password cannot be written, or empty when it can: it must be typed the same
// twice, not be empty, and be printable ASCII that fits the request.
[[nodiscard]] QString passwordRefusal(const QString& typed, const QString& again);

} // namespace config
