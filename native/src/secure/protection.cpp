#include "secure/protection.hpp"

#include <algorithm>
#include <filesystem>

#include "account/password_check.hpp"
#include "app_state/app_state.hpp"
#include "cipher/header.hpp"
#include "cipher/holders.hpp"
#include "cipher/keys.hpp"
#include "cipher/login_changed.hpp"
#include "company/connect.hpp"
#include "company/protection_role.hpp"
#include "db/sql.hpp"
#include "secure/holder_rows.hpp"
#include "secure/protected_values.hpp"
#include "secure/unlock.hpp"
#include "writes/write_path.hpp"

namespace secure {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

// A new holder of the company key: its kind and, for the online account, the
// account's e-mail.
struct HolderChoice {
  std::string kind;
  std::optional<std::string> label;
};

// Unicode scalar values, not bytes: "10 characters" is what the person counts.
std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// The holder the person chose: a password of this file's own (long enough), or
// the online account's password, which the account server must accept first.
lib::Result<HolderChoice> choose_holder(app_state::AppState& app, const std::string& kind, const std::string& password,
                                        const char* other_kind_text) {
  if (kind == "account") {
    auto email = account::check_account_password(app, password);
    if (!email) return email.failure();
    return HolderChoice{kind, std::move(*email)};
  }
  if (kind == "password") {
    if (character_count(password) < 10) return lib::fail(kShortPasswordText);
    return HolderChoice{kind, std::nullopt};
  }
  return lib::fail(other_kind_text);
}

lib::Status set_company_key(db::Connection& connection, const std::string& key_id, const std::string& key_check) {
  auto done = db::execute(connection, "UPDATE company SET key_id = ?, key_check = ? WHERE id = 1",
                          json::array({key_id, key_check}));
  if (!done) return done.failure();
  return {};
}

// The plain values of one protected column: (row key, value).
lib::Result<std::vector<std::pair<std::int64_t, std::string>>> plain_values(db::Connection& connection,
                                                                            const ProtectedColumn& column) {
  const std::string sql = std::string("SELECT ") + column.key_column + ", " + column.column + " FROM " +
                          column.table + " WHERE " + column.column + " IS NOT NULL AND " + column.column +
                          " <> '' AND " + column.column + " NOT LIKE '" + std::string(kProtectedPrefix) + "%'";
  auto statement = connection.prepare(sql);
  if (!statement) return statement.failure();
  std::vector<std::pair<std::int64_t, std::string>> rows;
  for (;;) {
    auto row = statement->step();
    if (!row) return row.failure();
    if (!*row) return rows;
    rows.emplace_back(statement->column_int64(0), statement->column_text(1));
  }
}

// Rewrites every plain value of the protected columns in protected form;
// answers how many were rewritten.
lib::Result<std::int64_t> protect_stored_values(db::Connection& connection, const cipher::Key& key) {
  std::int64_t rewritten = 0;
  for (const auto& column : protected_columns) {
    auto rows = plain_values(connection, column);
    if (!rows) return rows.failure();
    auto update = connection.prepare(std::string("UPDATE ") + column.table + " SET " + column.column +
                                     " = ? WHERE " + column.key_column + " = ?");
    if (!update) return update.failure();
    for (auto& [row_key, value] : *rows) {
      update->reset();
      if (auto bound = update->bind_text(1, protect_value(key, value)); !bound) return bound.failure();
      if (auto bound = update->bind_int64(2, row_key); !bound) return bound.failure();
      if (auto done = update->run(); !done) return done.failure();
      cipher::wipe_bytes(value.data(), value.size());
      ++rewritten;
    }
  }
  return rewritten;
}

// Rebuilds the file so that no free page keeps an old plain value, then
// empties a write-ahead log, whose frames would keep them too.
lib::Status rebuild_without_plain_pages(const db::Pool& pool) {
  auto turn = pool.writer_turn();
  if (!turn) return turn.failure();
  auto lease = pool.acquire();
  if (!lease) return lease.failure();
  if (auto vacuumed = (*lease)->exec("VACUUM"); !vacuumed) return vacuumed;
  return (*lease)->exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

// Keeps the key on this computer for the open company: the keyring (unless
// it asks each time), the key cache and SecureState.
lib::Status keep_key_here(app_state::AppState& app, const std::string& key_id, const cipher::Key& key) {
  if (auto saved = cipher::save_company_key(key_id, key); !saved) return saved;
  cipher::remember_company_key(key_id, key);
  app.secure_state.set(cipher::CompanyKey{key_id, key});
  return {};
}

// The path of the open company when it is open normally: not a backup view,
// not a view of a file in use elsewhere.
std::optional<fs::path> open_company_path(const app_state::OpenCompany& record) {
  if (record.backup_path || record.in_use_by) return std::nullopt;
  return fs::path(record.path);
}

// An encrypted company file carries its holders in its header too: the new
// ones go into the header's other slot.
lib::Status rewrite_header(const app_state::OpenCompany& record) {
  auto path = open_company_path(record);
  if (!path) return {};
  return rewrite_header_from(*path, *record.pool);
}

lib::Result<json> holders_json(const db::Pool& pool) {
  auto lease = pool.acquire();
  if (!lease) return lease.failure();
  auto statement = (*lease)->prepare("SELECT kind, label FROM key_holders ORDER BY id");
  if (!statement) return statement.failure();
  json holders = json::array();
  for (;;) {
    auto row = statement->step();
    if (!row) return row.failure();
    if (!*row) return holders;
    holders.push_back(
        {{"kind", statement->column_text(0)},
         {"label", statement->column_is_null(1) ? json(nullptr) : json(statement->column_text(1))}});
  }
}

bool has_login_holder(const json& holders) {
  return std::any_of(holders.begin(), holders.end(), [](const json& holder) { return holder["kind"] == "account"; });
}

// How many non-empty values of the protected columns are not protected yet.
lib::Result<std::int64_t> count_plain_values(const db::Pool& pool) {
  auto lease = pool.acquire();
  if (!lease) return lease.failure();
  std::int64_t plain = 0;
  for (const auto& column : protected_columns) {
    const std::string sql = std::string("SELECT COUNT(*) FROM ") + column.table + " WHERE " + column.column +
                            " IS NOT NULL AND " + column.column + " <> '' AND " + column.column + " NOT LIKE '" +
                            std::string(kProtectedPrefix) + "%'";
    auto value = (*lease)->query_value(sql);
    if (!value) return value.failure();
    plain += value->is_number_integer() ? value->get<std::int64_t>() : 0;
  }
  return plain;
}

}  // namespace

lib::Result<json> secure_enable(app_state::AppState& app, const lib::Args& args) {
  auto record = company_to_change(app);
  if (!record) return record.failure();
  const db::Pool& pool = *record->pool;
  if (cipher::company_key_info(pool)) return lib::fail(kAlreadyProtectedText);
  auto holder = choose_holder(app, args.text("kind"), args.text("password"), kChooseHowToProtectText);
  if (!holder) return holder.failure();

  const cipher::Key key = cipher::random_key();
  const std::string key_id = cipher::new_key_id();
  const std::string key_check = cipher::make_key_check(key);
  std::string recovery_key = cipher::new_recovery_code();
  const auto by_password = cipher::wrap_company_key(key, args.text("password"));
  const auto by_recovery = cipher::wrap_company_key(key, recovery_key);

  auto encrypted = writes::in_write(app.sync_wake, pool, [&](writes::Write& write) -> lib::Result<std::int64_t> {
    db::Connection& connection = write.connection();
    if (auto done = insert_holder(connection, holder->kind, holder->label, by_password); !done)
      return done.failure();
    if (auto done = insert_holder(connection, "recovery", std::nullopt, by_recovery); !done) return done.failure();
    if (auto done = set_company_key(connection, key_id, key_check); !done) return done.failure();
    return protect_stored_values(connection, key);
  });
  if (!encrypted) return encrypted.failure();
  // From here the company is protected. A failure leaves it locked on this
  // computer until the password unlocks it.
  if (auto rebuilt = rebuild_without_plain_pages(pool); !rebuilt) return rebuilt.failure();
  if (auto kept = keep_key_here(app, key_id, key); !kept) return kept.failure();
  json answer = {{"recovery_key", recovery_key}, {"encrypted", *encrypted}};
  cipher::wipe_bytes(recovery_key.data(), recovery_key.size());
  return answer;
}

lib::Result<json> secure_change_password(app_state::AppState& app, const lib::Args& args) {
  auto record = company_to_change(app);
  if (!record) return record.failure();
  const db::Pool& pool = *record->pool;
  auto info = cipher::company_key_info(pool);
  if (!info) return lib::fail(kNotProtectedText);
  auto holders = cipher::load_key_holders(pool);
  if (!holders) return holders.failure();
  auto key = cipher::unwrap_company_key(*holders, info->key_check, args.text("secret"));
  if (!key) return lib::fail(kWrongSecretText);
  auto holder = choose_holder(app, args.text("kind"), args.text("password"), kChooseHowToUnlockText);
  if (!holder) return holder.failure();
  const auto wrapped = cipher::wrap_company_key(*key, args.text("password"));

  // The recovery holder made at set-up stays: it unlocks every copy of the
  // books, old backups included.
  auto replaced = writes::in_write(app.sync_wake, pool, [&](writes::Write& write) -> lib::Result<json> {
    if (auto done = write.connection().exec("DELETE FROM key_holders WHERE kind <> 'recovery'"); !done)
      return done.failure();
    if (auto done = insert_holder(write.connection(), holder->kind, holder->label, wrapped); !done)
      return done.failure();
    return json(nullptr);
  });
  if (!replaced) return replaced.failure();
  if (auto rewritten = rewrite_header(*record); !rewritten) return rewritten.failure();
  if (auto kept = keep_key_here(app, info->key_id, *key); !kept) return kept.failure();
  // The holders are new: none of them wants an earlier login password. The
  // mark only shapes a hint, so a failure to rewrite it is not the change's.
  (void)cipher::set_login_changed(app.folders.data, info->key_id, false);
  return json(nullptr);
}

lib::Result<json> secure_status(app_state::AppState& app, const lib::Args&) {
  auto record = app_state::company_snapshot(app);
  if (!record) return record.failure();
  const db::Pool& pool = *record->pool;
  const auto info = cipher::company_key_info(pool);
  const bool enabled = info.has_value();
  json holders = json::array();
  std::int64_t plain = 0;
  if (enabled) {
    auto read = holders_json(pool);
    if (!read) return read.failure();
    holders = std::move(*read);
  } else {
    auto counted = count_plain_values(pool);
    if (!counted) return counted.failure();
    plain = *counted;
  }
  const auto path = open_company_path(*record);
  json answer = json::object();
  answer["enabled"] = enabled;
  answer["unlocked"] = enabled && cipher::secure_state_key(app.secure_state.get(), *info).has_value();
  answer["holders"] = std::move(holders);
  answer["plain"] = plain;
  answer["file_encrypted"] = path && company::has_header(*path);
  answer["ask_each_time"] = enabled && cipher::is_ask_each_time(info->key_id);
  // Only when it holds: the Wendrosil-login holder wants the earlier password.
  if (enabled && has_login_holder(answer["holders"]) && cipher::login_changed(app.folders.data, info->key_id))
    answer["login_changed"] = true;
  return answer;
}

}  // namespace secure
