/*
 * Prepares the application's folders and state at start-up, then opens a company and starts the
 * background work. The order in setup_app matters: folders of the earlier identifier are carried
 * over before the first-launch test looks for files in the new ones, and before the password list
 * and a company are read from them. A failed move is only printed and start-up goes on, while a
 * failure to open any company or to start the watcher ends setup with an error.
 */
#include "app/setup.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "app_state/app_state.hpp"
#include "cipher/keys.hpp"
#include "company/launch.hpp"
#include "db/connection.hpp"
#include "inuse/inuse.hpp"
#include "lib/file_names.hpp"
#include "lib/files.hpp"
#include "sync_client/loop.hpp"
#include "sync_client/open_shared.hpp"
#include "updates/check.hpp"

namespace app {

namespace fs = std::filesystem;

namespace {

bool entry_exists(const std::optional<fs::path>& folder, const char* name) {
  if (!folder) return false;
  std::error_code error;
  // The entry itself is examined, not what it points to, so a dangling symbolic link counts as
  // existing.
  auto status = fs::symlink_status(*folder / name, error);
  return !error && fs::exists(status);
}

void report_move(const fs::path& from, const fs::path& to, const std::string& error) {
  std::fprintf(stderr, "Couldn't move %s to %s: %s\n", from.c_str(), to.c_str(), error.c_str());
}

// True when the folder holds anything besides the window state file.
bool holds_more_than_window_state(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  // Whatever is there but can't be listed counts as holding more, so clear_new_folder renames it
  // aside instead of deleting it.
  if (error) return fs::exists(fs::symlink_status(folder, error));
  for (const auto& entry : entries)
    if (entry.path().filename() != ".window-state.json") return true;
  return false;
}

// A free name beside the folder: "<name> before carry-over <YYYYMMDD-HHMMSS>".
fs::path aside_name(const fs::path& folder) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = folder.filename().string() + " before carry-over " + stamp;
  fs::path candidate = folder.parent_path() / base;
  std::error_code error;
  // If the name is taken, for example by a second run within the same second, " 2", " 3" and so on
  // is added until a free one is found.
  for (int n = 2; fs::exists(fs::symlink_status(candidate, error)); ++n)
    candidate = folder.parent_path() / (base + " " + std::to_string(n));
  return candidate;
}

// Clears the place of the new folder. A folder that holds only the window
// state is deleted; one that holds more is renamed aside, so nothing the user
// made there is lost.
lib::Status clear_new_folder(const fs::path& folder) {
  std::error_code error;
  if (!fs::exists(fs::symlink_status(folder, error))) return {};
  if (holds_more_than_window_state(folder)) {
    fs::rename(folder, aside_name(folder), error);
  } else {
    fs::remove_all(folder, error);
  }
  if (error) return lib::fail(error.message());
  return {};
}

// Adjusts the paths in the company.json that came along with the folder, since they may still
// point to the old place. A file that is missing or isn't valid JSON is left alone.
void rebase_recent_file(const fs::path& old_folder, const fs::path& new_folder) {
  const fs::path file = new_folder / "company.json";
  auto text = lib::read_text_file(file);
  if (!text) return;
  // With exceptions turned off, bad JSON gives a discarded value instead of a throw.
  auto document = nlohmann::ordered_json::parse(*text, nullptr, false);
  if (document.is_discarded()) return;
  if (document.is_object()) {
    if (document.contains("path")) rebase_recent_path(old_folder, new_folder, document["path"]);
    if (auto recent = document.find("recent"); recent != document.end() && recent->is_array())
      for (auto& entry : *recent)
        if (entry.is_object() && entry.contains("path")) rebase_recent_path(old_folder, new_folder, entry["path"]);
  }
  const std::string rewritten = document.dump();  // compact, members in ascending order
  if (rewritten == *text) return;
  if (auto written = lib::write_file_atomically(file, rewritten); !written) report_move(old_folder, new_folder, written.error());
}

void load_ask_each_time(const app_state::AppState& app) {
  if (!app.folders.config) return;
  const fs::path file = *app.folders.config / "ask-for-password.json";
  auto text = lib::read_text_file(file);
  // Without a readable file the list is replaced by an empty one.
  cipher::replace_ask_each_time(text ? cipher::parse_ask_each_time(*text) : std::vector<std::string>{});
  cipher::set_ask_each_time_file(file);
}

}  // namespace

void connect_modules(app_state::AppState& app) { sync_client::install_shared_company_steps(app); }

// A folder that isn't set counts as holding no file, so with neither folder set this is a first
// launch.
bool decide_first_launch(const app_state::AppState& app) {
  return !entry_exists(app.folders.config, "company.json") && !entry_exists(app.folders.data, "you.json") &&
         !entry_exists(app.folders.data, "account.json");
}

// Compares and replaces whole path parts, not characters. With "/data/old" as the old folder and
// "/data/new" as the new one, "/data/old/books/a.wsl" loses its first three parts ("/", "data",
// "old") and becomes "/data/new/books/a.wsl". Values that aren't text or lie outside the old
// folder stay as they are.
void rebase_recent_path(const fs::path& old_folder, const fs::path& new_folder, nlohmann::ordered_json& value) {
  if (!value.is_string()) return;
  const fs::path path = value.get<std::string>();
  if (!lib::starts_with_folder(path, old_folder)) return;
  auto count = [](const fs::path& p) {
    std::size_t n = 0;
    // A trailing slash yields an empty part; it and "." are skipped here and in the loop below, so
    // both count alike.
    for (const auto& part : p) n += !part.empty() && part != ".";
    return n;
  };
  std::size_t skip = count(old_folder);
  fs::path rebased = new_folder;
  for (const auto& part : path) {
    if (part.empty() || part == ".") continue;
    if (skip > 0) {
      --skip;
      continue;
    }
    rebased /= part;
  }
  value = rebased.string();
}

void carry_over_folder(const fs::path& new_folder, const std::string& earlier_identifier) {
  // The old folder is sought beside the new one, which needs a parent; a root folder is its own
  // parent.
  if (!new_folder.has_parent_path() || new_folder.parent_path() == new_folder) return;
  const fs::path old_folder = new_folder.parent_path() / earlier_identifier;
  std::error_code error;
  if (!fs::is_directory(fs::status(old_folder, error))) return;
  // A company.json marks the new folder as already in use, so nothing is carried over onto it.
  if (fs::exists(fs::symlink_status(new_folder / "company.json", error))) return;
  if (auto cleared = clear_new_folder(new_folder); !cleared) {
    report_move(old_folder, new_folder, cleared.error());
    return;
  }
  fs::rename(old_folder, new_folder, error);
  if (error) {
    // A rename can't cross file systems, among other failures, so copying is the second try.
    if (auto copied = lib::copy_folder(old_folder, new_folder); !copied) {
      report_move(old_folder, new_folder, copied.error());
      return;
    }
  }
  rebase_recent_file(old_folder, new_folder);
}

void carry_over_data(const app_state::AppState& app) {
  if (!app.config.is_release_build()) return;
  std::optional<fs::path> previous;
  for (const auto& folder : {app.folders.config, app.folders.data}) {
    // Configuration and data may share one folder, which is then handled once.
    if (!folder || (previous && *previous == *folder)) continue;
    previous = folder;
    carry_over_folder(*folder, app.config.earlier_identifier);
  }
}

lib::Status open_launch_company(app_state::AppState& app) {
  if (!db::cipher_version_ok()) return lib::fail("The SQLCipher library in this build can't open company files safely.");
  auto path = company::company_at_launch(app);
  if (!path) return path.failure();
  auto opened = company::open_at_launch(app, *path);
  if (opened) return {};
  // A locked company isn't a failure: its message is kept in locked_at_launch and setup goes on
  // without trying the default database. After any other error the default database is tried, and
  // only its failure ends setup.
  if (opened.error().starts_with("[locked] ")) {
    app.locked_at_launch.set(opened.error());
    return {};
  }
  auto fallback = company::default_database(app);
  if (!fallback) return fallback.failure();
  auto reopened = company::open_at_launch(app, *fallback);
  if (!reopened) return reopened.failure();
  return {};
}

lib::Status setup_app(app_state::AppState& app) {
  carry_over_data(app);
  app.first_launch.store(decide_first_launch(app));
  load_ask_each_time(app);
  if (auto opened = open_launch_company(app); !opened) return opened;
  if (auto watching = inuse::start_watcher(app); !watching) return watching;
  // Reached only once a company is open or reported as locked and the watcher runs; an earlier
  // failure returns before any loop is started.
  sync_client::spawn_sync_loop(app);
  if (app.config.is_release_build()) updates::spawn_update_loop(app);
  return {};
}

}  // namespace app
