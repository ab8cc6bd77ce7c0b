/*
 * Decides which files may be attached to an e-mail by testing each against two folders, one in the
 * cache and one belonging to the open company.
 */
#include "mail/email_files.hpp"

#include "app_state/app_state.hpp"
#include "company/company_paths.hpp"
#include "lib/files.hpp"

namespace mail {

lib::Result<std::filesystem::path> email_folder(const app_state::AppState& app) {
  if (!app.folders.cache) return lib::fail(platform::kNoCacheFolderText);
  return *app.folders.cache / "email";
}

bool may_go_with_email(const app_state::AppState& app, const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return false;
  // Without a cache folder this test just fails, and the company's attachments still count.
  if (auto folder = email_folder(app); folder && lib::is_inside(file, *folder)) return true;
  auto company = app.current_company.get();
  return company && lib::is_inside(file, company::attachments_folder(company->path));
}

}  // namespace mail
