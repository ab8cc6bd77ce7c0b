#pragma once
// What a command is: the types every module's handlers are written against
// (a handler takes the running program's state and the call's checked
// arguments and answers a JSON value or the failure text), and the call and
// its one answer as the shell hands them to the dispatcher.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/args.hpp"
#include "lib/result.hpp"

namespace app_state {

class AppState;

// One answer: a JSON value, or the failure text.
struct Answer {
  bool ok = true;
  nlohmann::ordered_json value;  // on failure, the text as a JSON string

  static Answer success(nlohmann::ordered_json value) { return {true, std::move(value)}; }
  static Answer failure(std::string text) { return {false, std::move(text)}; }
};

using Reply = std::function<void(Answer)>;

// Where a call comes from: the page (through the bridge) or the program itself.
enum class Origin { Page, Internal };

struct CommandCall {
  std::string name;
  lib::CallArgs args;
  Reply reply;
  Origin origin = Origin::Page;
};

enum class Answered { Directly, AsTask };

using Handler = std::function<lib::Result<nlohmann::ordered_json>(AppState&, const lib::Args&)>;

struct Command {
  std::string_view name;
  Answered answered;
  std::vector<lib::ArgSpec> args;
  Handler handler;
  // A direct command whose work can take seconds (a whole workbook read): the
  // desktop window hands its call to a thread of the runtime's blocking pool
  // instead of answering it on the GTK main thread.
  bool off_main_thread = false;
};

// Whether the command takes a file's contents as a Bytes argument: its call's
// text may run to some 80 MB, and reading it takes a moment of its own.
inline bool takes_file_bytes(const Command& command) {
  for (const auto& spec : command.args)
    if (spec.type == lib::ArgType::Bytes) return true;
  return false;
}

// The road from the shell to the commands: the shell (the bridge, the
// browser-mode server, the desktop window) sits below the one module that
// knows every command, which hands it this.
class Commands {
 public:
  virtual ~Commands() = default;
  // The command of exactly that name, or null.
  virtual const Command* find(std::string_view name) const = 0;
  // Takes the call: true when it will be answered (at once or by its task),
  // false when the name is unknown (the caller then answers "Command {} not found").
  virtual bool dispatch(AppState& app, CommandCall call) const = 0;
};

}  // namespace app_state
