#pragma once
// The per-user settings and the first-launch flag as the page sees them.
#include <nlohmann/json.hpp>

#include "lib/dispatch.hpp"

namespace you {

lib::Result<nlohmann::ordered_json> is_first_launch(lib::App& app, const lib::Args& args);
lib::Result<nlohmann::ordered_json> finish_welcome(lib::App& app, const lib::Args& args);

// Stores the known keys of `changes` (name trimmed; theme, ledger_view and
// show_account_codes as given), keeps every other key of the file, ignores
// unknown keys of the change, then brings the open company's user_name in
// step whenever the file holds a name.
lib::Result<nlohmann::ordered_json> set_you_settings(lib::App& app, const lib::Args& args);

// What the page keeps on this computer (see page_storage.hpp): the kept
// values as an object of texts, or null when nothing was kept yet.
lib::Result<nlohmann::ordered_json> page_storage(lib::App& app, const lib::Args& args);

// Keeps each key of `changes` with its text, or forgets it when null.
lib::Result<nlohmann::ordered_json> set_page_storage(lib::App& app, const lib::Args& args);

}  // namespace you
