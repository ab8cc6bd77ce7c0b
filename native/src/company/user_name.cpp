/*
 * Copies the name one way per call, holding one pooled connection throughout. A "name" setting
 * that isn't a string counts as absent.
 */
#include "company/user_name.hpp"

#include <filesystem>

#include "lib/text.hpp"
#include "lib/app.hpp"
#include "lib/files.hpp"
#include "you/you.hpp"

namespace company {

void sync_user_name(const lib::App& app, const db::Pool& pool) {
  auto lease = pool.acquire();
  if (!lease) return;
  const auto settings = you::read_you_settings(app.folders.data);
  if (auto name = settings.find("name"); name != settings.end() && name->is_string()) {
    // IS NOT treats NULL as a value, so a NULL user_name is replaced too, while an equal name
    // changes no row.
    auto update = (*lease)->prepare("UPDATE company SET user_name = ?1 WHERE id = 1 AND user_name IS NOT ?1");
    if (update && update->bind_text(1, name->get<std::string>())) (void)update->run();
    return;
  }
  auto stored = (*lease)->query_value("SELECT user_name FROM company WHERE id = 1");
  if (!stored || !stored->is_string()) return;
  const std::string name = std::string(lib::trim_blanks(stored->get<std::string>()));
  if (name.empty() || !app.folders.data) return;
  // The settings are read again right before writing, so their other keys are kept.
  auto fresh = you::read_you_settings(app.folders.data);
  fresh["name"] = name;
  std::error_code ignored;
  std::filesystem::create_directories(*app.folders.data, ignored);
  (void)lib::write_file_atomically(*app.folders.data / "you.json", fresh.dump());
}

}  // namespace company
