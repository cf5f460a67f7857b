#pragma once

#include <QString>

#include <functional>

namespace meterlink {

// How the link's reads put a question or a message to the user. The program routes both to
// its prompt; an unset question answers No and an unset message shows nothing.
struct UserDialogs {
    std::function<bool(const QString&)> question;
    std::function<void(const QString&)> message;
    // A message the read does not wait for; unset: `message` is used.
    std::function<void(const QString&)> notice = {};
};

} // namespace meterlink
