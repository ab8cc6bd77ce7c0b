#pragma once
// What one call of apply_change_sets reads once and hands to every step: the
// shape of each shared table (columns, key, references), the id aliases of
// merged rows, the counters of its summary, and its prepared statements.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "db/connection.hpp"
#include "lib/result.hpp"
#include "sync_apply/change_set.hpp"

namespace sync_apply {

struct TableInfo {
  std::vector<std::string> columns;      // in the table's column order
  std::vector<std::string> key_columns;  // in key order
  // Column → the table its foreign key points to. References into tables
  // kept on each computer only are left out: such a row can't resolve on
  // another computer, so nothing here relies on it.
  std::map<std::string, std::string> references;
  // Shared tables whose foreign keys point into this one.
  std::vector<std::string> referenced_by;
  // The same single-column references with the parent column they name (the
  // parent's key column when the schema names none), for lookups by index.
  struct Reference {
    std::string column;
    std::string parent;
    std::string parent_column;
  };
  std::vector<Reference> foreign_keys;
  // A reference over several columns: rows of this table are then checked
  // with the database's own foreign-key check, table-wide.
  bool has_composite_reference = false;
};

// One row a call wrote or deleted, by its key: what the reference checks
// after each set look at, instead of whole tables.
struct WrittenRow {
  std::string table;
  Json key;
};

struct ApplySummary {
  std::uint64_t applied_sets = 0;
  std::uint64_t confirmed_sets = 0;
  std::uint64_t fitted_values = 0;
  std::uint64_t noted_rows = 0;
};

class ApplyContext {
 public:
  // Reads every shared table's shape and the stored aliases.
  static lib::Result<ApplyContext> load(db::Connection& connection);

  const TableInfo* table(std::string_view name) const;

  std::optional<std::int64_t> alias(const std::string& table, std::int64_t from) const;
  void add_alias(const std::string& table, std::int64_t from, std::int64_t to);
  void remove_alias(const std::string& table, std::int64_t from);

  // A statement prepared once per call and handed out again, reset and with
  // its bindings cleared, for every later use of the same text.
  lib::Result<db::Statement*> statement(db::Connection& connection, const std::string& sql);

  std::uint64_t fitted = 0;

  // The values the unique rules gave the change just written (column →
  // value), so this computer's own change can keep them: cleared before
  // each of its changes.
  std::map<std::string, Json> fitted_columns;
  // The same values as notes (column, value before, value given), in the
  // order they were given, for the change's set to carry to the others.
  std::vector<SetNote> fitted_notes;

  // The rows written so far, in order; a savepoint rolled back forgets the
  // rows written since its mark.
  void note_written(const std::string& table, Json key) { written_.push_back({table, std::move(key)}); }
  std::size_t written_mark() const { return written_.size(); }
  void forget_written_since(std::size_t mark) {
    if (mark < written_.size()) written_.resize(mark);
  }
  const std::vector<WrittenRow>& written() const { return written_; }

 private:
  std::vector<WrittenRow> written_;
  std::unordered_map<std::string, TableInfo> tables_;
  std::unordered_map<std::string, std::unordered_map<std::int64_t, std::int64_t>> aliases_;
  std::unordered_map<std::string, std::unique_ptr<db::Statement>> statements_;
};

// "INSERT INTO sync_adjustments …": one note for review.
lib::Status note_adjustment(db::Connection& connection, std::optional<std::int64_t> seq, std::string_view table,
                            std::optional<std::int64_t> row_id, std::string_view detail);

// Records that a set was dealt with here, so a repeat of it is skipped.
lib::Status mark_received(db::Connection& connection, const IncomingSet& set);

// An amount in cents as "-1234.56".
std::string amount_text(std::int64_t cents);

// The first element of a key array when it is an integer.
std::optional<std::int64_t> key_id(const Json& key);

}  // namespace sync_apply
