#include "company/launch.hpp"

#include <future>

#include "app_state/app_state.hpp"
#include "cipher/conversion.hpp"
#include "company/open.hpp"
#include "company/recent.hpp"
#include "lib/file_names.hpp"

namespace company {

namespace fs = std::filesystem;

namespace {

// An encryption cut off between its two renames leaves the books only as
// "<file>.plain": put them back under the file's name before asking whether
// the file is there, or launch would pass it over for another company.
bool file_exists(const std::string& path) {
  cipher::recover_conversion(path);
  return lib::metadata_readable(path);
}

}  // namespace

lib::Result<fs::path> default_database(const app_state::AppState& app) {
  if (!app.folders.config) return lib::fail(kNoConfigFolderText);
  return *app.folders.config / kDefaultDatabaseName;
}

lib::Result<fs::path> company_at_launch(const app_state::AppState& app) {
  const RecentCompanies companies = read_recent_companies(app);
  if (companies.last_path) {
    std::optional<std::string> account;
    bool shared = false;
    for (const auto& entry : companies.recent) {
      if (lib::same_path(entry.path, *companies.last_path)) {
        account = entry.account;
        shared = entry.shared;
        break;
      }
    }
    if (file_exists(*companies.last_path) && account_may_open(app, account, shared))
      return fs::path(*companies.last_path);
  }
  return launch_fallback(app);
}

lib::Result<fs::path> launch_fallback(const app_state::AppState& app) {
  for (const auto& entry : read_recent_companies(app).recent)
    if (account_may_open(app, entry.account, entry.shared) && file_exists(entry.path)) return fs::path(entry.path);
  return default_database(app);
}

lib::Result<app_state::OpenCompany> open_at_launch(app_state::AppState& app, const fs::path& path) {
  std::promise<lib::Result<app_state::OpenCompany>> done;
  auto answer = done.get_future();
  app.runtime.spawn([&app, &done, path] { done.set_value(open_company(app, path, false)); });
  return answer.get();
}

}  // namespace company
