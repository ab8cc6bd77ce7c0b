#pragma once
// Batched writes: SQL writes from the page that must succeed or fail together
// run inside one write of the write path (one transaction, one change set, one
// wake-up of the sync loop). The same runner carries the extra writes of a
// transaction save, which may name the saved transaction's id with a marker
// parameter {"savedId": true}.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/args.hpp"
#include "lib/result.hpp"
#include "sync/write.hpp"

namespace lib {
class App;
}

namespace writes {

// One SQL write from the page: a single statement with positional parameters
// ($1, ?1, …) and their values.
struct Write {
  std::string sql;
  nlohmann::ordered_json params = nlohmann::ordered_json::array();
};

// Reads a Write from {"sql": …, "params": […]} (params optional, other keys
// ignored) or from the list form [sql, params] (params optional). The failure
// is the reader's description, as in "missing field `sql`".
lib::Result<Write> read_write(const nlohmann::ordered_json& value);
// Reads a list of them; a failure names the first element that doesn't fit.
lib::Result<std::vector<Write>> read_writes(const nlohmann::ordered_json& list);

// Refuses the first write that is not one INSERT, UPDATE, DELETE, REPLACE or
// WITH statement. The check is textual: any semicolon except trailing ones
// fails it, so one write can never carry a second statement.
lib::Status check_writes(const std::vector<Write>& writes);

struct WriteResult {
  std::uint64_t rows_affected = 0;
  std::int64_t last_insert_id = 0;

  // {"rowsAffected": …, "lastInsertId": …}
  nlohmann::ordered_json to_json() const;
};

// The transactions a write's marker parameters may name: the one saved with
// it ({"savedId": true}) and, when several are saved in one call, each of them
// by its place in the call ({"savedOf": 0} is the first).
struct SavedIds {
  std::optional<std::int64_t> own;
  std::vector<std::int64_t> in_call;
};

// Runs the writes in order on an open write. A marker parameter binds the id
// it names (and fails when that transaction isn't saved); every other value
// binds by its JSON type. The first failure ends the batch; the caller then
// drops the write, which undoes the statements that already ran.
lib::Result<std::vector<WriteResult>> run_writes(syncing::Write& write, const std::vector<Write>& writes,
                                                 const SavedIds& saved);
lib::Result<std::vector<WriteResult>> run_writes(syncing::Write& write,
                                                 const std::vector<Write>& writes,
                                                 std::optional<std::int64_t> saved_id);

// Command save_together {writes}: the batch, all or nothing, answered as one
// WriteResult per write.
lib::Result<nlohmann::ordered_json> save_together(lib::App& app, const lib::Args& args);

}  // namespace writes
