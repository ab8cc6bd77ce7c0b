#include "app/dispatch.hpp"

#include <unordered_map>

#include "app_state/app_state.hpp"
#include "db/connection.hpp"

namespace app {

using app_state::Answer;
using app_state::AppState;
using app_state::Command;
using app_state::CommandCall;

namespace {

constexpr size_t shortest_name = 8;
constexpr size_t longest_name = 24;

const std::unordered_map<std::string_view, const Command*>& command_index() {
  static const auto index = [] {
    std::unordered_map<std::string_view, const Command*> map;
    for (const auto& command : command_table()) map.emplace(command.name, &command);
    return map;
  }();
  return index;
}

// Commands the page may never call: the account server is chosen on the command
// line, so a page script cannot point sign-in at a server of its choosing.
bool refused_from_page(std::string_view name) { return name == "account_set_server"; }

// save_together runs the page's own statements: their database texts go back
// to the page, which words them for the user as it knows what it wrote ("UNIQUE"
// on a payee's name is a name already taken). Only a busy database is worded here.
bool answers_database_texts(std::string_view name) { return name == "save_together"; }

Answer run(AppState& app, const Command& command, const CommandCall& call) {
  if (auto checked = lib::check_args(command.name, command.args, call.args); !checked)
    return Answer::failure(checked.error());
  auto result = command.handler(app, lib::Args(call.args));
  if (!result) {
    // The one place where SQLite's wording of a command's failure becomes a
    // sentence, so no command can hand "FOREIGN KEY constraint failed" to the user.
    auto failure = answers_database_texts(command.name) ? db::without_busy_text(result.failure())
                                                        : db::in_plain_words(result.failure());
    return Answer::failure(std::move(failure.message));
  }
  return Answer::success(std::move(result).value());
}

}  // namespace

const Command* find_command(std::string_view name) {
  // Matching is exact: no case folding, trimming or prefix match.
  if (name.size() < shortest_name || name.size() > longest_name) return nullptr;
  auto found = command_index().find(name);
  return found == command_index().end() ? nullptr : found->second;
}

bool dispatch(AppState& app, CommandCall call) {
  const Command* command = find_command(call.name);
  if (!command) return false;
  if (call.origin == app_state::Origin::Page && refused_from_page(command->name)) {
    call.reply(Answer::failure("Command " + call.name + " not allowed by ACL"));
    return true;
  }
  if (command->answered == app_state::Answered::Directly) {
    call.reply(run(app, *command, call));
    return true;
  }
  app.runtime.spawn([&app, command, call = std::move(call)]() { call.reply(run(app, *command, call)); });
  return true;
}

const app_state::Commands& commands() {
  struct TableCommands final : app_state::Commands {
    const Command* find(std::string_view name) const override { return find_command(name); }
    bool dispatch(AppState& app, CommandCall call) const override { return app::dispatch(app, std::move(call)); }
  };
  static const TableCommands table;
  return table;
}

lib::Result<nlohmann::ordered_json> not_available_yet(AppState&, const lib::Args&) { return lib::fail("This isn't available yet."); }

}  // namespace app
