/*
 * Carries out the page's commands for creating, opening and asking about company files, and
 * answers in JSON. Creating and opening both check the path first, then hand over to open_company,
 * which leaves the company in the shared app state; the two queries read it from there. A new
 * company is renamed only after it is open, because the rename goes through the open company's
 * pool. Failures are passed up as texts.
 */
#include "company/commands.hpp"

#include <cstring>
#include <filesystem>
#include <string_view>

#include "app_state/app_state.hpp"
#include "cipher/conversion.hpp"
#include "company/company_paths.hpp"
#include "company/open.hpp"
#include "company/recent.hpp"
#include "lib/file_names.hpp"

namespace company {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

// Trims Unicode white space at both ends (the ASCII blanks, no-break and the
// other space characters a name field can carry).
std::string trim_unicode(const std::string& text) {
  // UTF-8 byte sequences of two or three bytes. Each starts with a lead byte, so a match at the
  // end of a text can't begin in the middle of another character.
  static const char* const spaces[] = {
      "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
      "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
      "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
      "\xE3\x80\x80"};
  // Answers the length in bytes of one space, or 0 when there is none, which ends the trimming
  // loop. For a no-break space before "Acme" that is 2.
  auto space_at_start = [&](std::string_view s) -> std::size_t {
    if (!s.empty() && std::string_view(" \t\n\v\f\r").find(s.front()) != std::string_view::npos) return 1;
    for (const char* space : spaces)
      if (s.starts_with(space)) return std::strlen(space);
    return 0;
  };
  auto space_at_end = [&](std::string_view s) -> std::size_t {
    if (!s.empty() && std::string_view(" \t\n\v\f\r").find(s.back()) != std::string_view::npos) return 1;
    for (const char* space : spaces)
      if (s.ends_with(space)) return std::strlen(space);
    return 0;
  };
  std::string_view view(text);
  while (std::size_t n = space_at_start(view)) view.remove_prefix(n);
  while (std::size_t n = space_at_end(view)) view.remove_suffix(n);
  // Copied out, since the view points into the caller's text. A text of spaces alone comes back
  // empty.
  return std::string(view);
}

lib::Status rename_company(const db::Pool& pool, const std::string& name) {
  auto lease = pool.acquire();
  if (!lease) return lease.failure();
  auto update = (*lease)->prepare("UPDATE company SET name = ?1 WHERE id = 1");
  if (!update) return update.failure();
  // The name is bound, not pasted into the SQL, so quotes in it need no escaping.
  if (auto bound = update->bind_text(1, name); !bound) return bound;
  return update->run();
}

}  // namespace

lib::Result<json> new_company_file(app_state::AppState& app, const lib::Args& args) {
  // company_folder_path refuses a relative path before it makes any folder.
  auto place = company_folder_path(with_company_extension(args.text("path")));
  // The company's folder may exist from here on, even when a later step fails.
  if (!place) return place.failure();
  std::error_code error;
  // Looks at the entry itself without following it, so a link to a missing file also counts as a
  // taken name.
  if (fs::exists(fs::symlink_status(*place, error)))
    return lib::fail("A file with that name already exists. Choose a different name.");
  auto opened = open_company(app, *place, false);
  if (!opened) return opened.failure();
  const std::string name = trim_unicode(args.text("name"));
  // A blank name leaves the one the new file came with.
  if (!name.empty()) {
    auto pool = app_state::company_pool(app);
    if (!pool) return pool.failure();
    if (auto renamed = rename_company(*pool, name); !renamed) return renamed.failure();
    // The recent list shows the chosen name, not the "My Company" read at the open.
    (void)update_recent_companies(app, [&](RecentCompanies& companies) {
      for (auto& entry : companies.recent)
        if (entry.path == opened->path) entry.name = name;
    });
  }
  // Taken anew, because opened dates from before the rename.
  auto current = app_state::company_snapshot(app);
  if (!current) return current.failure();
  return company_info(*current);
}

lib::Result<json> open_company_file(app_state::AppState& app, const lib::Args& args) {
  const fs::path path = args.text("path");
  // Comes before the recovery below, which may move files at this path.
  if (auto full = lib::require_full_path(path); !full) return full.failure();
  // Encrypting cut off between its two renames leaves the books only under
  // "….plain": they are put back before the file is looked for.
  cipher::recover_conversion(path);
  if (!lib::metadata_readable(path)) return lib::fail("That file doesn't exist.");
  auto opened = open_company(app, path, args.optional_boolean("force").value_or(false));
  if (!opened) return opened.failure();
  return company_info(*opened);
}

lib::Result<json> current_company(app_state::AppState& app, const lib::Args&) {
  auto current = app_state::company_snapshot(app);
  if (!current) return current.failure();
  return company_info(*current);
}

lib::Result<json> daily_backup_state(app_state::AppState& app, const lib::Args&) {
  auto current = app.current_company.get();
  // No open company is an ordinary answer of null here, whereas current_company passes on a
  // failure.
  if (!current) return json(nullptr);
  auto state = app.daily_backups.state_of(current->path);
  return state ? app_state::daily_backup_json(*state) : json(nullptr);
}

}  // namespace company
