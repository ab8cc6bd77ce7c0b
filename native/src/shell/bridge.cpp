#include "shell/bridge.hpp"

#include "app_state/app_state.hpp"
#include "platform/paths.hpp"

namespace shell {

using json = nlohmann::ordered_json;

std::string command_not_found(const std::string& name) { return "Command " + name + " not found"; }
std::string not_allowed_by_acl(const std::string& name) { return "Command " + name + " not allowed by ACL"; }

namespace {

// plugin:path|resolve_directory {directory}: the folder as text. The shell's
// numbering of the folders it knows; only the two that the page's own file
// panels in browser mode start in are offered here.
lib::Result<json> resolve_directory(const json& args) {
  constexpr int document = 6;
  constexpr int home = 21;
  auto directory = args.find("directory");
  const std::int64_t which = directory != args.end() && directory->is_number_integer() ? directory->get<std::int64_t>() : 0;
  std::optional<std::filesystem::path> folder;
  if (which == document) folder = platform::documents_folder();
  else if (which == home) folder = platform::home_folder();
  else return lib::fail("That folder isn't available here.");
  if (!folder) return lib::fail("Couldn't find your home folder.");
  return json(folder->string());
}

}  // namespace

void Bridge::call(const std::string& name, const std::string& body, bool bytes_payload, app_state::Reply reply) {
  lib::CallArgs args;
  args.bytes_payload = bytes_payload;
  if (bytes_payload) {
    // A file sent as the body itself goes to the command's bytes argument.
    if (const app_state::Command* command = commands_.find(name)) lib::take_file_body(body, command->args, args);
  } else if (!body.empty()) {
    // Knowing the command's arguments lets its byte arrays be read as bytes;
    // a repeated key anywhere is noted for check_args to refuse.
    static const std::vector<lib::ArgSpec> no_specs;
    const app_state::Command* command = commands_.find(name);
    if (!lib::read_call_text(body, command ? command->args : no_specs, args))
      return reply(app_state::Answer::failure("The call's arguments aren't valid JSON."));
    if (args.object.is_null()) args.object = json::object();
    if (!args.object.is_object())
      return reply(app_state::Answer::failure("The call's arguments must be a JSON object."));
  }
  if (name.starts_with("plugin:")) return call_plugin(name, args, std::move(reply));

  app_state::CommandCall command{name, std::move(args), reply, app_state::Origin::Page};
  if (!commands_.dispatch(app_, std::move(command))) reply(app_state::Answer::failure(command_not_found(name)));
}

void Bridge::call_plugin(const std::string& name, const lib::CallArgs& call_args, app_state::Reply reply) {
  if (!app_.config.is_granted(name)) return reply(app_state::Answer::failure(not_allowed_by_acl(name)));
  if (call_args.repeated) return reply(app_state::Answer::failure(lib::repeated_key_failure(name, *call_args.repeated)));
  const json& args = call_args.object;
  // "plugin:<plugin>|<command>"
  size_t bar = name.find('|');
  std::string plugin = name.substr(7, bar - 7);
  std::string command = name.substr(bar + 1);

  auto answer = [reply](lib::Result<json> result) {
    reply(result ? app_state::Answer::success(std::move(result).value()) : app_state::Answer::failure(result.error()));
  };
  if (plugin == "sql") {
    // A query can take a while (until its deadline): it runs on threads of its
    // own, so neither commands nor the page's SQL queue behind the other. It
    // holds the application, not this bridge: the window and its bridge may be
    // gone by the time a slow query finishes.
    app_.runtime.spawn_page_sql([&app = app_, command, args, answer = std::move(answer)]() mutable {
      answer(app.sql.handle(command, args));
    });
    return;
  }
  if (plugin == "app") return answer(app_info(command));
  if (plugin == "path" && command == "resolve_directory") return answer(resolve_directory(args));
  if (plugin == "dialog" && dialogs_) {
    json options = args.value("options", json::object());
    if (command == "open") return dialogs_->open(options, std::move(reply));
    if (command == "save") return dialogs_->save(options, std::move(reply));
  }
  if (plugin == "dialog") return answer(lib::fail("File panels are only available in the desktop window."));
  // Granted by the permission list but not offered by this window shell.
  answer(lib::fail(command_not_found(name)));
}


lib::Result<json> Bridge::app_info(const std::string& command) const {
  const auto& config = app_.config;
  if (command == "version") return json(config.version);
  if (command == "name") return json(config.product_name);
  if (command == "identifier") return json(config.identifier);
  if (command == "shell_version") return json(config.version);
  if (command == "bundle_type") return json("deb");
  if (command == "supports_multiple_windows") return json(false);
  return lib::fail(command_not_found("plugin:app|" + command));
}

}  // namespace shell
