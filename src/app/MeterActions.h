#pragma once

#include "app/Alarms.h"
#include "app/LastGood.h"

#include "link/LinkBatch.h"

#include <QString>

#include <functional>

namespace meterlink {
class SerialLink;
class ParameterAccess;
} // namespace meterlink

namespace app {

class Prompt;
struct AccessSettings;

// One refresh of the main window's readings, ready to show.
struct LiveReadings {
    Reading flow;
    Reading temperature;
    Reading total;
    Reading elapsed;
    AlarmUpdate alarms;
};

// Reads the units, the four readings and the alarm word, in the order the meter expects them:
// after a pause, as one batch of the link.
[[nodiscard]] LiveReadings readLiveReadings(meterlink::ParameterAccess& params);
// The same refresh with further reads after its own in the same batch (the chart samples due
// on its tick): `readAfter` takes their replies, in their order, once the readings are decoded.
[[nodiscard]] LiveReadings
readLiveReadings(meterlink::ParameterAccess& params, const meterlink::BatchItems& after,
                 const std::function<void(meterlink::Exchanges&)>& readAfter);

// Decodes the alarm word for one window.
[[nodiscard]] AlarmUpdate readAlarms(meterlink::SerialLink& link, AlarmWording wording,
                                     int lineCount);
[[nodiscard]] AlarmUpdate readAlarms(meterlink::Exchanges& via, AlarmWording wording,
                                     int lineCount);
// The request readAlarms makes.
[[nodiscard]] QString alarmRequest();

// True when the meter's version text names the model; otherwise tells the user.
[[nodiscard]] bool CheckMeterModel(meterlink::SerialLink& link, Prompt& prompt,
                                   const QString& model);

// Sends the password to the meter and asks for the access level it granted. The master code
// stands for the factory password.
[[nodiscard]] bool CheckPassword(meterlink::SerialLink& link, Prompt& prompt,
                                 const AccessSettings& access, QString password);

// What the meter said to a password: accepted, refused, or nothing at all.
enum class PasswordResult { Accepted, Refused, NoAnswer };
[[nodiscard]] PasswordResult checkPasswordDetailed(meterlink::SerialLink& link,
                                                   const AccessSettings& access, QString password);

// The requests the meter gets when the program closes: factory access, halt any simulation,
// log out.
void runExitSequence(meterlink::SerialLink& link, const AccessSettings& access);

} // namespace app
