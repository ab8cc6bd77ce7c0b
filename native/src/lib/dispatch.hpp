#pragma once
// The command dispatcher: the one road from the page to the back end's own code.
// It matches a command's exact name, checks its arguments, and answers either at
// once (direct commands) or from a task on the runtime.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/args.hpp"
#include "lib/result.hpp"

namespace lib {

class App;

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
  CallArgs args;
  Reply reply;
  Origin origin = Origin::Page;
};

enum class Answered { Directly, AsTask };

using Handler = std::function<Result<nlohmann::ordered_json>(App&, const Args&)>;

struct Command {
  std::string_view name;
  Answered answered;
  std::vector<ArgSpec> args;
  Handler handler;
  // A direct command whose work can take seconds (a whole workbook read): the
  // desktop window hands its call to a thread of the runtime's blocking pool
  // instead of answering it on the GTK main thread.
  bool off_main_thread = false;
};

// The full table of commands, fixed when the program is built.
const std::vector<Command>& command_table();

// The command of exactly that name, or null.
const Command* find_command(std::string_view name);

// Whether the command takes a file's contents as a Bytes argument: its call's
// text may run to some 80 MB, and reading it takes a moment of its own.
bool takes_file_bytes(const Command& command);

// Takes the call: true when it will be answered (at once or by its task), false
// when the name is unknown (the caller then answers "Command {} not found").
bool dispatch(App& app, CommandCall call);

// The answer of a command a subsystem has not been built for yet.
Result<nlohmann::ordered_json> not_available_yet(App&, const Args&);

}  // namespace lib
