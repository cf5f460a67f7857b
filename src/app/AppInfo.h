#pragma once

#include <QString>

namespace app {

// The program's title and version as every window caption shows them: "KR420 View v2.0.2".
[[nodiscard]] QString AppTitle();
[[nodiscard]] QString AppVersion();

// The number after the first "V" or "v" that is followed by a digit (not as last character).
[[nodiscard]] double Get_Firmware_Version_Number(const QString& text);

// The logged-on user's name.
[[nodiscard]] QString WindowsUserName();

} // namespace app
