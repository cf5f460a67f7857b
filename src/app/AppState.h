#pragma once

#include <atomic>

namespace app {

// Program-wide flags shared by the windows and their conversations.
struct AppState {
    std::atomic<bool> MeterConnected{false};
    std::atomic<bool> ConfigActive{false};
    std::atomic<bool> PasswordAccepted{false};
    // The accepted login used the level-1 password (the password itself is not kept).
    std::atomic<bool> Level1Login{false};
    std::atomic<bool> SimulationRequested{false};
    std::atomic<bool> SimulationOpen{false};
    std::atomic<double> FirmwareVersion{0};
};

} // namespace app
