#pragma once
// Describing a backup and judging it against a company database by their
// audit histories: whether restoring it would undo changes ("older"), bring
// changes back ("newer"), change nothing ("same"), or replace another company
// ("other").
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "db/connection.hpp"
#include "db/pool.hpp"
#include "lib/result.hpp"

namespace company {

inline constexpr const char* kBackupMissingText = "That backup file no longer exists.";
inline constexpr const char* kNotBackupText = "That file isn't an Wendrosil backup.";

struct BackupSummary {
  std::string path;
  std::string file_name;
  std::string company;
  std::optional<std::string> last_change_at;
  std::int64_t transactions = 0;
  bool newer_app = false;
  std::string relation = "other";  // "same", "older", "newer", "empty" or "other"
  std::int64_t changes = 0;
  std::optional<std::string> current_last_change_at;
  std::optional<std::string> current_company;
};

// The summary's keys in their fixed order; absent optional fields are null.
nlohmann::ordered_json backup_summary_json(const BackupSummary& summary);

// True for the relations under which a backup counts as a backup of the
// compared company: "same", "older", "newer" and "empty".
bool relation_is_this_company(const std::string& relation);

// Opens the backup read-only and describes it; with a company's pool, also
// judges it against that company.
lib::Result<BackupSummary> compare_backup(const std::filesystem::path& backup,
                                          const std::optional<db::Pool>& company);

// True when the backup belongs to the company of `company`: its relation is
// one of relation_is_this_company's, or the two files share their first audit
// entry (the same company whose histories went apart, as after restoring an
// older backup and then saving more). False when the backup can't be read.
bool is_backup_of(const std::filesystem::path& backup, const db::Pool& company);

}  // namespace company
