#pragma once

#include <QString>

#include <map>

namespace virtualmeter {

// Every parameter the software meter holds, with the value a new meter starts with.
[[nodiscard]] std::map<int, QString> defaultValues();

} // namespace virtualmeter
