/*
 * Answers two page commands from the current account key, looked up anew on each call; a missing
 * key is an ordinary answer, null or false, and not an error.
 */
#include "keys/commands.hpp"

#include "app_state/app_state.hpp"
#include "keys/account_key.hpp"
#include "keys/fingerprint.hpp"

namespace keys {

using json = nlohmann::ordered_json;

lib::Result<json> account_key_fingerprint(app_state::AppState& app, const lib::Args&) {
  auto key = current_account_key(app);
  if (!key) return json(nullptr);
  auto fingerprint = key_fingerprint(public_key_base64(*key));
  return fingerprint ? json(*fingerprint) : json(nullptr);
}

lib::Result<json> account_key_post_quantum(app_state::AppState& app, const lib::Args&) {
  auto key = current_account_key(app);
  // key is tested first, so an empty one is never dereferenced.
  return json(key && key->has_post_quantum());
}

}  // namespace keys
