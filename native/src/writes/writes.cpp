/*
 * Runs a list of SQL writes, given as JSON, in one transaction, so that all of them are kept or
 * none. save_together reads the list, passes the write gate and checks every statement before it
 * begins the write; run_writes checks again, then runs them in order and stops at the first
 * failure, which makes in_write roll back. Parameters may hold markers in place of ids not known
 * when the list was made. They are replaced from SavedIds just before binding, so only a caller of
 * run_writes that supplies ids can use them.
 */
#include "writes/writes.hpp"

#include <string_view>

#include "lib/app.hpp"

namespace writes {

namespace {

using json = nlohmann::ordered_json;

// --- Reading -----------------------------------------------------------------

lib::Result<json> read_params(const json& params) {
  // Parameters left out and parameters given as null both arrive here as null and mean an empty
  // list.
  if (params.is_null()) return json::array();
  // IntegerList only lends its wording here: a non-list is "expected a sequence".
  if (!params.is_array()) return lib::fail(lib::describe_mismatch(params, lib::ArgType::IntegerList));
  return params;
}

lib::Result<std::string> read_sql(const json& sql) {
  // An empty description means the value is text, so the get below can't throw.
  if (auto problem = lib::describe_mismatch(sql, lib::ArgType::Text); !problem.empty())
    return lib::fail(problem);
  return sql.get<std::string>();
}

lib::Result<Write> write_of(const json& sql_value, const json& params_value) {
  auto sql = read_sql(sql_value);
  if (!sql) return sql.failure();
  auto params = read_params(params_value);
  if (!params) return params.failure();
  return Write{std::move(*sql), std::move(*params)};
}

// --- The statement check -----------------------------------------------------

bool is_white_space(char32_t c) {
  // Unicode's white space, listed by code point so that the answer doesn't depend on the locale.
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// The code point starting at text[at] and its length in bytes; a byte that
// starts no valid sequence counts as one non-space character.
std::pair<char32_t, std::size_t> code_point_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // The lead byte's high bits give the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and
  // 11110xxx is 4. Anything else, such as a continuation byte, gives 0.
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                                       : (lead >> 3) == 0x1E ? 4 : 0;
  // Also catches a sequence cut off by the end of the text. The length of 1 lets the caller's loop
  // move on to the next byte.
  if (length == 0 || at + length > text.size()) return {0xFFFD, 1};
  // The mask keeps the lead byte's own bits: 0x1F for 2 bytes, 0x0F for 3, 0x07 for 4. For C2 A0
  // that leaves 2, and the loop makes (2 << 6) | 0x20 = 0xA0, a no-break space.
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next >> 6) != 0x2) return {0xFFFD, 1};
    c = (c << 6) | (next & 0x3F);
  }
  return {c, length};
}

// The text without white space (in Unicode's sense) at either end.
std::string_view trimmed(std::string_view text) {
  // Starting with begin past end means text of nothing but white space never moves either, and the
  // answer is empty.
  std::size_t begin = text.size(), end = 0;
  for (std::size_t at = 0; at < text.size();) {
    auto [c, length] = code_point_at(text, at);
    if (!is_white_space(c)) {
      begin = std::min(begin, at);
      // Moves on with every character that isn't white space, so it ends after the last one and
      // spaces in between stay.
      end = at + length;
    }
    at += length;
  }
  return begin >= end ? std::string_view() : text.substr(begin, end - begin);
}

// The first white-space-separated word, in upper case (ASCII letters only).
std::string first_word(std::string_view text) {
  text = trimmed(text);
  std::string word;
  for (std::size_t at = 0; at < text.size();) {
    auto [c, length] = code_point_at(text, at);
    if (is_white_space(c)) break;
    for (std::size_t i = 0; i < length; ++i) {
      const char byte = text[at + i];
      // Bytes of longer characters are outside a to z and are copied unchanged.
      word += (byte >= 'a' && byte <= 'z') ? static_cast<char>(byte - 'a' + 'A') : byte;
    }
    at += length;
  }
  return word;
}

// Semicolons at the end are allowed; one anywhere else refuses the statement. Quotes aren't looked
// at, so 'a;b' inside the SQL is refused too, and such text has to come as a parameter. A
// statement that opens with a comment is refused as well, because its first word is then not one
// of the five.
bool is_single_write(std::string_view sql) {
  std::string_view body = trimmed(sql);
  while (!body.empty() && body.back() == ';') body.remove_suffix(1);
  if (body.find(';') != std::string_view::npos) return false;
  const std::string word = first_word(sql);
  for (const char* allowed : {"WITH", "INSERT", "UPDATE", "DELETE", "REPLACE"})
    if (word == allowed) return true;
  return false;
}

// --- Running -----------------------------------------------------------------

bool is_saved_id_marker(const json& value) {
  // Only {"savedId": true} is a marker; with false or any other value the object is passed on as
  // an ordinary parameter.
  if (!value.is_object()) return false;
  auto found = value.find("savedId");
  return found != value.end() && found->is_boolean() && found->get<bool>();
}

// The place in the call that a {"savedOf": k} marker names; none for any
// other value.
std::optional<std::size_t> saved_of_marker(const json& value) {
  if (!value.is_object()) return std::nullopt;
  auto found = value.find("savedOf");
  // A negative number is ruled out first, because as an unsigned place it would turn into a huge
  // one.
  if (found == value.end() || !found->is_number_integer() || found->get<std::int64_t>() < 0) return std::nullopt;
  return found->get<std::size_t>();
}

// The parameters with every marker replaced by the id it names.
lib::Result<json> resolved_params(const json& params, const SavedIds& saved) {
  json resolved = json::array();
  for (const auto& value : params) {
    if (is_saved_id_marker(value)) {
      if (!saved.own) return lib::fail("A write names the saved transaction, but none was saved.");
      resolved.push_back(*saved.own);
    } else if (auto place = saved_of_marker(value)) {
      // Places count from 0: with two ids saved so far, 0 and 1 can be named and 2 is refused.
      if (*place >= saved.in_call.size())
        return lib::fail("A write names a transaction of this save that isn't saved yet.");
      resolved.push_back(saved.in_call[*place]);
    } else {
      resolved.push_back(value);
    }
  }
  return resolved;
}

lib::Result<WriteResult> run_one(db::Connection& connection, const Write& write, const SavedIds& saved) {
  // Markers are resolved before anything is prepared, so one that names no id fails before its
  // statement touches the database.
  auto params = resolved_params(write.params, saved);
  if (!params) return params.failure();
  auto statement = connection.prepare(write.sql);
  if (!statement) return statement.failure();
  if (auto status = statement->bind_all(*params); !status) return status.failure();
  const std::int64_t total_before = connection.total_changes();
  if (auto status = statement->run(); !status) return status.failure();
  WriteResult result;
  // SQLite keeps the count of the last INSERT, UPDATE or DELETE that finished;
  // it belongs to this statement only when the total moved.
  if (connection.total_changes() != total_before)
    result.rows_affected = static_cast<std::uint64_t>(connection.changes());
  // SQLite keeps this for the connection and doesn't reset it on an update or delete, so after one
  // of those it still shows an earlier insert's row.
  result.last_insert_id = connection.last_insert_rowid();
  return result;
}

}  // namespace

// Takes a write as an object with "sql" and optional "params", or as a list of the same two in
// that order.
lib::Result<Write> read_write(const json& value) {
  if (value.is_object()) {
    // Tested first, because at() throws on a missing key.
    if (!value.contains("sql")) return lib::fail("missing field `sql`");
    auto params = value.find("params");
    return write_of(value.at("sql"), params == value.end() ? json() : *params);
  }
  if (value.is_array()) {
    if (value.empty() || value.size() > 2)
      return lib::fail("invalid length " + std::to_string(value.size()) +
                       ", expected struct Write with 2 elements");
    return write_of(value[0], value.size() == 2 ? value[1] : json());
  }
  return lib::fail(lib::describe_mismatch(value, lib::ArgType::Record, "Write"));
}

// One unreadable element fails the whole list, so no part of a save is run without the rest.
lib::Result<std::vector<Write>> read_writes(const json& list) {
  if (!list.is_array()) return lib::fail(lib::describe_mismatch(list, lib::ArgType::RecordList));
  std::vector<Write> writes;
  for (const auto& element : list) {
    auto write = read_write(element);
    if (!write) return write.failure();
    writes.push_back(std::move(*write));
  }
  return writes;
}

lib::Status check_writes(const std::vector<Write>& writes) {
  for (const auto& write : writes)
    if (!is_single_write(write.sql))
      return lib::fail("Only single inserts, updates and deletes are saved together: " +
                       std::string(trimmed(write.sql)));
  return {};
}

json WriteResult::to_json() const {
  return {{"rowsAffected", rows_affected}, {"lastInsertId", last_insert_id}};
}

lib::Result<std::vector<WriteResult>> run_writes(syncing::Write& write,
                                                 const std::vector<Write>& writes,
                                                 std::optional<std::int64_t> saved_id) {
  // Without ids in in_call, any {"savedOf": k} marker fails.
  return run_writes(write, writes, SavedIds{saved_id, {}});
}

lib::Result<std::vector<WriteResult>> run_writes(syncing::Write& write, const std::vector<Write>& writes,
                                                 const SavedIds& saved) {
  // Callers check before their write begins; the runner doesn't rely on it.
  if (auto status = check_writes(writes); !status) return status.failure();
  std::vector<WriteResult> results;
  // All run on the write's one connection, so each statement sees what the earlier ones changed.
  // On a failure those changes are still in the transaction; the caller undoes them by dropping
  // the write.
  for (const auto& one : writes) {
    auto result = run_one(write.connection(), one, saved);
    if (!result) return result.failure();
    results.push_back(*result);
  }
  return results;
}

lib::Result<json> save_together(lib::App& app, const lib::Args& args) {
  // Unreadable arguments are reported before the gate is asked, so they come first even when no
  // company is open.
  auto writes = read_writes(args.json("writes"));
  if (!writes)
    return lib::fail("invalid args `writes` for command `save_together`: " + writes.error());
  auto pool = syncing::write_pool(app);
  if (!pool) return pool.failure();
  if (auto status = check_writes(*writes); !status) return status.failure();
  // An empty list still has to pass the gate, but it begins no transaction and wakes nothing.
  if (writes->empty()) return json::array();

  return syncing::in_write(app.sync_wake, *pool, [&](syncing::Write& write) -> lib::Result<json> {
    // No saved transaction is passed, so a marker of either kind fails the whole save.
    auto results = run_writes(write, *writes, std::nullopt);
    if (!results) return results.failure();
    json answer = json::array();
    // One answer for each write, in the order they were sent.
    for (const auto& result : *results) answer.push_back(result.to_json());
    return answer;
  });
}

}  // namespace writes
