// The store's records: the account key record, interests, feedback, and the
// clearing of what has expired.
#include "store/store.hpp"
#include "store/store_rows.hpp"

namespace store {

std::optional<AccountKeys> Store::account_keys(std::int64_t user_id) {
  auto connection = pool_.acquire();
  auto found = connection->query(
      "SELECT public_key, private_key_locked, private_key_salt, pq_public_key, pq_private_key_locked "
      "FROM account_keys WHERE user_id = $1",
      {user_id});
  // Empty means that no key record was ever stored for the user or that it is gone, which differs
  // from a record whose two pq fields are empty.
  if (found.empty()) return std::nullopt;
  const Row& row = found.front();
  return AccountKeys{row.text(0), row.text(1), row.text(2), row.maybe_text(3), row.maybe_text(4)};
}

// With replace false an existing record is left alone and the result is false, so a first upload
// can't overwrite keys stored by another one. With replace true the record is inserted or
// overwritten.
bool Store::put_account_keys(std::int64_t user_id, const AccountKeys& keys, bool replace, std::int64_t now) {
  auto connection = pool_.acquire();
  const std::string insert =
      "INSERT INTO account_keys (user_id, public_key, private_key_locked, private_key_salt, pq_public_key, "
      "pq_private_key_locked, updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (user_id) ";
  const std::string on_conflict =
      replace ? "DO UPDATE SET public_key = excluded.public_key, private_key_locked = excluded.private_key_locked, "
                "private_key_salt = excluded.private_key_salt, pq_public_key = excluded.pq_public_key, "
                "pq_private_key_locked = excluded.pq_private_key_locked, updated_at = excluded.updated_at"
              : "DO NOTHING";
  return in_transaction(*connection, [&] {
    // The old public key must be read before the write, which overwrites it. Sharing the
    // transaction keeps the new key and the clearing of locked_key together. If only the locked
    // private key changes and the public key stays the same, the members' locked_key values are
    // kept.
    auto before = connection->query("SELECT public_key FROM account_keys WHERE user_id = $1", {user_id});
    if (connection->execute(insert + on_conflict,
                            {user_id, keys.public_key, keys.private_key_locked, keys.private_key_salt,
                             rows::maybe(keys.pq_public_key), rows::maybe(keys.pq_private_key_locked), now}) == 0)
      return false;
    // Company keys sealed to the old key no longer open for the account:
    // without them it shows as waiting for a key, and an owner or admin who
    // checked the new key's fingerprint gives the company key again.
    if (!before.empty() && before.front().text(0) != keys.public_key)
      connection->execute("UPDATE sync_members SET locked_key = NULL WHERE user_id = $1", {user_id});
    return true;
  });
}

// A user without interests gets an empty list.
std::vector<std::string> Store::interests(std::int64_t user_id) {
  auto connection = pool_.acquire();
  std::vector<std::string> features;
  for (const Row& row : connection->query("SELECT feature FROM interests WHERE user_id = $1 ORDER BY feature",
                                          {user_id}))
    features.push_back(row.text(0));
  return features;
}

// Adding a feature twice keeps the first row and its created_at.
void Store::add_interest(std::int64_t user_id, const std::string& feature, std::int64_t now) {
  auto connection = pool_.acquire();
  connection->execute(
      "INSERT INTO interests (user_id, feature, created_at) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING",
      {user_id, feature, now});
}

void Store::remove_interest(std::int64_t user_id, const std::string& feature) {
  auto connection = pool_.acquire();
  connection->execute("DELETE FROM interests WHERE user_id = $1 AND feature = $2", {user_id, feature});
}

void Store::add_feedback(std::optional<std::int64_t> user_id, const std::optional<std::string>& email,
                         const std::string& message, const std::optional<std::string>& version,
                         const std::optional<std::string>& system, std::int64_t now) {
  // Feedback can come without an account: a missing user_id is stored as NULL, as are the other
  // optional values. Both branches build a Param because the conditional needs one common type.
  auto connection = pool_.acquire();
  connection->execute(
      "INSERT INTO feedback (user_id, email, message, version, system, created_at) VALUES ($1, $2, $3, $4, $5, $6)",
      {user_id ? Param(*user_id) : Param(nullptr), rows::maybe(email), message, rows::maybe(version),
       rows::maybe(system), now});
}

void Store::forget_expired(std::int64_t now, std::int64_t window_ms, std::int64_t token_lifetime_ms) {
  // Called before this function takes a connection, so it doesn't hold one while that call does
  // its work.
  forget_old_snapshots(now);
  auto connection = pool_.acquire();
  // The limit matches the counting queries, which want events later than since. With now 10000 and
  // a window of 3000, an event at 7000 goes and one at 7001 stays. The window must be at least as
  // long as the longest period counted, or the rate limits would miss events.
  connection->execute("DELETE FROM events WHERE at <= $1", {now - window_ms});
  // Codes share that window, so one meant to last longer would disappear early.
  connection->execute("DELETE FROM codes WHERE created_at <= $1", {now - window_ms});
  // Age is measured from the last use, not from creation, so a token in regular use stays.
  connection->execute("DELETE FROM tokens WHERE last_used_at < $1", {now - token_lifetime_ms});
  // Invitations carry their own end time and need no window.
  connection->execute("DELETE FROM sync_invitations WHERE expires_at <= $1", {now});
}

// Runs the caller's SQL as it stands and returns the raw rows. Values belong in params, which are
// passed apart from the text.
std::vector<Row> Store::inspect(const std::string& sql, const Params& params) {
  auto connection = pool_.acquire();
  return connection->query(sql, params);
}

}  // namespace store
