/*
 * Finds, remembers and forgets the token of the account a configuration names, with a one-entry
 * cache guarded by a mutex in front of the system keyring. On a miss sign_in_token reads the item
 * that sign_in_entry describes and caches the outcome, an absent token included.
 * cache_sign_in_token replaces that entry without writing to the keyring.
 */
#include "account/sign_in.hpp"

#include <mutex>

#include "app_state/app_state.hpp"

namespace account {

namespace {

struct TokenCache {
  std::mutex mutex;
  std::optional<std::string> identity;  // none: nothing looked up yet
  std::optional<std::string> token;
};

TokenCache& token_cache() {
  static TokenCache cache;
  return cache;
}

// The cache's key: like the account identity, but an account file without
// e-mail has one too, so its "no token" is cached as well.
std::string lookup_identity(const AccountConfig& config) {
  return config.email.value_or("") + " at " + config.server_url;
}

}  // namespace

lib::Result<platform::KeyringItem> sign_in_entry(const app_state::AppState& app, const AccountConfig& config) {
  auto identity = account_identity(config);
  if (!identity) return lib::fail(kNotSignedInText);
  const std::string product = app.config.product_name.empty() ? "Wendrosil" : app.config.product_name;
  return platform::KeyringItem{product + " server", *identity};
}

std::optional<std::string> sign_in_token(const app_state::AppState& app, const AccountConfig& config) {
  const std::string identity = lookup_identity(config);
  TokenCache& cache = token_cache();
  std::lock_guard lock(cache.mutex);
  // An empty optional never equals a string, so the first lookup goes past the cache, even for an
  // account without e-mail, whose key is " at " followed by the server address.
  if (cache.identity == identity) return cache.token;
  std::optional<std::string> token;
  if (auto entry = sign_in_entry(app, config)) {
    auto stored = platform::read_keyring_item(*entry);
    if (stored) token = std::move(*stored);
  }
  cache.identity = identity;
  cache.token = token;
  return token;
}

void cache_sign_in_token(const AccountConfig& config, std::optional<std::string> token) {
  TokenCache& cache = token_cache();
  std::lock_guard lock(cache.mutex);
  cache.identity = lookup_identity(config);
  cache.token = std::move(token);
}

void forget_sign_in(const app_state::AppState& app, const AccountConfig& config) {
  if (auto entry = sign_in_entry(app, config)) (void)platform::delete_keyring_item(*entry);
  // This call takes the cache's mutex itself; the mutex isn't recursive, so it must not be held
  // here.
  cache_sign_in_token(config, std::nullopt);
}

}  // namespace account
