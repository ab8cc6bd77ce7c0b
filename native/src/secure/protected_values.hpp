#pragma once
// Protected field values: SSNs, tax ids, bank account numbers and saved ACH
// files are stored, in a protected company, only as "enc1:" + the value sealed
// with the company key + ":" + at most its last four letters or digits (so
// lists can show "••6789" without the key). The page protects what it saves
// with secure_encrypt and opens what it reads with secure_decrypt; both use
// the key SecureState holds, and only when that key is the open company's.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app_state/command.hpp"
#include "cipher/keyed.hpp"
#include "cipher/keys.hpp"
#include "db/pool.hpp"

namespace secure {

inline constexpr std::string_view kProtectedPrefix = "enc1:";

inline constexpr const char* kProtectFirstText =
    "[protect] SSNs, tax IDs and bank account numbers are saved only encrypted. Protect this company file first "
    "(Settings → Books → Protection).";
inline constexpr const char* kLockedValuesText =
    "Sensitive information is locked on this computer. Unlock it first (the banner at the top).";

// One column that holds protected values, and the column that keys its rows.
struct ProtectedColumn {
  const char* table;
  const char* key_column;
  const char* column;
};

// Every column whose values are protected, in the order set-up protects them.
// Set-up rewrites exactly these, the status counts their plain values, and
// changes from other computers to them are taken only from an owner or admin.
inline constexpr std::array<ProtectedColumn, 7> protected_columns = {{
    {"payees", "id", "tax_id"},
    {"payees", "id", "bank_account"},
    {"employees", "payee_id", "ssn"},
    {"employees", "payee_id", "deposit_account"},
    {"employees", "payee_id", "deposit2_account"},
    {"ach_settings", "account_id", "offset_account"},
    {"ach_batches", "id", "contents"},
}};

inline bool is_protected_value(std::string_view value) { return value.starts_with(kProtectedPrefix); }

// The value's protected text under the key, with a fresh nonce each call.
std::string protect_value(const cipher::Key& key, std::string_view value);

// The value a protected text holds when it opens under the key to valid
// UTF-8; none for anything else (a text sealed with another key included).
std::optional<std::string> open_protected_value(const cipher::Key& key, std::string_view text);

// The key SecureState holds for the company open on this pool: only when it
// was unlocked for that company's key id and passes its key check. During a
// switch SecureState may still hold the previous company's key; that key is
// never used for the next company.
std::optional<cipher::Key> open_company_key(const app_state::AppState& app, const db::Pool& pool);

// What a value becomes before it is saved in a protected column: null, empty
// and protected values stay as they are; a plain value is protected with the
// open company's key, refused with kProtectFirstText in a company that isn't
// protected and with kLockedValuesText while its key isn't here.
class ValueProtector {
 public:
  ValueProtector(const app_state::AppState& app, const db::Pool& pool);
  lib::Result<std::string> protect(std::string value) const;

 private:
  bool company_protected_ = false;
  std::optional<cipher::Key> key_;
};

// {values: list of text or null} → the same list with plain values protected.
lib::Result<nlohmann::ordered_json> secure_encrypt(app_state::AppState& app, const lib::Args& args);

// {values: list of text or null} → the same list with protected values opened
// where the open company's key opens them; anything else as it came.
lib::Result<nlohmann::ordered_json> secure_decrypt(app_state::AppState& app, const lib::Args& args);

}  // namespace secure
