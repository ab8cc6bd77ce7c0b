/*
 * Checks who may change a company's protection, adds holder rows, and copies the stored rows into
 * an encrypted file's header. Changed rows must be committed before rewrite_header_from runs,
 * since it reads them back through the pool.
 */
#include "secure/holder_rows.hpp"

#include <nlohmann/json.hpp>

#include "cipher/header.hpp"
#include "company/connect.hpp"
#include "company/open.hpp"
#include "db/sql.hpp"
#include "secure/protection.hpp"
#include "company/protection_role.hpp"
#include "secure/unlock.hpp"

namespace secure {

using json = nlohmann::ordered_json;

lib::Result<app_state::OpenCompany> company_to_change(const app_state::AppState& app) {
  auto record = app_state::company_snapshot(app);
  if (!record) return record.failure();
  // Checked before the person's role, so a read-only company gives this text whoever asks.
  if (record->read_only) return lib::fail(kReadOnlyBackupText);
  if (auto allowed = company::may_change_protection(*record); !allowed) return allowed.failure();
  return record;
}

lib::Status insert_holder(db::Connection& connection, const std::string& kind, const std::optional<std::string>& label,
                          const cipher::WrappedKey& wrapped) {
  // Runs on the caller's connection, so it can share a transaction with the delete of the row it
  // replaces.
  auto done = db::execute(connection, "INSERT INTO key_holders (kind, label, salt, wrapped_key) VALUES (?, ?, ?, ?)",
                          json::array({kind, label ? json(*label) : json(nullptr), wrapped.salt, wrapped.wrapped}));
  if (!done) return done.failure();
  return {};
}

lib::Status rewrite_header_from(const std::filesystem::path& path, const db::Pool& pool) {
  if (!company::has_header(path)) return {};
  auto protection = cipher::load_protection(pool);
  if (!protection) return lib::fail(kNotProtectedText);
  return cipher::update_header_slot(path, *protection);
}

}  // namespace secure
