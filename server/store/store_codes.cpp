// The store's codes: e-mailed codes, the counted events of the rate limits,
// and two-step sign-in.
#include "store/store.hpp"
#include "store/store_rows.hpp"

namespace store {

// --- E-mailed codes ------------------------------------------------------------------

void Store::put_code(std::int64_t user_id, CodePurpose purpose, const StoredCode& code, std::int64_t now) {
  // Each user has one row per purpose, so a new code overwrites the previous one in place and the
  // earlier code stops matching. Setting tries back to 0 gives the new code its full number of
  // attempts, even when the old one had used them up.
  auto connection = pool_.acquire();
  connection->execute(
      "INSERT INTO codes (user_id, purpose, salt, digest, created_at, tries) VALUES ($1, $2, $3, $4, $5, 0) "
      "ON CONFLICT (user_id, purpose) DO UPDATE SET salt = excluded.salt, digest = excluded.digest, "
      "created_at = excluded.created_at, tries = 0",
      {user_id, rows::purpose_name(purpose), code.salt, code.digest, now});
}

std::optional<StoredCode> Store::spend_code_try(std::int64_t user_id, CodePurpose purpose, std::int64_t issued_after,
                                                int max_tries) {
  // A try is spent before the caller has compared anything, so a correct code counts as well. With
  // max_tries 5, tries runs from 0 to 4 for five successful calls; the sixth finds tries at 5,
  // matches no row and hands out nothing. A code created exactly at issued_after is already too
  // old.
  auto connection = pool_.acquire();
  // One statement counts the try and hands out the code, so processes
  // checking codes at once can't together spend more tries than there are.
  auto found = connection->query(
      "UPDATE codes SET tries = tries + 1 WHERE user_id = $1 AND purpose = $2 AND created_at > $3 AND tries < $4 "
      "RETURNING salt, digest",
      {user_id, rows::purpose_name(purpose), issued_after, std::int64_t{max_tries}});
  // Empty stands for no code, a code too old or no tries left; the caller can't tell which.
  if (found.empty()) return std::nullopt;
  return StoredCode{found.front().text(0), found.front().text(1)};
}

// The digest in the condition keeps a code that put_code stored in the meantime from being deleted
// in place of the one checked. Of two callers removing the same code, one gets true, so the result
// can decide who has used it.
bool Store::remove_code(std::int64_t user_id, CodePurpose purpose, const std::string& digest) {
  auto connection = pool_.acquire();
  return connection->execute("DELETE FROM codes WHERE user_id = $1 AND purpose = $2 AND digest = $3",
                             {user_id, rows::purpose_name(purpose), digest}) > 0;
}

// --- Counted events ------------------------------------------------------------------

std::int64_t Store::record_event(EventKind kind, const std::string& account, const std::string& address,
                                std::int64_t now) {
  // The id of the new row goes back to the caller, who needs it to withdraw the event with
  // remove_event or give it another kind with change_event.
  auto connection = pool_.acquire();
  return connection
      ->query("INSERT INTO events (kind, account, address, at) VALUES ($1, $2, $3, $4) RETURNING id",
              {rows::event_name(kind), account, address, now})
      .at(0)
      .integer(0);
}

// An id that is already gone, for instance cleared by forget_expired, deletes nothing and raises
// no error here.
void Store::remove_event(std::int64_t id) {
  auto connection = pool_.acquire();
  connection->execute("DELETE FROM events WHERE id = $1", {id});
}

// Only the kind changes: the row keeps its time, so the event leaves a counting window when it
// would have anyway. Turning a running_check into a failed_check leaves the result of
// checks_of_account the same.
void Store::change_event(std::int64_t id, EventKind kind) {
  auto connection = pool_.acquire();
  connection->execute("UPDATE events SET kind = $2 WHERE id = $1", {id, rows::event_name(kind)});
}

// Running checks count beside failed ones, so checks started at the same moment see each other
// before their outcome is known. Three failed and two running give 5. An event exactly at since is
// left out.
std::int64_t Store::checks_of_account(const std::string& account, std::int64_t since) {
  auto connection = pool_.acquire();
  return connection
      ->query("SELECT COUNT(*) FROM events WHERE kind IN ($1, $2) AND account = $3 AND at > $4",
              {rows::event_name(EventKind::failed_check), rows::event_name(EventKind::running_check), account, since})
      .at(0)
      .integer(0);
}

// COUNT gives one row even when nothing matches, so at(0) holds and the result is then 0.
std::int64_t Store::events_of_account(EventKind kind, const std::string& account, std::int64_t since) {
  auto connection = pool_.acquire();
  return connection
      ->query("SELECT COUNT(*) FROM events WHERE kind = $1 AND account = $2 AND at > $3",
              {rows::event_name(kind), account, since})
      .at(0)
      .integer(0);
}

// The account plays no part here, so events from one address add up across different accounts.
std::int64_t Store::events_of_address(EventKind kind, const std::string& address, std::int64_t since) {
  auto connection = pool_.acquire();
  return connection
      ->query("SELECT COUNT(*) FROM events WHERE kind = $1 AND address = $2 AND at > $3",
              {rows::event_name(kind), address, since})
      .at(0)
      .integer(0);
}

// --- Two-step sign-in ------------------------------------------------------------------

void Store::set_pending_totp(std::int64_t user_id, const std::string& secret) {
  // The secret in use stays in totp_secret, so starting a new setup doesn't disturb a sign-in that
  // already works. A second call replaces the pending secret, and turn_on_totp then refuses the
  // first.
  auto connection = pool_.acquire();
  connection->execute("UPDATE users SET totp_pending_secret = $2 WHERE id = $1", {user_id, secret});
}

bool Store::turn_on_totp(std::int64_t user_id, const std::string& secret, std::int64_t step,
                         const std::vector<std::string>& backup_digests) {
  auto connection = pool_.acquire();
  return in_transaction(*connection, [&] {
    // The right-hand sides read the row as it was, so totp_secret receives the pending value
    // before that is cleared. Storing step as the last one used means claim_totp_step won't accept
    // the code that confirmed the setup again.
    const auto changed = connection->execute(
        "UPDATE users SET totp_secret = totp_pending_secret, totp_pending_secret = NULL, totp_last_step = $3 "
        "WHERE id = $1 AND totp_pending_secret = $2",
        {user_id, secret, step});
    // The pending secret was replaced or cleared, or there is no such user. Leaving here keeps the
    // existing backup codes.
    if (changed == 0) return false;
    connection->execute("DELETE FROM backup_codes WHERE user_id = $1", {user_id});
    for (const std::string& digest : backup_digests)
      connection->execute("INSERT INTO backup_codes (user_id, digest) VALUES ($1, $2)", {user_id, digest});
    return true;
  });
}

void Store::turn_off_totp(std::int64_t user_id) {
  auto connection = pool_.acquire();
  // Both changes belong together: use_backup_code doesn't look at totp_secret, so leftover rows
  // would still be accepted after two-step sign-in is off.
  in_transaction(*connection, [&] {
    connection->execute(
        "UPDATE users SET totp_secret = NULL, totp_pending_secret = NULL, totp_last_step = NULL WHERE id = $1",
        {user_id});
    connection->execute("DELETE FROM backup_codes WHERE user_id = $1", {user_id});
  });
}

// Steps can only move forward. With 100 stored, step 100 or 99 gives false and 101 gives true, so
// one code can't be used twice, even by two requests at once. Without a totp_secret the answer is
// false.
bool Store::claim_totp_step(std::int64_t user_id, std::int64_t step) {
  auto connection = pool_.acquire();
  return connection->execute(
             "UPDATE users SET totp_last_step = $2 WHERE id = $1 AND totp_secret IS NOT NULL "
             "AND (totp_last_step IS NULL OR totp_last_step < $2)",
             {user_id, step}) > 0;
}

// The row stays and gets used_at, and the IS NULL test lets a single call succeed for each code.
// False covers both an unknown digest and a used one.
bool Store::use_backup_code(std::int64_t user_id, const std::string& digest, std::int64_t now) {
  auto connection = pool_.acquire();
  return connection->execute(
             "UPDATE backup_codes SET used_at = $3 WHERE user_id = $1 AND digest = $2 AND used_at IS NULL",
             {user_id, digest, now}) > 0;
}

}  // namespace store
