#pragma once
// Taking a protected company's key away from this computer: locking it now,
// and choosing whether its key may stay in the system keyring between runs.
#include <nlohmann/json.hpp>

#include "app_state/command.hpp"

namespace secure {

// → null. Forgets the open company's key here (keyring, key cache,
// SecureState). An encrypted company file is also closed and waits for its
// password, as if it had been found locked at launch; a plain one stays open
// with its protected values locked.
lib::Result<nlohmann::ordered_json> secure_lock(app_state::AppState& app, const lib::Args& args);

// {on} → null. On: the key is never kept in the keyring (it stays for this
// run). Off: it is kept there again, written now when it is unlocked here.
lib::Result<nlohmann::ordered_json> secure_ask_each_time(app_state::AppState& app, const lib::Args& args);

}  // namespace secure
