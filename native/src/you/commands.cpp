/*
 * Answers the page's commands for the first-launch flag, the user's settings and the page's kept
 * values. The flag is held in the app's memory, while the other two are files in the data folder,
 * changed through change_you_settings and change_page_storage. A settings change is merged inside
 * a callback, and the company's user name is updated only after the write has succeeded.
 */
#include "you/commands.hpp"

#include <string>
#include <string_view>

#include "company/user_name.hpp"
#include "lib/app.hpp"
#include "lib/text.hpp"
#include "you/page_storage.hpp"
#include "you/you.hpp"

namespace you {

namespace {

using ordered_json = nlohmann::ordered_json;

// The keys the page may set; anything else in a change is ignored, so a page
// can't fill the file with keys nothing reads.
bool is_settable(std::string_view key) {
  return key == "name" || key == "theme" || key == "ledger_view" || key == "show_account_codes";
}

// Works in place, so keys the change doesn't mention survive. A name that isn't a text, such as
// null, is stored as given, without trimming.
void merge_changes(ordered_json& settings, const ordered_json& changes) {
  for (const auto& [key, value] : changes.items()) {
    if (!is_settable(key)) continue;
    if (key == "name" && value.is_string())
      settings[key] = std::string(lib::trim_white_space(value.get<std::string>()));
    else
      settings[key] = value;
  }
}

}  // namespace

lib::Result<ordered_json> is_first_launch(lib::App& app, const lib::Args&) {
  return ordered_json(app.first_launch.load());
}

lib::Result<ordered_json> finish_welcome(lib::App& app, const lib::Args&) {
  app.first_launch.store(false);
  return ordered_json(nullptr);
}

lib::Result<ordered_json> set_you_settings(lib::App& app, const lib::Args& args) {
  const ordered_json& changes = args.json("changes");
  bool holds_name = false;
  auto written = change_you_settings(app.folders.data, [&](ordered_json& settings) {
    merge_changes(settings, changes);
    // Asked of the merged settings, not of the change, so changing just the theme also brings the
    // company's name in step.
    holds_name = settings.contains("name");
  });
  if (!written) return written.failure();
  if (holds_name) company::update_company_user_name(app);
  return ordered_json(nullptr);
}

lib::Result<ordered_json> page_storage(lib::App& app, const lib::Args&) {
  return read_page_storage(app.folders.data).value_or(ordered_json(nullptr));
}

lib::Result<ordered_json> set_page_storage(lib::App& app, const lib::Args& args) {
  auto kept = change_page_storage(app.folders.data, args.json("changes"));
  if (!kept) return kept.failure();
  return ordered_json(nullptr);
}

}  // namespace you
