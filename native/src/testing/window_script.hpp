#pragma once
// Runs a script in the real desktop window (WebKitGTK under a virtual display)
// once the page has booted, and answers the JSON object the script returns.
// The script gets the helpers of testdata/page_helpers.js first.
#include <string>

#include <nlohmann/json.hpp>

namespace testing_support {

struct WindowRun {
  bool ran = false;
  // The window's log when it failed, else empty.
  std::string log;
  nlohmann::json answer;
};

// `script` is a file name in native/src/shell/testdata.
WindowRun run_window_script(const std::string& script);

}  // namespace testing_support
