#pragma once

#include "config/GasMix.h"
#include "link/ParameterAccess.h"

#include <QStringList>

#include <optional>

namespace meterlink {
class SerialLink;
} // namespace meterlink

namespace app {
class Prompt;
} // namespace app

namespace config {

// What a percentage typed into a mix row did. Nothing was sent unless `written`.
struct MixPercentEdit {
    bool written = false;           // the write was sent
    bool writeAnswered = false;     // ... and the meter answered it
    meterlink::MeterValue value;    // the row as read back after the write
    std::optional<long long> limit; // the meter's largest component count; empty when not read
};

// The mix row editor: asks for a percentage, refuses one that is not a number, writes it to
// `parameter` with six decimals and reads the row and the component limit back. For
// conversation threads.
[[nodiscard]] MixPercentEdit editMixPercent(meterlink::SerialLink& link, app::Prompt& prompt,
                                            int parameter);

// Writes the scaled mix's shown rows from `base` on; a write the meter did not answer is named
// in a warning. Returns the components whose write went unanswered. For conversation threads.
QStringList writeNormalisedMix(meterlink::SerialLink& link, app::Prompt& prompt, int base,
                               const MixValues& scaled);

// Scaling the mix to 100 %: the rows to write, or why nothing may be written.
struct MixNormalisation {
    QString refusal;    // empty when the mix can be scaled
    MixValues scaled{}; // the mix scaled, when it can be
};
// A component the meter did not give shows 0 like a real 0: scaling the mix around it would
// write that 0 into the meter, so a mix with one is refused.
[[nodiscard]] MixNormalisation planNormalisation(const MixValues& values,
                                                 const MixAnswered& answered);

} // namespace config
