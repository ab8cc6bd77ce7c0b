// Shared companies: their people, computer numbers, change sets and
// invitations. The server keeps each set's body exactly as sent; it can't
// read it.
#include "store/store.hpp"
#include "store/store_rows.hpp"

namespace store {

namespace {

// company_of reads these as columns 0 to 4, so what a query adds after them starts at 5. Each
// query must name sync_companies `c`.
constexpr const char* kCompanyColumns = "c.id, c.ref, c.name, c.owner_id, c.head";

SyncCompany company_of(const Row& row) {
  return {row.integer(0), row.text(1), row.text(2), row.integer(3), row.integer(4)};
}

// Computer numbers run from 1 to this; 0 is the computer the company was
// shared from.
constexpr std::int64_t kLastDevice = 8191;

// The order invitation_of reads them in; change both together.
constexpr const char* kInvitationColumns = "id, company_id, email, name, role, locked_key, invited_by, expires_at";

Invitation invitation_of(const Row& row) {
  return {row.integer(0),      row.integer(1),       row.text(2),       row.maybe_text(3),
          row.text(4),         row.maybe_text(5),    row.maybe_integer(6), row.integer(7)};
}

}  // namespace

std::optional<SyncCompany> Store::sync_company(const std::string& ref) {
  auto connection = pool_.acquire();
  auto found = connection->query(std::string("SELECT ") + kCompanyColumns + " FROM sync_companies c WHERE c.ref = $1",
                                 {ref});
  if (found.empty()) return std::nullopt;
  return company_of(found.front());
}

std::optional<SyncCompany> Store::sync_company_by_id(std::int64_t id) {
  auto connection = pool_.acquire();
  auto found = connection->query(std::string("SELECT ") + kCompanyColumns + " FROM sync_companies c WHERE c.id = $1",
                                 {id});
  if (found.empty()) return std::nullopt;
  return company_of(found.front());
}

// An unknown company and one the user isn't a member of give the same empty result.
std::optional<Membership> Store::membership(const std::string& ref, std::int64_t user_id) {
  auto connection = pool_.acquire();
  auto found = connection->query(std::string("SELECT ") + kCompanyColumns +
                                     ", m.role, m.locked_key FROM sync_companies c "
                                     "JOIN sync_members m ON m.company_id = c.id WHERE c.ref = $1 AND m.user_id = $2",
                                 {ref, user_id});
  if (found.empty()) return std::nullopt;
  return Membership{company_of(found.front()), found.front().text(5), found.front().maybe_text(6)};
}

// A company without a snapshot is still listed, with nulls from the left join. One row per company
// rests on keep_snapshot marking the earlier snapshot as replaced.
std::vector<CompanyListing> Store::companies_of(std::int64_t user_id) {
  auto connection = pool_.acquire();
  auto found = connection->query(
      std::string("SELECT ") + kCompanyColumns +
          ", m.role, m.locked_key, s.id, s.seq, s.size FROM sync_members m "
          "JOIN sync_companies c ON c.id = m.company_id "
          "LEFT JOIN sync_snapshots s ON s.company_id = c.id AND s.complete = 1 AND s.replaced_at IS NULL "
          "WHERE m.user_id = $1 ORDER BY c.name, c.id",
      {user_id});
  std::vector<CompanyListing> listings;
  for (const Row& row : found) {
    CompanyListing listing{{company_of(row), row.text(5), row.maybe_text(6)}, std::nullopt};
    // Column 7 is the snapshot's id, which is null only when the join found none.
    if (!row.is_null(7)) listing.snapshot = SnapshotInfo{row.integer(7), row.integer(8), row.integer(9)};
    listings.push_back(std::move(listing));
  }
  return listings;
}

// The company, its owner's membership and computer 0 are stored in one transaction, so a failure
// leaves none of them behind.
ShareOutcome Store::share_company(const std::string& ref, const std::string& name, std::int64_t user_id,
                                  const std::string& locked_key, const std::optional<std::string>& device_name,
                                  std::int64_t now) {
  auto connection = pool_.acquire();
  return in_transaction(*connection, [&] {
    // A `ref` already taken gives no row back instead of an error. Inserting first, rather than
    // looking first, lets the database decide between two requests at once.
    auto added = connection->query(
        "INSERT INTO sync_companies (ref, name, owner_id, created_at) VALUES ($1, $2, $3, $4) "
        "ON CONFLICT (ref) DO NOTHING RETURNING id",
        {ref, name, user_id, now});
    if (!added.empty()) {
      const std::int64_t id = added.front().integer(0);
      connection->execute(
          "INSERT INTO sync_members (company_id, user_id, role, locked_key, joined_at) VALUES ($1, $2, $3, $4, $5)",
          {id, user_id, std::string(kOwner), locked_key, now});
      // This row counts towards the owner's limits in register_device like any other computer.
      connection->execute(
          "INSERT INTO sync_devices (company_id, number, user_id, name, created_at) VALUES ($1, 0, $2, $3, $4)",
          {id, user_id, rows::maybe(device_name), now});
      return ShareOutcome::shared;
    }
    auto existing = connection->query("SELECT id, owner_id FROM sync_companies WHERE ref = $1", {ref});
    // Only the owner may share again; for anyone else nothing is changed.
    if (existing.empty() || existing.front().integer(1) != user_id) return ShareOutcome::another_owner;
    // The owner's computer shares again when its first try failed on its
    // side after the server took it: the new key replaces the old.
    const std::int64_t id = existing.front().integer(0);
    // Only the name and the owner's locked key change: the head, the sets and the other members
    // stay as they are.
    connection->execute("UPDATE sync_companies SET name = $2 WHERE id = $1", {id, name});
    connection->execute("UPDATE sync_members SET locked_key = $3 WHERE company_id = $1 AND user_id = $2",
                        {id, user_id, locked_key});
    return ShareOutcome::shared_again;
  });
}

// Gives a computer its number in the company: the one it had, else the next unused one, else a
// freed one. The limits stand between the first and the second.
DeviceNumber Store::register_device(std::int64_t company_id, std::int64_t user_id,
                                   const std::optional<std::string>& device_id,
                                   const std::optional<std::string>& device_name, const DeviceLimits& limits,
                                   std::int64_t now) {
  auto connection = pool_.acquire();
  return in_transaction(*connection, [&]() -> DeviceNumber {
    // The company's row locked (SQLite's transactions take the database's
    // write lock at once), so two requests of one person, in any processes,
    // count and take numbers one after the other.
    if (connection->dialect() == Dialect::postgres)
      connection->query("SELECT id FROM sync_companies WHERE id = $1 FOR UPDATE", {company_id});
    // Looked up before the limits, so a computer that asks again gets its number back even when
    // its person is at the limit. Without a device_id the request counts as a new computer.
    if (device_id) {
      auto before = connection->query(
          "SELECT number FROM sync_devices WHERE company_id = $1 AND user_id = $2 AND device_id = $3",
          {company_id, user_id, *device_id});
      if (!before.empty()) return {DeviceOutcome::given_before, before.front().integer(0)};
    }
    // SUM over no rows is null, hence COALESCE for a person's first computer. Freed numbers have
    // no user_id and so count for nobody.
    auto counts = connection->query(
        "SELECT COUNT(*), COALESCE(SUM(CASE WHEN created_at > $3 THEN 1 ELSE 0 END), 0) FROM sync_devices "
        "WHERE company_id = $1 AND user_id = $2",
        {company_id, user_id, limits.since});
    // With `held` at 5, a person holding four gets a fifth and one holding five is refused.
    if (counts.front().integer(0) >= limits.held) return {DeviceOutcome::person_full, 0};
    if (counts.front().integer(1) >= limits.lately) return {DeviceOutcome::too_many_lately, 0};
    // Takes a number and moves the counter in one statement. At 7 it stores 8 and gives 7; at 8191
    // it stores 8192 and gives 8191, and after that no row matches.
    auto taken = connection->query(
        "UPDATE sync_companies SET next_device = next_device + 1 WHERE id = $1 AND next_device <= $2 "
        "RETURNING next_device - 1",
        {company_id, kLastDevice});
    if (!taken.empty()) {
      const std::int64_t number = taken.front().integer(0);
      connection->execute(
          "INSERT INTO sync_devices (company_id, number, user_id, name, device_id, created_at) "
          "VALUES ($1, $2, $3, $4, $5, $6)",
          {company_id, number, user_id, rows::maybe(device_name), rows::maybe(device_id), now});
      return {DeviceOutcome::given, number};
    }
    // Every number was given once: the lowest freed before it sent a set.
    auto reused = connection->query(
        "UPDATE sync_devices SET user_id = $2, name = $3, device_id = $4, created_at = $5 "
        "WHERE company_id = $1 AND number = (SELECT MIN(number) FROM sync_devices "
        "WHERE company_id = $1 AND user_id IS NULL AND sent = 0) RETURNING number",
        {company_id, user_id, rows::maybe(device_name), rows::maybe(device_id), now});
    // Each number is held or has sent a set, so MIN gives null, which equals no number.
    if (reused.empty()) return {DeviceOutcome::none_left, 0};
    return {DeviceOutcome::given, reused.front().integer(0)};
  });
}

// Freed numbers have no user and drop out in the join.
std::vector<Computer> Store::computers(std::int64_t company_id) {
  auto connection = pool_.acquire();
  std::vector<Computer> found;
  for (const Row& row : connection->query(
           "SELECT d.number, d.name, d.user_id, u.name, u.email, d.created_at, d.sent FROM sync_devices d "
           "JOIN users u ON u.id = d.user_id WHERE d.company_id = $1 ORDER BY d.number",
           {company_id}))
    found.push_back({row.integer(0), row.maybe_text(1), row.integer(2), row.text(3), row.text(4),
                     row.integer(5), row.integer(6) != 0});
  return found;
}

// The row stays, with its `sent` mark, because register_device needs that to tell whether the
// number may be given out again. Clearing device_id means the same computer later asks as a new
// one. Freeing twice gives false the second time.
bool Store::free_device(std::int64_t company_id, std::int64_t number) {
  auto connection = pool_.acquire();
  return connection->execute("UPDATE sync_devices SET user_id = NULL, device_id = NULL "
                             "WHERE company_id = $1 AND number = $2 AND user_id IS NOT NULL",
                             {company_id, number}) > 0;
}

// Empty for a number never given and for a freed one alike.
std::optional<std::int64_t> Store::device_account(std::int64_t company_id, std::int64_t number) {
  auto connection = pool_.acquire();
  auto found = connection->query("SELECT user_id FROM sync_devices WHERE company_id = $1 AND number = $2",
                                 {company_id, number});
  if (found.empty()) return std::nullopt;
  return found.front().maybe_integer(0);
}

// Stores all the sets or none. Nothing comes back when the company is missing or when `after`
// isn't its head, which means the sender hasn't seen the newest sets.
std::optional<std::int64_t> Store::push_sets(std::int64_t company_id, std::int64_t after, std::int64_t device,
                                             const std::vector<OutgoingSet>& sets, const Poster& poster,
                                             std::int64_t now) {
  auto connection = pool_.acquire();
  return in_transaction(*connection, [&]() -> std::optional<std::int64_t> {
    // The head is read under a lock on the company's row (SQLite's write
    // lock is the database's, taken when the transaction began), so two
    // pushes of one company, from any processes, go one after the other and
    // the second sees the first's head.
    const char* read_head = connection->dialect() == Dialect::postgres
                                ? "SELECT head FROM sync_companies WHERE id = $1 FOR UPDATE"
                                : "SELECT head FROM sync_companies WHERE id = $1";
    auto found = connection->query(read_head, {company_id});
    if (found.empty()) return std::nullopt;
    std::int64_t head = found.front().integer(0);
    // With the head at 12, a push of three sets after 12 stores 13, 14 and 15 and returns 15. A
    // second push after 12 then finds 15 and stores nothing.
    if (head != after) return std::nullopt;
    // Numbers follow each other without gaps, and the whole run belongs to this push, since the
    // lock lasts to the end of the transaction.
    for (const OutgoingSet& set : sets) {
      ++head;
      connection->execute(
          "INSERT INTO sync_sets (company_id, seq, device, client_id, body, user_name, user_email, role, created_at) "
          "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)",
          {company_id, head, device, set.client_id, set.body, poster.name, poster.email, poster.role, now});
    }
    // In the same transaction as the inserts, so the head never points past the stored sets. With
    // no sets it is written back unchanged.
    connection->execute("UPDATE sync_companies SET head = $2 WHERE id = $1", {company_id, head});
    // A number that has sent a set is never given to another computer.
    connection->execute("UPDATE sync_devices SET sent = 1 WHERE company_id = $1 AND number = $2 AND sent = 0",
                        {company_id, device});
    return head;
  });
}

// Callers page by passing the last seq they got as the next `after`. With the head at 15 and a
// limit of 3, after 10 gives 11 to 13, and after 13 gives 14 and 15.
Store::Page Store::sets_after(std::int64_t company_id, std::int64_t after, std::int64_t limit) {
  auto connection = pool_.acquire();
  // The head first: a push stores its sets and moves the head in one
  // transaction, so every set up to a head once read is there to read, and
  // the page is never empty while the head is above `after`.
  Page page;
  page.head = connection->query("SELECT head FROM sync_companies WHERE id = $1", {company_id}).at(0).integer(0);
  // The upper bound leaves out sets pushed between the two queries, so a page never holds a set
  // above the head it reports.
  for (const Row& row : connection->query(
           "SELECT seq, device, client_id, body, user_name, user_email, role, created_at FROM sync_sets "
           "WHERE company_id = $1 AND seq > $2 AND seq <= $3 ORDER BY seq LIMIT $4",
           {company_id, after, page.head, limit}))
    page.sets.push_back({row.integer(0), row.integer(1), row.text(2), row.text(3), row.maybe_text(4),
                         row.maybe_text(5), row.maybe_text(6), row.integer(7)});
  return page;
}

// Members without account keys are listed too, with both public keys empty. The owner comes first,
// then the others in the order they joined.
std::vector<Member> Store::members(std::int64_t company_id) {
  auto connection = pool_.acquire();
  std::vector<Member> members;
  for (const Row& row : connection->query(
           "SELECT m.user_id, u.name, u.email, m.role, m.locked_key, k.public_key, k.pq_public_key "
           "FROM sync_members m JOIN users u ON u.id = m.user_id "
           "LEFT JOIN account_keys k ON k.user_id = m.user_id WHERE m.company_id = $1 "
           "ORDER BY CASE m.role WHEN 'owner' THEN 0 ELSE 1 END, m.joined_at, m.user_id",
           {company_id}))
    members.push_back({row.integer(0), row.text(1), row.text(2), row.text(3), row.maybe_text(4), row.maybe_text(5),
                       row.maybe_text(6)});
  return members;
}

// With only_when_missing the test is part of the update itself, so of two keys given at once the
// first stays. False then means either that a key is there or that there is no such member.
bool Store::set_locked_key(std::int64_t company_id, std::int64_t user_id, const std::string& locked_key,
                           bool only_when_missing) {
  auto connection = pool_.acquire();
  const std::string sql = std::string("UPDATE sync_members SET locked_key = $3 WHERE company_id = $1 AND user_id = $2") +
                          (only_when_missing ? " AND locked_key IS NULL" : "");
  return connection->execute(sql, {company_id, user_id, locked_key}) > 0;
}

// False means there is no such member, or that it is the owner.
bool Store::set_role(std::int64_t company_id, std::int64_t user_id, const std::string& role) {
  auto connection = pool_.acquire();
  // The owner's role is never changed, whoever asks.
  return connection->execute("UPDATE sync_members SET role = $3 WHERE company_id = $1 AND user_id = $2 AND role <> $4",
                             {company_id, user_id, role, std::string(kOwner)}) > 0;
}

// The owner can't be removed: the condition is in the delete, so it holds without a look at the
// role beforehand. No computer number is freed here; free_device does that.
bool Store::remove_member(std::int64_t company_id, std::int64_t user_id) {
  auto connection = pool_.acquire();
  return connection->execute("DELETE FROM sync_members WHERE company_id = $1 AND user_id = $2 AND role <> $3",
                             {company_id, user_id, std::string(kOwner)}) > 0;
}

// The id in `invitation` is ignored and the new one returned. The proof's digest is passed
// separately because Invitation has no place for it; invitation_by_proof searches by it.
std::int64_t Store::add_invitation(const Invitation& invitation, const std::string& proof_digest, std::int64_t now) {
  auto connection = pool_.acquire();
  return connection
      ->query(
          "INSERT INTO sync_invitations (company_id, email, name, role, proof_digest, locked_key, invited_by, "
          "created_at, expires_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) RETURNING id",
          {invitation.company_id, invitation.email, rows::maybe(invitation.name), invitation.role, proof_digest,
           rows::maybe(invitation.locked_key),
           invitation.invited_by ? Param(*invitation.invited_by) : Param(nullptr), now, invitation.expires_at})
      .at(0)
      .integer(0);
}

// Expired invitations are passed over, not deleted. One that expires at exactly `now` counts as
// expired, here and in invitation_by_proof.
std::vector<Invitation> Store::invitations(std::int64_t company_id, std::int64_t now) {
  auto connection = pool_.acquire();
  std::vector<Invitation> found;
  for (const Row& row : connection->query(std::string("SELECT ") + kInvitationColumns +
                                              " FROM sync_invitations WHERE company_id = $1 AND expires_at > $2 "
                                              "ORDER BY created_at, id",
                                          {company_id, now}))
    found.push_back(invitation_of(row));
  return found;
}

std::optional<Invitation> Store::invitation_by_proof(const std::string& proof_digest, std::int64_t now) {
  auto connection = pool_.acquire();
  auto found = connection->query(std::string("SELECT ") + kInvitationColumns +
                                     " FROM sync_invitations WHERE proof_digest = $1 AND expires_at > $2",
                                 {proof_digest, now});
  if (found.empty()) return std::nullopt;
  return invitation_of(found.front());
}

// Takes an invitation already looked up: the expiry is tested by that lookup, not here. Both steps
// share a transaction, so if adding the member fails the invitation isn't used up.
bool Store::accept_invitation(const Invitation& invitation, std::int64_t user_id, std::int64_t now) {
  auto connection = pool_.acquire();
  return in_transaction(*connection, [&] {
    // Deleting it is what uses it up: of two accepts at once, one deletes it.
    if (connection->execute("DELETE FROM sync_invitations WHERE id = $1", {invitation.id}) == 0) return false;
    // Someone who is already a member keeps their role and key, and the invitation is still used
    // up. No locked key is stored here; set_locked_key does that.
    connection->execute(
        "INSERT INTO sync_members (company_id, user_id, role, joined_at) VALUES ($1, $2, $3, $4) "
        "ON CONFLICT (company_id, user_id) DO NOTHING",
        {invitation.company_id, user_id, invitation.role, now});
    return true;
  });
}

// The company is part of the condition, so the id of another company's invitation removes nothing.
bool Store::remove_invitation(std::int64_t company_id, std::int64_t invitation_id) {
  auto connection = pool_.acquire();
  return connection->execute("DELETE FROM sync_invitations WHERE company_id = $1 AND id = $2",
                             {company_id, invitation_id}) > 0;
}

}  // namespace store
