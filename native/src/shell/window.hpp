#pragma once
// The desktop window: a single-instance GTK application with one window "main"
// whose web view shows the embedded page. A second launch hands its file
// arguments to the running one.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/result.hpp"

namespace app_state {
class AppState;
class Commands;
}

namespace shell {

struct WindowOptions {
  std::vector<std::string> files;  // files to open, as given on the command line
  // Runs once, after the main window exists and before the page is served.
  std::function<lib::Status()> setup;
  // Self-check: once the page reports it booted, write a snapshot of the page
  // here and quit (status 0); quit with status 1 if it never boots.
  std::optional<std::string> snapshot_after_boot;
  // Developer aid (benchmarks): once the page booted, run this script as the
  // body of an async function in the page, print what it returns and quit.
  std::optional<std::string> eval_after_boot;
  // Developer aid (tests): printing writes a PDF here instead of showing the
  // print dialog, which needs a person.
  std::optional<std::string> print_to;
  // Developer aid (tests): the page may post a text/uri-list to the message
  // handler "wendrosilTestDrop", which the window takes as files dragged over
  // it and dropped, exactly as from the desktop.
  bool drop_test = false;
};

// Runs the GTK main loop until the application ends; answers the exit status.
// `commands`: the command table and its dispatcher, handed down by the top
// module (app), which knows every command.
int run_window(app_state::AppState& app, const app_state::Commands& commands, const std::string& program,
               const WindowOptions& options);

}  // namespace shell
