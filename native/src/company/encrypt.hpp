#pragma once
// The command that turns the open, protected company's file into an encrypted
// company file and reopens it; then the plain copies of its books that would
// undo the protection go too: the read-only view copies in the cache folder
// are removed and this company's plain backups are encrypted as well.
#include <nlohmann/json.hpp>

#include "app_state/command.hpp"

namespace company {

lib::Result<nlohmann::ordered_json> encrypt_company_file(app_state::AppState& app, const lib::Args& args);

}  // namespace company
