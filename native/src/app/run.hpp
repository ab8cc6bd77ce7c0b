#pragma once
// Start-up: builds the configuration, creates the application and its state,
// runs the setup hook and then the desktop window or the browser-mode server.
#include <optional>
#include <string>
#include <vector>

namespace app {

struct CommandLine {
  bool serve = false;
  int port = 0;
  std::optional<std::string> snapshot_after_boot;
  std::optional<std::string> eval_after_boot;
  std::optional<std::string> print_to;
  bool drop_test = false;
  std::optional<std::string> account_server;     // --account-server URL
  std::optional<std::string> account_server_ca;  // --account-server-ca FILE
  std::vector<std::string> files;
  std::optional<std::string> error;  // a usage problem to report
};

CommandLine parse_command_line(int argc, char** argv);

// Runs the application; answers the process's exit status.
int run(int argc, char** argv);

// The executable's entry point: calls run and ends the process with its status.
[[noreturn]] void app_main(int argc, char** argv);

}  // namespace app
