/*
 * Turns a typed secret into a company key and puts that key where later opens can find it. One
 * command takes the key's holders from an encrypted file's header, the other from the open
 * company's database. Both refuse bad input first, then save the key to the keyring, and only
 * after that save succeeds put it in the in-memory cache. A refused keyring write therefore ends
 * the command with no key cached.
 */
#include "secure/unlock.hpp"

#include <filesystem>

#include "app_state/app_state.hpp"
#include "cipher/header.hpp"
#include "cipher/holders.hpp"
#include "cipher/keys.hpp"

namespace secure {

using json = nlohmann::ordered_json;

lib::Result<json> unlock_company_file(app_state::AppState&, const lib::Args& args) {
  const auto header = cipher::read_company_header(std::filesystem::path(args.text("path")));
  if (!header.has_header()) return lib::fail(kNotEncryptedFileText);
  const cipher::Unlock& unlock = header.unlock;
  // A shared company's copy is opened with a key made from its sync key.
  if (unlock.holders.empty()) return lib::fail(kSharedCopyText);
  auto key = cipher::unwrap_company_key(unlock.holders, unlock.check, args.text("secret"));
  if (!key) return lib::fail(kWrongSecretText);
  // Stored before the key is saved, because save_company_key leaves the keyring alone for a
  // company that asks each time. The flag is inverted: remember=false becomes ask=true.
  if (auto remember = args.optional_boolean("remember"))
    if (auto chosen = cipher::set_ask_each_time(unlock.key_id, !*remember, std::nullopt); !chosen)
      return chosen.failure();
  if (auto saved = cipher::save_company_key(unlock.key_id, *key); !saved) return saved.failure();
  cipher::remember_company_key(unlock.key_id, *key);
  return json(nullptr);
}

lib::Result<json> secure_unlock(app_state::AppState& app, const lib::Args& args) {
  auto pool = app_state::company_pool(app);
  if (!pool) return pool.failure();
  auto info = cipher::company_key_info(*pool);
  if (!info) return lib::fail(kNotProtectedText);
  auto holders = cipher::load_key_holders(*pool);
  if (!holders) return holders.failure();
  auto key = cipher::unwrap_company_key(*holders, info->key_check, args.text("secret"));
  if (!key) return lib::fail(kWrongSecretText);
  if (auto saved = cipher::save_company_key(info->key_id, *key); !saved) return saved.failure();
  cipher::remember_company_key(info->key_id, *key);
  // Comes last, so protected values stay locked when the keyring refuses the key.
  app.secure_state.set(cipher::CompanyKey{info->key_id, *key});
  return json(nullptr);
}

}  // namespace secure
