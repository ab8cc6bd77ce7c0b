#pragma once
// A fence around SQL that comes from the page. The page reads and writes the
// open company through the back end's own pooled connections, so what its SQL
// may do is limited while it runs there, through SQLite's authorizer (which
// sees what a statement does, whatever its text looks like): it may not
// reach another database file (ATTACH, DETACH, VACUUM and VACUUM INTO, which
// attaches its target), load an extension or export through SQLCipher, nor
// run a pragma other than the ones that only report. A pragma that can set
// something may be read but not set; the key pragmas and SQLCipher's own
// settings are never allowed.
#include <optional>
#include <string>

#include "db/connection.hpp"

namespace db {

class SqlFence {
 public:
  // Installs the fence on the connection; it stays until the fence ends.
  explicit SqlFence(Connection& connection);
  ~SqlFence();
  SqlFence(const SqlFence&) = delete;
  SqlFence& operator=(const SqlFence&) = delete;

  // The sentence that says what the fence refused last, if it refused anything.
  const std::optional<std::string>& refusal() const { return refusal_; }

  // A failure of a statement run inside the fence, with SQLite's "not
  // authorized" replaced by the sentence that says what was refused.
  lib::Failure explain(lib::Failure failure) const;

 private:
  static int authorize(void* fence, int action, const char* first, const char* second, const char* database,
                       const char* trigger);
  Connection& connection_;
  std::optional<std::string> refusal_;
};

// Runs one statement that only reads, inside the fence: the page's select.
// Text holding more than one statement, or a statement that writes, is refused
// before anything runs. The rows come as JSON text (lib/json_text.hpp).
lib::Result<nlohmann::ordered_json> fenced_select(Connection& connection, std::string_view sql,
                                                  const nlohmann::ordered_json& values);

// Runs the statements of `sql` inside the fence: the page's execute.
lib::Result<nlohmann::ordered_json> fenced_execute(Connection& connection, std::string_view sql,
                                                   const nlohmann::ordered_json& values);

inline constexpr const char* kOneStatementText =
    "That query holds more than one statement: select runs one statement at a time.";
inline constexpr const char* kSelectOnlyReadsText = "That statement changes the books: select only reads them.";

}  // namespace db
