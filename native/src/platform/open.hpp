#pragma once
// Handing a web address to the desktop, which opens it in the user's browser
// (or the authenticator app registered for it).
#include <string>

#include "lib/result.hpp"

namespace platform {

// Starts the desktop's opener with the address as its only argument and does
// not wait for it; the failure is the system's text when it can't be started.
lib::Status open_with_desktop(const std::string& address);

}  // namespace platform
