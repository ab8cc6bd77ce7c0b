#pragma once
// The recent companies: "company.json" in the configuration folder holds the
// path of the company opened last and up to 8 recently opened companies,
// newest first.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_state/command.hpp"

namespace company {

inline constexpr std::size_t kRecentKept = 8;

// The refusal when there is no configuration folder to keep company.json or
// the default company in.
inline constexpr const char* kNoConfigFolderText = "Couldn't find the application's configuration folder.";

struct RecentCompany {
  std::string path;
  std::string name;
  std::optional<std::string> account;
  bool shared = false;
};

struct RecentCompanies {
  std::optional<std::string> last_path;
  std::vector<RecentCompany> recent;
};

// {"account"?, "name", "path", "shared"?}: account only when present, shared
// only when true.
nlohmann::ordered_json recent_entry_json(const RecentCompany& entry);
// The whole file's content, compact.
std::string recent_file_text(const RecentCompanies& companies);
// The file's content read back; damaged content gives no path and no entries.
// A relative path (as older versions kept a path typed without its folder) is
// left out, last path and entries alike: only full paths are ever listed.
RecentCompanies parse_recent_file(const std::string& text);

// Never fails: a missing or damaged file gives no path and an empty list.
RecentCompanies read_recent_companies(const app_state::AppState& app);
// Writes the whole file (through a temporary file and a rename).
lib::Status write_recent_companies(const app_state::AppState& app, const RecentCompanies& companies);

// Reads, changes and writes the file while holding the process-wide lock that
// serialises every change of it, so two changes never lose one another.
lib::Status update_recent_companies(const app_state::AppState& app, const std::function<void(RecentCompanies&)>& change);

// Puts the company first (dropping entries of its path, keeping 8) and makes
// it the last opened company.
lib::Status remember_recent(const app_state::AppState& app, const RecentCompany& entry);

// A locked text (cipher/locked.hpp) with its company's name as the recent
// companies list shows it, when the path is listed; any other text unchanged.
std::string with_recent_name(const app_state::AppState& app, const std::string& text);

lib::Result<nlohmann::ordered_json> recent_companies(app_state::AppState& app, const lib::Args& args);
lib::Result<nlohmann::ordered_json> forget_recent_company(app_state::AppState& app, const lib::Args& args);
lib::Result<nlohmann::ordered_json> rename_recent_company(app_state::AppState& app, const lib::Args& args);

}  // namespace company
