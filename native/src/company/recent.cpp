/*
 * Keeps company.json, with the path opened last and the recent companies, and answers the commands
 * that list, forget and rename its entries. Changes go through update_recent_companies, which
 * reads, edits and writes back under one mutex. read_recent_companies takes that same mutex, which
 * isn't recursive, so a change callback must call neither of them. Reading turns damaged content
 * into empty values, while writing reports its failures to the caller.
 */
#include "company/recent.hpp"

#include <mutex>

#include "app_state/app_state.hpp"
#include "cipher/locked.hpp"
#include "company/open.hpp"
#include "lib/file_names.hpp"
#include "lib/files.hpp"
#include "lib/strict_json.hpp"

namespace company {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

constexpr const char* kRecentFile = "company.json";
std::mutex& recent_file_mutex() {
  static std::mutex mutex;
  return mutex;
}

// Path and name are required texts. A missing or null account means none and a missing "shared"
// means false, but a value of the wrong type refuses the entry, and with it the whole list in
// parse_recent_file.
std::optional<RecentCompany> entry_from_json(const json& value) {
  if (!value.is_object() || lib::repeats_a_key(value)) return std::nullopt;
  auto path = value.find("path");
  auto name = value.find("name");
  if (path == value.end() || !path->is_string() || name == value.end() || !name->is_string()) return std::nullopt;
  RecentCompany entry{path->get<std::string>(), name->get<std::string>(), std::nullopt, false};
  if (auto account = value.find("account"); account != value.end() && !account->is_null()) {
    if (!account->is_string()) return std::nullopt;
    entry.account = account->get<std::string>();
  }
  if (auto shared = value.find("shared"); shared != value.end()) {
    if (!shared->is_boolean()) return std::nullopt;
    entry.shared = shared->get<bool>();
  }
  return entry;
}

bool is_full_path(const std::string& path) { return fs::path(path).is_absolute(); }

// The caller must hold recent_file_mutex(); update_recent_companies already does when it gets
// here, so locking again would deadlock.
RecentCompanies read_unlocked(const app_state::AppState& app) {
  if (!app.folders.config) return {};
  auto text = lib::read_text_file(*app.folders.config / kRecentFile);
  return text ? parse_recent_file(*text) : RecentCompanies{};
}

}  // namespace

json recent_entry_json(const RecentCompany& entry) {
  json out = json::object();
  if (entry.account) out["account"] = *entry.account;
  out["name"] = entry.name;
  out["path"] = entry.path;
  if (entry.shared) out["shared"] = true;
  return out;
}

std::string recent_file_text(const RecentCompanies& companies) {
  json out = json::object();
  // ordered_json writes keys in the order they were added, so the order of these assignments is
  // the order in the file.
  out["path"] = companies.last_path ? json(*companies.last_path) : json(nullptr);
  out["recent"] = json::array();
  for (const auto& entry : companies.recent) out["recent"].push_back(recent_entry_json(entry));
  // Keys sorted: "path" before "recent", entries account, name, path, shared.
  // Text that isn't UTF-8 can't be written as JSON: write_recent_companies
  // refuses it, and here it is replaced rather than thrown on.
  return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The last path and the list stand or fall separately: a relative "path" is dropped while the list
// is still read, and a bad entry empties the list but leaves the last path in place.
RecentCompanies parse_recent_file(const std::string& text) {
  const json document = lib::parse_marking_repeats(text);
  if (document.is_discarded() || !document.is_object()) return {};
  RecentCompanies out;
  if (auto path = document.find("path"); path != document.end() && path->is_string())
    if (is_full_path(path->get<std::string>())) out.last_path = path->get<std::string>();
  auto recent = document.find("recent");
  if (recent == document.end() || !recent->is_array()) return out;
  for (const auto& item : *recent) {
    auto entry = entry_from_json(item);
    if (!entry) {
      out.recent.clear();  // one unreadable entry empties the whole list
      return out;
    }
    // An older version kept paths as typed; resolving one against today's
    // working folder would name some other file, so it is left out.
    if (is_full_path(entry->path)) out.recent.push_back(std::move(*entry));
  }
  return out;
}

RecentCompanies read_recent_companies(const app_state::AppState& app) {
  std::lock_guard lock(recent_file_mutex());
  return read_unlocked(app);
}

// Takes no lock itself; update_recent_companies calls it with the mutex held. The names are
// checked before anything is touched, so a refused list leaves the old file as it was.
lib::Status write_recent_companies(const app_state::AppState& app, const RecentCompanies& companies) {
  if (!app.folders.config) return lib::fail(kNoConfigFolderText);
  // A file name may be any bytes; the list keeps only paths it can write back.
  for (const auto& entry : companies.recent)
    if (!lib::is_valid_utf8(entry.path) || !lib::is_valid_utf8(entry.name))
      return lib::fail("The name of " + lib::lossy_text(entry.path) + " isn't UTF-8 text, so it can't be kept among the recent companies.");
  // With an error_code a failure comes back as a status instead of an exception, and a folder that
  // already exists is no error.
  std::error_code error;
  fs::create_directories(*app.folders.config, error);
  if (error) return lib::fail(error.message());
  return lib::write_file_atomically(*app.folders.config / kRecentFile, recent_file_text(companies));
}

lib::Status update_recent_companies(const app_state::AppState& app, const std::function<void(RecentCompanies&)>& change) {
  std::lock_guard lock(recent_file_mutex());
  RecentCompanies companies = read_unlocked(app);
  change(companies);
  return write_recent_companies(app, companies);
}

lib::Status remember_recent(const app_state::AppState& app, const RecentCompany& entry) {
  return update_recent_companies(app, [&](RecentCompanies& companies) {
    // Erasing first makes a reopened company move to the front instead of appearing twice. With 8
    // other companies listed, the insert makes 9 and the resize drops the oldest.
    std::erase_if(companies.recent, [&](const RecentCompany& old) { return old.path == entry.path; });
    companies.recent.insert(companies.recent.begin(), entry);
    if (companies.recent.size() > kRecentKept) companies.recent.resize(kRecentKept);
    companies.last_path = entry.path;
  });
}

lib::Result<json> recent_companies(app_state::AppState& app, const lib::Args&) {
  json listing = json::array();
  for (const auto& entry : read_recent_companies(app).recent) {
    // Entries this account may not open are only hidden from the listing; they stay in the file.
    if (!account_may_open(app, entry.account, entry.shared)) continue;
    json item = json::object();
    item["exists"] = lib::metadata_readable(entry.path);
    item["name"] = entry.name;
    item["path"] = entry.path;
    listing.push_back(std::move(item));
  }
  return listing;
}

lib::Result<json> forget_recent_company(app_state::AppState& app, const lib::Args& args) {
  const std::string path = args.text("path");
  if (auto full = lib::require_full_path(path); !full) return full.failure();
  // Forgetting a path that isn't listed still succeeds, and last_path keeps its value even when it
  // names the forgotten company.
  auto written = update_recent_companies(app, [&](RecentCompanies& companies) {
    std::erase_if(companies.recent, [&](const RecentCompany& entry) { return entry.path == path; });
  });
  if (!written) return written.failure();
  return json(nullptr);
}

lib::Result<json> rename_recent_company(app_state::AppState& app, const lib::Args& args) {
  const std::string name = args.text("name");
  // The path is copied out so that the file is written after the callback has returned. With no
  // company open the result is empty and the file isn't touched.
  std::optional<std::string> path = app.current_company.with([&](std::optional<app_state::OpenCompany>& open) {
    if (!open) return std::optional<std::string>();
    open->name = name;
    return std::optional<std::string>(open->path);
  });
  if (!path) return json(nullptr);
  auto written = update_recent_companies(app, [&](RecentCompanies& companies) {
    for (auto& entry : companies.recent)
      if (entry.path == *path) entry.name = name;
  });
  if (!written) return written.failure();
  return json(nullptr);
}

std::string with_recent_name(const app_state::AppState& app, const std::string& text) {
  // Each lookup reads the file again and takes the mutex, so this must not run inside a change
  // callback.
  return cipher::parse_locked_error(text, [&app](const std::string& path) -> std::optional<std::string> {
    for (const auto& entry : read_recent_companies(app).recent)
      if (entry.path == path) return entry.name;
    return std::nullopt;
  }, app.folders.data);
}

}  // namespace company
