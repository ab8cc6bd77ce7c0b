#pragma once
// The bridge between the page and the back end, the same in both modes: a call
// names a command (an application command, or a plugin command such as
// "plugin:sql|select") and carries a JSON object of arguments; it gets exactly
// one answer. Plugin commands are checked against the permission list.
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app_state/command.hpp"

namespace shell {

// The native open and save panels. Only the desktop window has them.
class NativeDialogs {
 public:
  virtual ~NativeDialogs() = default;
  virtual void open(const nlohmann::ordered_json& options, app_state::Reply reply) = 0;
  virtual void save(const nlohmann::ordered_json& options, app_state::Reply reply) = 0;
};

class Bridge {
 public:
  // `commands`: the command table and its dispatcher, handed down by the top
  // module (app), which knows every command.
  Bridge(app_state::AppState& app, const app_state::Commands& commands, NativeDialogs* dialogs = nullptr)
      : app_(app), commands_(commands), dialogs_(dialogs) {}

  // Answers the call through reply, exactly once, possibly later and on another
  // thread. body is the request's JSON text; bytes_payload marks a raw-bytes call.
  void call(const std::string& name, const std::string& body, bool bytes_payload, app_state::Reply reply);

 private:
  void call_plugin(const std::string& name, const lib::CallArgs& args, app_state::Reply reply);
  lib::Result<nlohmann::ordered_json> app_info(const std::string& command) const;

  app_state::AppState& app_;
  const app_state::Commands& commands_;
  NativeDialogs* dialogs_;
};

// "Command {} not found" / "Command {} not allowed by ACL".
std::string command_not_found(const std::string& name);
std::string not_allowed_by_acl(const std::string& name);

}  // namespace shell
