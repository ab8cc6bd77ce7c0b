#pragma once
// The SQL plugin: the page's select and execute on the open company file. The
// back end registers the open company's connection pool under its url when the
// company opens; the page can reach that pool and nothing else: it never opens
// or closes a database itself.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "db/fence.hpp"
#include "lib/result.hpp"

namespace app_state {

// What the plugin needs of a registered database. A statement still running
// at `stop_at` is stopped and answered with a sentence that says so.
class SqlTarget {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~SqlTarget() = default;
  // Rows as objects keyed by column name.
  virtual lib::Result<nlohmann::ordered_json> select(const std::string& query, const nlohmann::ordered_json& values,
                                                     Clock::time_point stop_at) = 0;
  // {rowsAffected, lastInsertId}.
  virtual lib::Result<nlohmann::ordered_json> execute(const std::string& query, const nlohmann::ordered_json& values,
                                                      Clock::time_point stop_at) = 0;
};

class SqlPlugin {
 public:
  // Registers the open company's pool, replacing any earlier registration.
  void register_target(const std::string& url, std::shared_ptr<SqlTarget> target);
  void unregister(const std::string& url);
  std::optional<std::string> registered_url() const;

  // Serves "load", "select", "execute" and "close" with the page's arguments.
  lib::Result<nlohmann::ordered_json> handle(const std::string& command, const nlohmann::ordered_json& args);

  // How long one call of the page's SQL may run (db::kPageSqlDeadline unless changed).
  void set_deadline(std::chrono::milliseconds deadline) { deadline_ = deadline; }

 private:
  lib::Result<std::shared_ptr<SqlTarget>> target_for(const nlohmann::ordered_json& args) const;

  std::atomic<std::chrono::milliseconds> deadline_{db::kPageSqlDeadline};
  mutable std::mutex mutex_;
  std::string url_;
  std::shared_ptr<SqlTarget> target_;
};

}  // namespace app_state
