#pragma once
// A fence around SQL that comes from the page. The page reads and writes the
// open company through the back end's own pooled connections, so what its SQL
// may do is limited while it runs there, through SQLite's authorizer (which
// sees what a statement does, whatever its text looks like): it may not
// reach another database file (ATTACH, DETACH, VACUUM and VACUUM INTO, which
// attaches its target), load an extension or export through SQLCipher, nor
// run a pragma other than the ones that only report. A pragma that can set
// something may be read but not set; the key pragmas and SQLCipher's own
// settings are never allowed. Nor may it change the schema: creating or
// dropping tables, views, indexes or triggers (temporary ones too, which would
// outlive the call on the pooled connection and change what the back end's own
// commands do there) belongs to the migrations alone. A statement that runs
// past its deadline is stopped through SQLite's progress handler, and so is a
// long read while a writer waits for it to leave the file (db/writer_waits.hpp).
#include <chrono>
#include <optional>
#include <string>

#include "db/connection.hpp"

namespace db {

// How long the page's SQL may run by default before it is stopped.
inline constexpr std::chrono::milliseconds kPageSqlDeadline{30'000};

// How long a read of the page's may hold the file while a writer waits for
// it: the longest a save waits behind one, and no read shorter is stopped.
inline constexpr std::chrono::milliseconds kReadMakesWayAfter{250};

class SqlFence {
 public:
  using Clock = std::chrono::steady_clock;

  // Installs the fence on the connection; it stays until the fence ends. A
  // statement still running at `stop_at` is interrupted, and so is one that
  // has read the file for kReadMakesWayAfter while one of `writers` waits.
  explicit SqlFence(Connection& connection, Clock::time_point stop_at = Clock::time_point::max(),
                    const WriterWaits* writers = nullptr);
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
  static int check_deadline(void* fence);
  bool keeps_a_writer_waiting(Clock::time_point now) const;
  Connection& connection_;
  Clock::time_point stop_at_;
  const WriterWaits* writers_;
  // When the statement was first seen holding the file to read it (a read
  // that waited for the file counts from then).
  Clock::time_point reading_since_ = Clock::time_point::max();
  bool stopped_ = false;
  bool made_way_ = false;
  std::optional<std::string> refusal_;
};

// Runs one statement that only reads, inside the fence: the page's select.
// Text holding more than one statement, or a statement that writes, is refused
// before anything runs. The rows come as JSON text (lib/json_text.hpp).
lib::Result<nlohmann::ordered_json> fenced_select(Connection& connection, std::string_view sql,
                                                  const nlohmann::ordered_json& values,
                                                  SqlFence::Clock::time_point stop_at = SqlFence::Clock::time_point::max(),
                                                  const WriterWaits* writers = nullptr);

// Runs the statements of `sql` inside the fence: the page's execute.
lib::Result<nlohmann::ordered_json> fenced_execute(Connection& connection, std::string_view sql,
                                                   const nlohmann::ordered_json& values,
                                                   SqlFence::Clock::time_point stop_at = SqlFence::Clock::time_point::max());

// True when the connection holds no temporary table, view, index or trigger:
// what a connection must be like to go back to the pool after the page used it.
bool holds_no_temporary_objects(Connection& connection);

inline constexpr const char* kOneStatementText =
    "That query holds more than one statement: select runs one statement at a time.";
inline constexpr const char* kSelectOnlyReadsText = "That statement changes the books: select only reads them.";
inline constexpr const char* kSchemaChangeText =
    "That statement would change how the books are laid out (tables, views, indexes or triggers), which can't be "
    "done from here.";
inline constexpr const char* kTooLongText = "That took too long, so it was stopped.";
inline constexpr const char* kMadeWayText =
    "That was stopped so that changes waiting for it could be saved; try it again in a moment.";

}  // namespace db
