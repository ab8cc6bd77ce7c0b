#include "company/backup_view.hpp"

#include <filesystem>
#include <mutex>

#include "app_state/app_state.hpp"
#include "company/backups.hpp"
#include "company/backups_compare.hpp"
#include "company/connect.hpp"
#include "company/launch.hpp"
#include "company/open.hpp"
#include "lib/file_names.hpp"

namespace company {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

lib::Result<json> view_backup(app_state::AppState& app, const lib::Args& args) {
  const fs::path backup(args.text("backupPath"));
  if (auto full = lib::require_full_path(backup); !full) return full.failure();
  // Checks the file is there and opens as a company database, and reads its
  // schema version; nothing is compared with the open company.
  auto summary = compare_backup(backup, std::nullopt);
  if (!summary) return summary.failure();
  if (summary->newer_app) return lib::fail(kBackupFromNewerAppText);
  if (!app.folders.cache) return lib::fail(kNoCacheFolderText);

  // Making the copy empties the view folder, whose copy may be the current
  // company: no other switch may run meanwhile.
  std::lock_guard switching(app.company_switch);
  auto copy = open_view_copy(backup, *app.folders.cache / kBackupViewFolder);
  if (!copy) return copy.failure();
  app_state::OpenCompany record;
  record.url = "sqlite:" + copy->copy_path.string();
  record.path = copy->copy_path.string();
  record.name = copy->name;
  record.backup_path = display_text(backup);
  record.pool = copy->pool;
  record.read_only = true;
  return company_info(make_current(app, std::move(record)));
}

lib::Result<json> close_backup_view(app_state::AppState& app, const lib::Args&) {
  std::lock_guard switching(app.company_switch);
  auto launch = company_at_launch(app);
  if (!launch) return launch.failure();
  auto opened = open_company(app, fs::path(*launch), false);
  if (!opened) return opened.failure();
  return company_info(*opened);
}

}  // namespace company
