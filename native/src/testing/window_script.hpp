#pragma once
// Runs the real desktop window under a virtual display with a script that
// the page runs once it has booted, and reads back what the script answered.
// The script gets the helpers of native/src/shell/testdata/page_helpers.js first.
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace testing_support {

struct WindowScriptRun {
  bool ran = false;              // the window started, booted and ran the script
  nlohmann::json answer;         // the JSON object the script returned (discarded when none)
  std::string log;               // the window's standard error
};

// `script` is a file holding the body of an async function; `options` are
// further command-line options of the window; `alongside` is a shell command
// run on the same display while the window runs (a user's keyboard, say).
// Output goes into `folder`; the run's status is the window's.
WindowScriptRun run_window_script(const std::filesystem::path& folder, const std::filesystem::path& script,
                                  const std::string& options = "", const std::string& alongside = "");

// A script kept in native/src/shell/testdata.
std::filesystem::path window_testdata(const std::string& name);

}  // namespace testing_support
