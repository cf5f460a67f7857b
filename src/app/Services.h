#pragma once

#include "app/AccessSettings.h"
#include "link/PortCatalog.h"

namespace meterlink {
class SerialLink;
class ParameterAccess;
} // namespace meterlink

namespace app {

class Prompt;
struct AppState;
class Conversations;

// What the windows share, wired together once at start-up.
struct Services {
    meterlink::SerialLink& link;
    meterlink::ParameterAccess& params;
    Prompt& prompt;
    AppState& state;
    Conversations& conversations;
    AccessSettings access;
    meterlink::PortCatalog ports;
    int preferredPort = 0; // a device named on the command line or the demo meter: probed first
};

} // namespace app
