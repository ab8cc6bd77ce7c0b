/*
 * Opens the store and carries out its account, sign-in token and password work. The constructor
 * migrates the database before any other method can run; after that a method borrows a connection
 * from the pool, which its lease returns when the method ends. Changes made of several statements
 * go through in_transaction(), so they take effect together or not at all. Rows that describe an
 * account are turned into a User by rows::user, which relies on the order of the selected columns.
 */
#include "store/store.hpp"

#include "store/migrations.hpp"
#include "store/store_rows.hpp"

namespace store {

// The snapshot folder lies beside the database file: data/server.db gives data/snapshots.
std::unique_ptr<Store> Store::open_sqlite(const std::filesystem::path& path, std::size_t connections) {
  // The path is captured by value because the pool calls the opener again long after this method
  // has returned. The store:: prefix picks the free function that opens one connection; without it
  // the name would mean this static method.
  return std::make_unique<Store>([path] { return store::open_sqlite(path); }, connections,
                                 path.parent_path() / "snapshots");
}

std::unique_ptr<Store> Store::open_postgres(const std::string& url, std::size_t connections) {
  return std::make_unique<Store>([url] { return store::open_postgres(url); }, connections);
}

Store::Store(Pool::Opener opener, std::size_t connections, std::optional<std::filesystem::path> snapshot_folder)
    : pool_(std::move(opener), connections), snapshot_folder_(std::move(snapshot_folder)) {
  // This opens the pool's first connection, so a database that can't be reached or migrated fails
  // the construction instead of the first request.
  auto connection = pool_.acquire();
  migrate(*connection);
}

// --- Accounts ------------------------------------------------------------------

std::optional<User> Store::user_by_email(const std::string& email) {
  auto connection = pool_.acquire();
  // The address is compared as given; trimming and lower-casing are up to the caller.
  auto found = connection->query(std::string("SELECT ") + rows::kUserColumns + " FROM users WHERE email = $1", {email});
  if (found.empty()) return std::nullopt;
  return rows::user(found.front());
}

std::optional<User> Store::user_by_id(std::int64_t id) {
  auto connection = pool_.acquire();
  auto found = connection->query(std::string("SELECT ") + rows::kUserColumns + " FROM users WHERE id = $1", {id});
  if (found.empty()) return std::nullopt;
  return rows::user(found.front());
}

std::optional<std::int64_t> Store::add_unconfirmed_user(const std::string& email, const std::string& name,
                                                        const std::string& login_hash, std::int64_t now) {
  auto connection = pool_.acquire();
  return in_transaction(*connection, [&]() -> std::optional<std::int64_t> {
    // The replaced account's codes, keys and tokens belonged to whoever
    // registered it before; none of them carries over.
    auto replaced = connection->query("SELECT id FROM users WHERE email = $1 AND email_verified = 0", {email});
    for (const Row& row : replaced) {
      // Only the users row is named here; what hangs on it goes by the foreign keys' cascade.
      connection->execute("DELETE FROM users WHERE id = $1", {row.integer(0)});
    }
    // A confirmed account isn't touched by the deletion above, so its address conflicts here, no
    // id is returned and the method answers none. The conflict clause also covers another process
    // adding the same address in between.
    auto added = connection->query(
        "INSERT INTO users (email, name, login_hash, email_verified, created_at) VALUES ($1, $2, $3, 0, $4) "
        "ON CONFLICT (email) DO NOTHING RETURNING id",
        {email, name, login_hash, now});
    if (added.empty()) return std::nullopt;
    return added.front().integer(0);
  });
}

void Store::confirm_email(std::int64_t user_id) {
  auto connection = pool_.acquire();
  connection->execute("UPDATE users SET email_verified = 1 WHERE id = $1", {user_id});
}

void Store::accept_terms(std::int64_t user_id, const std::string& version, const std::optional<std::string>& how,
                         const std::optional<std::string>& app_version, std::int64_t now) {
  auto connection = pool_.acquire();
  // The four columns are written together, so a later acceptance overwrites the earlier one.
  connection->execute(
      "UPDATE users SET terms_accepted = $2, terms_how = $3, terms_app_version = $4, terms_accepted_at = $5 "
      "WHERE id = $1",
      {user_id, version, rows::maybe(how), rows::maybe(app_version), now});
}

void Store::delete_user(std::int64_t user_id) {
  // The companies the account owns go with it, their snapshots first (on
  // SQLite those are files beside the database).
  remove_snapshots("company_id IN (SELECT id FROM sync_companies WHERE owner_id = $1)", {user_id});
  // Borrowed only now, after remove_snapshots() is done: holding one lease while waiting for
  // another could block forever on a pool of one connection.
  auto connection = pool_.acquire();
  in_transaction(*connection, [&] {
    // These rows are found through sync_companies, so they have to go before the companies do.
    for (const char* table : {"sync_members", "sync_devices", "sync_sets", "sync_invitations"})
      connection->execute(std::string("DELETE FROM ") + table +
                              " WHERE company_id IN (SELECT id FROM sync_companies WHERE owner_id = $1)",
                          {user_id});
    connection->execute("DELETE FROM sync_companies WHERE owner_id = $1", {user_id});
    // From here on it is about companies other people own: the membership ends, but computer
    // numbers and invitations stay, no longer tied to the account.
    connection->execute("DELETE FROM sync_members WHERE user_id = $1", {user_id});
    connection->execute("UPDATE sync_devices SET user_id = NULL WHERE user_id = $1", {user_id});
    connection->execute("UPDATE sync_invitations SET invited_by = NULL WHERE invited_by = $1", {user_id});
    // Named one by one as well as by the foreign keys' cascade: an SQLite
    // connection opened elsewhere without foreign keys on still leaves nothing.
    for (const char* table : {"pay_links", "payment_claims"})
      connection->execute(std::string("DELETE FROM ") + table +
                              " WHERE company_ref IN (SELECT company_ref FROM payment_connections WHERE user_id = $1)",
                          {user_id});
    // payment_connections comes after the links and claims above, which are found through it.
    for (const char* table : {"tokens", "codes", "backup_codes", "account_keys", "interests", "payment_connections"})
      connection->execute(std::string("DELETE FROM ") + table + " WHERE user_id = $1", {user_id});
    connection->execute("UPDATE feedback SET user_id = NULL WHERE user_id = $1", {user_id});
    // Last, when the rows deleted or detached above no longer refer to the account.
    connection->execute("DELETE FROM users WHERE id = $1", {user_id});
  });
}

// --- Sign-in tokens ------------------------------------------------------------------

void Store::add_token(const std::string& digest, std::int64_t user_id, const std::optional<std::string>& device_name,
                      std::int64_t now) {
  auto connection = pool_.acquire();
  // $4 fills both times, so a token that is never used expires counted from its creation.
  connection->execute(
      "INSERT INTO tokens (token_digest, user_id, device_name, created_at, last_used_at) VALUES ($1, $2, $3, $4, $4)",
      {digest, user_id, rows::maybe(device_name), now});
}

std::optional<User> Store::user_of_token(const std::string& digest, std::int64_t now, std::int64_t lifetime_ms,
                                         std::int64_t touch_every_ms) {
  auto connection = pool_.acquire();
  auto found = connection->query(
      "SELECT t.last_used_at, u.id, u.email, u.name, u.login_hash, u.email_verified, u.totp_secret, "
      "u.totp_pending_secret, u.totp_last_step, u.terms_accepted "
      "FROM tokens t JOIN users u ON u.id = t.user_id WHERE t.token_digest = $1",
      {digest});
  if (found.empty()) return std::nullopt;
  const std::int64_t last_used = found.front().integer(0);
  // A token idle for exactly `lifetime_ms` still counts; one millisecond more ends it.
  if (now - last_used > lifetime_ms) {
    connection->execute("DELETE FROM tokens WHERE token_digest = $1", {digest});
    return std::nullopt;
  }
  // With `touch_every_ms` at 60000, a use 59999 ms after the noted one writes nothing and one at
  // 60000 does. The stored time can therefore lag behind the real last use by nearly that much.
  // The condition on last_used_at keeps a slower request from moving it back.
  if (now - last_used >= touch_every_ms)
    connection->execute("UPDATE tokens SET last_used_at = $2 WHERE token_digest = $1 AND last_used_at < $2",
                        {digest, now});
  // The user's columns follow the token's own.
  std::vector<std::optional<std::string>> cells;
  // Column 0 is last_used_at; columns 1 to 9 move to 0 to 8, where rows::user looks for them. A
  // column added to the user needs a change in the query above and in this bound.
  for (std::size_t i = 1; i <= 9; ++i) cells.push_back(found.front().maybe_text(i));
  return rows::user(Row(std::move(cells)));
}

void Store::remove_token(const std::string& digest) {
  auto connection = pool_.acquire();
  connection->execute("DELETE FROM tokens WHERE token_digest = $1", {digest});
}

std::int64_t Store::token_count(std::int64_t user_id) {
  auto connection = pool_.acquire();
  // COUNT answers one row even for an unknown account. Expired tokens not yet removed are
  // included.
  return connection->query("SELECT COUNT(*) FROM tokens WHERE user_id = $1", {user_id}).at(0).integer(0);
}

// --- Passwords ------------------------------------------------------------------

void Store::change_login(std::int64_t user_id, const std::string& login_hash, const std::string& keep_token,
                         const std::optional<RelockedKeys>& keys, std::int64_t now) {
  auto connection = pool_.acquire();
  in_transaction(*connection, [&] {
    // The hash and the relocked keys change in one transaction, so a failure can't leave keys
    // locked with the new password beside the old login hash.
    connection->execute("UPDATE users SET login_hash = $2 WHERE id = $1", {user_id, login_hash});
    connection->execute("DELETE FROM tokens WHERE user_id = $1 AND token_digest <> $2", {user_id, keep_token});
    // COALESCE keeps the stored pq_private_key_locked when $4 is NULL. An account without a key
    // record gets none here, as an UPDATE adds no row.
    if (keys)
      connection->execute(
          "UPDATE account_keys SET private_key_locked = $2, private_key_salt = $3, "
          "pq_private_key_locked = COALESCE($4, pq_private_key_locked), updated_at = $5 WHERE user_id = $1",
          {user_id, keys->private_key_locked, keys->private_key_salt, rows::maybe(keys->pq_private_key_locked), now});
  });
}

void Store::reset_login(std::int64_t user_id, const std::string& login_hash) {
  auto connection = pool_.acquire();
  in_transaction(*connection, [&] {
    connection->execute("UPDATE users SET login_hash = $2, email_verified = 1 WHERE id = $1", {user_id, login_hash});
    connection->execute("DELETE FROM tokens WHERE user_id = $1", {user_id});
    // Codes of both purposes go, as the address now counts as confirmed too. The key record isn't
    // touched and stays locked as it was.
    connection->execute("DELETE FROM codes WHERE user_id = $1", {user_id});
  });
}

}  // namespace store
