/*
 * Opens a backup read-only and works out how it relates to a company by looking for the newest
 * audit_log row of one database in the other. compare_backup gathers this with the backup's name,
 * counts and schema version into a summary, while is_backup_of reduces it to yes or no for listing
 * and pruning. Both go through open_backup and relate. Only a file that can't be opened or has no
 * readable company name makes compare_backup fail; other values that can't be read fall back to 0
 * or null.
 */
#include "company/backups_compare.hpp"

#include <system_error>

#include "company/backups.hpp"
#include "company/connect.hpp"
#include "schema/migrations.hpp"

namespace company {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

// One audit_log row as the comparisons see it.
struct AuditEntry {
  std::int64_t id = 0;
  std::string at;
  std::string table_name;
  std::optional<std::int64_t> row_id;  // a null row_id equals only a null one

  // All four members must match. Ids alone prove nothing, since two unrelated companies can both
  // have an entry 5.
  bool operator==(const AuditEntry&) const = default;
};

// The column order fixes the indexes read in audit_entry, and the trailing space separates the
// text from the tail appended there.
constexpr const char* kEntryColumns = "SELECT id, at, table_name, row_id FROM audit_log ";

// The first row of an audit query, or none when it fails or finds no row.
std::optional<AuditEntry> audit_entry(db::Connection& connection, const std::string& tail,
                                      std::optional<std::int64_t> id = std::nullopt) {
  auto statement = connection.prepare(std::string(kEntryColumns) + tail);
  if (!statement) return std::nullopt;
  if (id && !statement->bind_int64(1, *id)) return std::nullopt;
  auto row = statement->step();
  // The first test catches a failed step, the second a query that ran but found no row; callers
  // see both as no entry.
  if (!row || !*row) return std::nullopt;
  AuditEntry entry;
  entry.id = statement->column_int64(0);
  entry.at = statement->column_text(1);
  entry.table_name = statement->column_text(2);
  if (!statement->column_is_null(3)) entry.row_id = statement->column_int64(3);
  return entry;
}

std::optional<AuditEntry> newest_entry(db::Connection& connection) {
  return audit_entry(connection, "ORDER BY id DESC LIMIT 1");
}

std::optional<AuditEntry> first_entry(db::Connection& connection) {
  return audit_entry(connection, "ORDER BY id LIMIT 1");
}

// True when the database holds exactly this entry under its id.
bool holds(db::Connection& connection, const AuditEntry& entry) {
  auto found = audit_entry(connection, "WHERE id = ?", entry.id);
  return found && *found == entry;
}

// Counts rows instead of subtracting ids, so gaps don't inflate the result: with ids 5, 7 and 9,
// two entries come after 5. A failed query gives 0.
std::int64_t entries_after(db::Connection& connection, std::int64_t id) {
  auto statement = connection.prepare("SELECT COUNT(*) FROM audit_log WHERE id > ?");
  if (!statement || !statement->bind_int64(1, id)) return 0;
  auto row = statement->step();
  return row && *row ? statement->column_int64(0) : 0;
}

// The defaults are the answer for two databases where neither holds the other's newest entry.
struct Relation {
  std::string relation = "other";
  std::int64_t changes = 0;
};

// The relation of a backup whose newest entry is `backup_newest` to the
// company database `company`, whose newest entry is `company_newest`.
Relation relate(db::Connection& backup, const std::optional<AuditEntry>& backup_newest,
                db::Connection& company, const std::optional<AuditEntry>& company_newest) {
  if (!backup_newest) return {"empty", 0};
  // If the backup ends at entry 40 and the company holds that same entry plus 41 to 45, the backup
  // is "older" with 5 changes; with nothing after 40 it is "same".
  if (holds(company, *backup_newest)) {
    const auto changes = entries_after(company, backup_newest->id);
    return {changes == 0 ? "same" : "older", changes};
  }
  // The mirror case: the company ends at 40, the backup holds that entry and runs on to 43, so it
  // is "newer" with 3 changes.
  if (company_newest && holds(backup, *company_newest))
    return {"newer", entries_after(backup, company_newest->id)};
  return {};
}

// A read-only connection on the backup, or the failure text to answer.
lib::Result<db::Connection> open_backup(const fs::path& backup) {
  std::error_code error;
  (void)fs::status(backup, error);
  // Checked before connecting, so a missing file gets its own message instead of the one for a
  // file that isn't a backup.
  if (error) return lib::fail(kBackupMissingText);
  auto options = company_connect_options(backup);
  if (!options) return options.failure();
  // Inspecting a backup must neither change it nor create a database at a mistyped path.
  options->read_only = true;
  options->create_if_missing = false;
  auto connection = db::connect(*options);
  if (!connection) return lib::fail(kNotBackupText);
  return connection;
}

std::optional<std::string> at_of(const std::optional<AuditEntry>& entry) {
  if (!entry) return std::nullopt;
  return entry->at;
}

std::int64_t newest_schema_version() {
  const auto& list = schema::migrations();
  // Relies on the migrations being listed in ascending order of version.
  return list.empty() ? 0 : list.back().version;
}

std::int64_t backup_schema_version(db::Connection& connection) {
  auto value = connection.query_value(std::string("SELECT MAX(version) FROM ") + kMigrationHistoryTable);
  // MAX over an empty table is null, and a missing table fails the query; both give version 0,
  // which never counts as newer than the program.
  return value && value->is_number_integer() ? value->get<std::int64_t>() : 0;
}

json optional_text(const std::optional<std::string>& text) {
  return text ? json(*text) : json(nullptr);
}

}  // namespace

json backup_summary_json(const BackupSummary& summary) {
  // An ordered_json object keeps insertion order, so the order of these assignments is the order
  // of the keys in the output.
  json object = json::object();
  object["path"] = summary.path;
  object["file_name"] = summary.file_name;
  object["company"] = summary.company;
  object["last_change_at"] = optional_text(summary.last_change_at);
  object["transactions"] = summary.transactions;
  object["newer_app"] = summary.newer_app;
  object["relation"] = summary.relation;
  object["changes"] = summary.changes;
  object["current_last_change_at"] = optional_text(summary.current_last_change_at);
  object["current_company"] = optional_text(summary.current_company);
  return object;
}

// Accepts each answer of relate except "other". Since prune deletes through is_backup_of, widening
// this list widens what may be deleted.
bool relation_is_this_company(const std::string& relation) {
  return relation == "same" || relation == "older" || relation == "newer" || relation == "empty";
}

// Without a company, as when view_backup calls it, the comparison is skipped and the relation
// fields keep their defaults.
lib::Result<BackupSummary> compare_backup(const fs::path& backup, const std::optional<db::Pool>& company) {
  auto opened = open_backup(backup);
  if (!opened) return opened.failure();
  db::Connection& connection = *opened;

  BackupSummary summary;
  summary.path = display_text(backup);
  const std::string file_name = backup.filename().string();
  // A name that display_text has to alter isn't valid UTF-8, and is left empty instead of being
  // shown changed.
  summary.file_name = display_text(file_name) == file_name ? file_name : std::string();

  auto name = connection.query_value("SELECT name FROM company WHERE id = 1");
  if (!name) return lib::fail(kNotBackupText);
  summary.company = name->is_string() ? name->get<std::string>() : "My Company";

  summary.newer_app = backup_schema_version(connection) > newest_schema_version();
  auto count = connection.query_value("SELECT COUNT(*) FROM transactions");
  summary.transactions = count && count->is_number_integer() ? count->get<std::int64_t>() : 0;

  const auto backup_newest = newest_entry(connection);
  summary.last_change_at = at_of(backup_newest);

  if (company) {
    auto lease = company->acquire();
    if (lease) {
      const auto company_newest = newest_entry(lease->connection());
      summary.current_last_change_at = at_of(company_newest);
      const auto relation = relate(connection, backup_newest, lease->connection(), company_newest);
      summary.relation = relation.relation;
      summary.changes = relation.changes;
    } else {
      // A company whose history can't be read is compared as one without any.
      summary.relation = backup_newest ? "other" : "empty";
    }
  }
  return summary;
}

// Any failure to open or read either side's basics answers false, so prune leaves a file it can't
// identify in place.
bool is_backup_of(const fs::path& backup, const db::Pool& company) {
  auto opened = open_backup(backup);
  if (!opened || !opened->query_value("SELECT name FROM company WHERE id = 1")) return false;
  auto lease = company.acquire();
  if (!lease) return false;
  db::Connection& company_connection = lease->connection();
  const auto relation =
      relate(*opened, newest_entry(*opened), company_connection, newest_entry(company_connection));
  if (relation_is_this_company(relation.relation)) return true;
  // Histories can part after a restore: both share entries 1 to 40, then each writes its own 41.
  // Neither holds the other's newest entry, but the same first entry still marks them as one
  // company.
  const auto backup_first = first_entry(*opened);
  // The first test is needed because two empty optionals compare equal, which would match
  // databases without a readable first entry.
  return backup_first && backup_first == first_entry(company_connection);
}

}  // namespace company
