#pragma once
// The real desktop window (WebKitGTK under a virtual display) running a script
// in its page once the page has booted.
#include <string>

#include <nlohmann/json.hpp>

namespace testing_support {

// The JSON object the script answered (the line of the window's output that
// holds one: the session's own services may print before it). On failure, a
// JSON string: what went wrong, with the window's log.
nlohmann::json run_window_script(const std::string& script_path);

}  // namespace testing_support
