/*
 * Lets the page's SQL through to one registered database and refuses everything else. A call is
 * checked for its command name, argument object, url, query and values in that order, so the first
 * thing wrong decides the message. The mutex keeps the url and the target matching as a pair. It
 * is held only for the lookup, not while a statement runs, so a slow query doesn't hold up a
 * registration.
 */
#include "app_state/sql_plugin.hpp"

namespace app_state {

using json = nlohmann::ordered_json;

void SqlPlugin::register_target(const std::string& url, std::shared_ptr<SqlTarget> target) {
  std::lock_guard lock(mutex_);
  url_ = url;
  target_ = std::move(target);
}

// Another url is ignored, so a late call for a company already replaced can't drop its successor.
void SqlPlugin::unregister(const std::string& url) {
  std::lock_guard lock(mutex_);
  if (url_ == url) {
    url_.clear();
    target_.reset();
  }
}

std::optional<std::string> SqlPlugin::registered_url() const {
  std::lock_guard lock(mutex_);
  if (!target_) return std::nullopt;
  return url_;
}

lib::Result<std::shared_ptr<SqlTarget>> SqlPlugin::target_for(const json& args) const {
  std::lock_guard lock(mutex_);
  if (!target_) return lib::fail("No company file is open.");
  auto db = args.find("db");
  if (db == args.end() || !db->is_string() || db->get<std::string>() != url_)
    return lib::fail("That database isn't the open company file.");
  // The caller gets its own share, so a running statement keeps its target alive if the company is
  // unregistered meanwhile.
  return target_;
}

lib::Result<json> SqlPlugin::handle(const std::string& command, const json& args) {
  if (command == "load" || command == "close")
    return lib::fail("The application opens and closes the company file, not the page.");
  if (command != "select" && command != "execute") return lib::fail("Command plugin:sql|" + command + " not found");
  if (!args.is_object()) return lib::fail("The SQL call needs an object of arguments.");
  auto target = target_for(args);
  if (!target) return target.failure();
  auto query = args.find("query");
  if (query == args.end() || !query->is_string()) return lib::fail("The SQL call needs a query.");
  json values = args.value("values", json::array());
  // The default above covers only an absent key; an explicit null arrives here as null.
  if (values.is_null()) values = json::array();
  if (!values.is_array()) return lib::fail("The SQL call's values must be a list.");
  const auto stop_at = SqlTarget::Clock::now() + deadline_.load();
  if (command == "select") return (*target)->select(query->get<std::string>(), values, stop_at);
  auto done = (*target)->execute(query->get<std::string>(), values, stop_at);
  if (!done) return done;
  // The page's handle expects the pair [rows affected, last insert id].
  return json::array({done->value("rowsAffected", 0), done->value("lastInsertId", 0)});
}

}  // namespace app_state
