/*
 * Finds the companies whose key is wrapped with the account's password and wraps it anew when that
 * password changes. login_protected_files gathers them from the open company and the recent list.
 * A key then comes either from the old password or from SecureState, and rewrap writes the new
 * holder through the open company's pool or on a connection of its own. In both cases the rows are
 * committed before the header is rewritten from them. A company that can't follow is marked as
 * having a changed login.
 */
#include "secure/login_holders.hpp"

#include <algorithm>
#include <optional>
#include <set>

#include "account/account_config.hpp"
#include "account/password_check.hpp"
#include "cipher/header.hpp"
#include "cipher/holders.hpp"
#include "cipher/keys.hpp"
#include "cipher/login_changed.hpp"
#include "company/open.hpp"
#include "company/recent.hpp"
#include "db/sql.hpp"
#include "db/transaction.hpp"
#include "file_vfs/file_vfs.hpp"
#include "inuse/inuse.hpp"
#include "app_state/app_state.hpp"
#include "lib/text.hpp"
#include "secure/holder_rows.hpp"
#include "secure/unlock.hpp"
#include "writes/write_path.hpp"

namespace secure {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

constexpr const char* kInUseElsewhereText = "It is open on another computer.";

// A company file's protection as read for the login's sake; with the pool of
// the open company when the file is the one open now.
struct ProtectedFile {
  fs::path path;
  std::string name;
  cipher::Unlock protection;
  // Set only for the open company; rewrap chooses between the two ways of writing by it.
  std::optional<db::Pool> open_pool;
};

// Labels keep the spelling they were stored with, so blanks at the ends and ASCII case are ignored
// when comparing.
bool same_email(std::string_view a, std::string_view b) {
  return lib::equals_ignoring_ascii_case(lib::trim_white_space(a), lib::trim_white_space(b));
}

// The holders that unlock with this account's password.
std::vector<cipher::KeyHolder> login_holders(const cipher::Unlock& protection, const std::string& email) {
  std::vector<cipher::KeyHolder> found;
  for (const auto& holder : protection.holders)
    if (holder.kind == "account" && holder.label && same_email(*holder.label, email)) found.push_back(holder);
  return found;
}

// The company key, when this password opens the file's login holder.
std::optional<cipher::Key> opened_with(const ProtectedFile& file, const std::string& email, std::string_view password) {
  return cipher::unwrap_company_key(login_holders(file.protection, email), file.protection.check, password);
}

// The protection of a file that isn't open: an encrypted file's header, or
// the rows of a plain file read on a short-lived read-only connection.
std::optional<cipher::Unlock> closed_file_protection(const fs::path& path) {
  // The header comes first because it carries a copy of the holders that can be read without the
  // key, while the rows inside an encrypted file can't.
  const auto header = cipher::read_company_header(path);
  if (header.has_header()) return header.unlock;
  // Neither encrypted nor plain, so there is no database to connect to.
  if (header.kind != cipher::HeaderRead::Kind::Plain) return std::nullopt;
  auto options = file_vfs::plain_connect_options(path);
  options.read_only = true;
  // A recent entry may name a file that is gone; looking for its holders must not leave an empty
  // database in its place.
  options.create_if_missing = false;
  db::PoolOptions one;
  one.max_connections = 1;
  auto pool = db::connect_pool(options, one);
  if (!pool) return std::nullopt;
  auto protection = cipher::load_protection(*pool);
  pool->close();
  return protection;
}

// The open company (when it is open normally) and the recent companies,
// each once, that have a holder for this account's password.
std::vector<ProtectedFile> login_protected_files(app_state::AppState& app, const std::string& email) {
  std::vector<ProtectedFile> files;
  std::set<std::string> seen;
  if (auto open = app_state::company_snapshot(app); open && !open->backup_path && !open->in_use_by) {
    // Noted even when the company turns out to have no protection, so that its entry in the recent
    // list doesn't open the same file a second time.
    seen.insert(open->path);
    if (auto protection = cipher::load_protection(*open->pool))
      files.push_back({open->path, open->name, std::move(*protection), *open->pool});
  }
  for (const auto& entry : company::read_recent_companies(app).recent) {
    // The insert reports false for a path already seen, which skips the open company and repeated
    // entries. Paths are compared as text.
    if (!seen.insert(entry.path).second) continue;
    if (auto protection = closed_file_protection(entry.path))
      files.push_back({entry.path, entry.name, std::move(*protection), std::nullopt});
  }
  // Callers rely on this: rewrap takes the first login holder of a file without checking that
  // there is one.
  std::erase_if(files, [&](const ProtectedFile& file) { return login_holders(file.protection, email).empty(); });
  return files;
}

// In one transaction: the login holders of this e-mail give way to one
// holder wrapped with the new password.
lib::Status replace_login_holder(db::Connection& connection, const std::string& label,
                                 const cipher::WrappedKey& wrapped) {
  // Matches the label as it is stored, so callers pass the label read from the holder and not the
  // e-mail as the account spells it now.
  if (auto done = db::execute(connection, "DELETE FROM key_holders WHERE kind = 'account' AND label = ?",
                              json::array({label}));
      !done)
    return done.failure();
  return insert_holder(connection, "account", label, wrapped);
}

// The open company goes through the write path, as every change of it does.
lib::Status rewrap_open(app_state::AppState& app, const ProtectedFile& file, const std::string& label,
                        const cipher::WrappedKey& wrapped) {
  // A failure returned from the lambda becomes the result of in_write, and the header is then left
  // untouched.
  auto replaced = writes::in_write(app.sync_wake, *file.open_pool, [&](writes::Write& write) -> lib::Result<json> {
    if (auto done = replace_login_holder(write.connection(), label, wrapped); !done) return done.failure();
    return json(nullptr);
  });
  if (!replaced) return replaced.failure();
  return rewrite_header_from(file.path, *file.open_pool);
}

// A file that isn't open is changed on a connection of its own, unless
// another computer has it open.
lib::Status rewrap_closed(app_state::AppState& app, const ProtectedFile& file, const cipher::Key& key, const std::string& label,
                          const cipher::WrappedKey& wrapped) {
  // Looked up before connecting, so a file in use on another computer is not opened for writing at
  // all. Without a lock record the change goes ahead.
  if (auto lock = inuse::read_in_use(file.path);
      lock && inuse::held_elsewhere(*lock, inuse::device_id(app), inuse::unix_now()))
    return lib::fail(kInUseElsewhereText);
  // Protection doesn't imply an encrypted file: a plain one has holders too, for its protected
  // values. An encrypted file is opened with the same company key that is being wrapped anew.
  const bool encrypted = cipher::read_company_header(file.path).has_header();
  auto options = encrypted ? file_vfs::keyed_connect_options(file.path, key.bytes())
                           : file_vfs::plain_connect_options(file.path);
  options.create_if_missing = false;
  db::PoolOptions one;
  one.max_connections = 1;
  auto pool = db::connect_pool(options, one);
  if (!pool) return pool.failure();
  // The lambda's end gives up the transaction and the lease. The pool has a single connection, and
  // rewrite_header_from needs it to read the rows.
  lib::Status written = [&]() -> lib::Status {
    auto lease = pool->acquire();
    if (!lease) return lease.failure();
    db::Connection& connection = lease->connection();
    auto transaction = db::Transaction::begin(connection);
    if (!transaction) return transaction.failure();
    if (auto done = replace_login_holder(connection, label, wrapped); !done) return done;
    return transaction->commit();
  }();
  // Only after a successful commit, so the header never gets holders that the rows don't have.
  if (written) written = rewrite_header_from(file.path, *pool);
  pool->close();
  return written;
}

// Wraps the key for the new password and writes the new holder.
lib::Status rewrap(app_state::AppState& app, const ProtectedFile& file, const cipher::Key& key, const std::string& email,
                   std::string_view new_password) {
  const std::string label = *login_holders(file.protection, email).front().label;
  // The company key itself stays the same and only its wrapping changes, so stored values and the
  // other holders remain valid.
  const auto wrapped = cipher::wrap_company_key(key, new_password);
  if (file.open_pool) return rewrap_open(app, file, label, wrapped);
  return rewrap_closed(app, file, key, label, wrapped);
}

}  // namespace

std::vector<LoginCompany> companies_with_login(app_state::AppState& app, const std::string& email) {
  std::vector<LoginCompany> companies;
  for (auto& file : login_protected_files(app, email)) companies.push_back({file.path, file.name});
  return companies;
}

void move_login_companies(app_state::AppState& app, const std::string& email, std::string_view old_password,
                          std::string_view new_password) {
  for (const auto& file : login_protected_files(app, email)) {
    auto key = opened_with(file, email, old_password);
    // Without a key, rewrap is not called and moved is false. The mark is thus set both when the
    // old password doesn't open the holder and when writing the new one fails.
    const bool moved = key && rewrap(app, file, *key, email, new_password);
    (void)cipher::set_login_changed(app.folders.data, file.protection.key_id, !moved);
  }
}

void note_login_password(app_state::AppState& app, const std::string& email, std::string_view password) {
  // Tries the password and records the outcome without changing the company file; a password that
  // opens the holder clears an earlier mark.
  for (const auto& file : login_protected_files(app, email))
    (void)cipher::set_login_changed(app.folders.data, file.protection.key_id, !opened_with(file, email, password));
}

lib::Result<json> secure_move_to_login(app_state::AppState& app, const lib::Args& args) {
  auto record = company_to_change(app);
  if (!record) return record.failure();
  auto info = cipher::company_key_info(*record->pool);
  if (!info) return lib::fail(kNotProtectedText);
  // The key comes from the unlocked company and not from the old password, so this works even when
  // nobody remembers that password.
  auto key = cipher::secure_state_key(app.secure_state.get(), *info);
  if (!key) return lib::fail(kUnlockHereFirstText);
  // The holder is looked up by the e-mail this check answers, and a password that fails the check
  // never gets to wrap the key.
  auto email = account::check_account_password(app, args.text("password"));
  if (!email) return email.failure();
  auto protection = cipher::load_protection(*record->pool);
  if (!protection || login_holders(*protection, *email).empty()) return lib::fail(kNoLoginHolderText);
  // Carries the open company's pool, so rewrap takes the write path and not a second connection to
  // the same file.
  const ProtectedFile file{record->path, record->name, std::move(*protection), *record->pool};
  if (auto done = rewrap(app, file, *key, *email, args.text("password")); !done) return done.failure();
  (void)cipher::set_login_changed(app.folders.data, info->key_id, false);
  return json(nullptr);
}

lib::Result<json> login_companies(app_state::AppState& app, const lib::Args&) {
  json answer = json::array();
  const auto email = account::load_account_config(app).email;
  // Nobody signed in is an empty list, not a failure.
  if (!email) return answer;
  for (const auto& company : companies_with_login(app, *email))
    answer.push_back({{"path", company.path.string()}, {"name", company.name}});
  return answer;
}

}  // namespace secure
