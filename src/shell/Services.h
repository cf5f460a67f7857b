#pragma once

#include "link/PortCatalog.h"
#include "shell/AccessSettings.h"

namespace meterlink {
class SerialLink;
class ParameterAccess;
} // namespace meterlink

namespace shell {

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

} // namespace shell
