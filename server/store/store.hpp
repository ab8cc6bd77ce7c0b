#pragma once
// Everything the account server keeps, behind one class: accounts, sign-in
// tokens, e-mailed codes, two-step sign-in, the account key record, the
// counts behind the rate limits, interests and feedback. Its SQL is written
// once for both databases (connection.hpp); every change of several rows is
// one transaction, and every check that must hold across server processes
// (a code's tries, a one-time code's use, a key record's first upload) is a
// single conditional statement, so two processes can't both win.
//
// Times are milliseconds since 1970, given by the caller.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/connection.hpp"
#include "store/pool.hpp"

namespace store {

struct User {
  std::int64_t id = 0;
  std::string email;  // trimmed and lower-cased
  std::string name;
  std::string login_hash;  // Argon2id string of the login key
  bool email_confirmed = false;
  std::optional<std::string> totp_secret;          // base32, while two-step sign-in is on
  std::optional<std::string> totp_pending_secret;  // between turning it on and the first code
  std::optional<std::int64_t> totp_last_step;      // the newest step whose code was used
  std::optional<std::string> terms_accepted;       // the version of the terms agreed to

  bool two_factor() const { return totp_secret.has_value(); }
};

// The account key record, each value standard base64 as the client sent it.
struct AccountKeys {
  std::string public_key;
  std::string private_key_locked;
  std::string private_key_salt;
  std::optional<std::string> pq_public_key;
  std::optional<std::string> pq_private_key_locked;
};

// The secret halves locked again with a new password.
struct RelockedKeys {
  std::string private_key_locked;
  std::string private_key_salt;
  std::optional<std::string> pq_private_key_locked;
};

// A company's connected account at the card processor.
struct PaymentConnection {
  std::string company_ref;
  std::int64_t user_id = 0;  // the Wendrosil account that connected it
  std::string account;       // the processor's id of the connected account
  std::optional<std::int64_t> connected_at;  // Unix seconds, once set up
};

// The pay link of one invoice.
struct PayLink {
  std::int64_t invoice_id = 0;
  std::optional<std::string> link_id;  // the processor's id; none when nothing is owed
  std::string url;
  std::int64_t amount_cents = 0;
  std::string methods;  // the payment methods offered, joined by ","
  bool pending = false;  // a payment is on its way
};

// --- Shared companies

// The roles of a person in a shared company.
inline constexpr const char* kOwner = "owner";
inline constexpr const char* kAdmin = "admin";
inline constexpr const char* kViewOnly = "view_only";

struct SyncCompany {
  std::int64_t id = 0;
  std::string ref;  // as request paths carry it
  std::string name;
  std::int64_t owner_id = 0;
  std::int64_t head = 0;  // the newest set's sequence number; 0 before any
};

// A person's place in a company.
struct Membership {
  SyncCompany company;
  std::string role;
  std::optional<std::string> locked_key;  // the company's key sealed to their account key
};

struct SnapshotInfo {
  std::int64_t id = 0;
  std::int64_t seq = 0;
  std::int64_t size = 0;
};

// One line of the signed-in account's company list.
struct CompanyListing {
  Membership membership;
  std::optional<SnapshotInfo> snapshot;
};

// A change set as a computer sends it: opaque to the server.
struct OutgoingSet {
  std::string client_id;
  std::string body;
};

// A stored change set with who sent it.
struct StoredSet {
  std::int64_t seq = 0;
  std::int64_t device = 0;
  std::string client_id;
  std::string body;
  std::optional<std::string> user_name;
  std::optional<std::string> user_email;
  std::optional<std::string> role;
  std::int64_t created_at = 0;  // when the server took it
};

// Who posts a push, as the sign-in and the membership say.
struct Poster {
  std::string name;
  std::string email;
  std::string role;
};

struct Member {
  std::int64_t user_id = 0;
  std::string name;
  std::string email;
  std::string role;
  std::optional<std::string> locked_key;
  std::optional<std::string> public_key;  // the account's X25519 key, once set up
  std::optional<std::string> pq_public_key;
};

struct Invitation {
  std::int64_t id = 0;
  std::int64_t company_id = 0;
  std::string email;
  std::optional<std::string> name;
  std::string role;
  std::optional<std::string> locked_key;  // locked with a key only the code gives
  std::optional<std::int64_t> invited_by;
  std::int64_t expires_at = 0;
};

enum class ShareOutcome { shared, shared_again, another_owner };

// How asking for a computer number went.
enum class DeviceOutcome { given, given_before, person_full, too_many_lately, none_left };
struct DeviceNumber {
  DeviceOutcome outcome = DeviceOutcome::none_left;
  std::int64_t number = 0;
};
// What one person may take of a company's computer numbers.
struct DeviceLimits {
  std::int64_t held = 0;    // numbers bound to them at once
  std::int64_t lately = 0;  // numbers taken since `since`
  std::int64_t since = 0;
};
// One computer number still held, and whose it is.
struct Computer {
  std::int64_t number = 0;
  std::optional<std::string> name;
  std::int64_t user_id = 0;
  std::string user_name;
  std::string user_email;
  std::int64_t created_at = 0;
  bool sent = false;  // it has sent a change set
};

// A snapshot on its way in, written as it arrives so that no upload is ever
// held whole in memory. Dropped without finish(), it leaves nothing behind.
class SnapshotWriter {
 public:
  virtual ~SnapshotWriter() = default;
  virtual void write(const char* data, std::size_t size) = 0;
  // Keeps it as the company's newest snapshot, unless one of a later
  // sequence number is kept already: whether it was kept.
  virtual bool finish(std::int64_t now) = 0;
};

// A kept snapshot's bytes, read front to back.
class SnapshotReader {
 public:
  virtual ~SnapshotReader() = default;
  // Up to `size` bytes from `offset`; 0 at the end.
  virtual std::size_t read(std::int64_t offset, char* out, std::size_t size) = 0;
};

enum class CodePurpose { confirm_email, reset_password };

struct StoredCode {
  std::string salt;
  std::string digest;
};

// What the rate limits count: failed password and code checks, checks
// still running (each may yet fail), code e-mails, feedback.
enum class EventKind { failed_check, running_check, code_mail, feedback };

class Store {
 public:
  // The SQLite file at `path` (made when missing), or the PostgreSQL
  // database at `url`; both brought up to the newest migration. At most
  // `connections` connections are open at a time.
  static std::unique_ptr<Store> open_sqlite(const std::filesystem::path& path, std::size_t connections);
  static std::unique_ptr<Store> open_postgres(const std::string& url, std::size_t connections);

  // `snapshot_folder`: where snapshots are kept as files; none keeps them in
  // the database, in chunks.
  Store(Pool::Opener opener, std::size_t connections,
        std::optional<std::filesystem::path> snapshot_folder = std::nullopt);

  // --- Accounts
  std::optional<User> user_by_email(const std::string& email);
  std::optional<User> user_by_id(std::int64_t id);
  // Adds an account whose e-mail is not confirmed yet, or replaces the
  // unconfirmed account of that e-mail (so nobody can hold an address they
  // can't read). None when a confirmed account has the e-mail.
  std::optional<std::int64_t> add_unconfirmed_user(const std::string& email, const std::string& name,
                                                   const std::string& login_hash, std::int64_t now);
  void confirm_email(std::int64_t user_id);
  void accept_terms(std::int64_t user_id, const std::string& version, const std::optional<std::string>& how,
                    const std::optional<std::string>& app_version, std::int64_t now);
  // The account and everything kept for it; its feedback stays, unsigned.
  void delete_user(std::int64_t user_id);

  // --- Sign-in tokens, kept as digests
  void add_token(const std::string& digest, std::int64_t user_id, const std::optional<std::string>& device_name,
                 std::int64_t now);
  // The account of a token used within `lifetime_ms`; the token's last use
  // becomes now (at most every `touch_every_ms`, to spare the writes). An
  // expired token is removed and answers none.
  std::optional<User> user_of_token(const std::string& digest, std::int64_t now, std::int64_t lifetime_ms,
                                    std::int64_t touch_every_ms);
  void remove_token(const std::string& digest);
  std::int64_t token_count(std::int64_t user_id);

  // --- Passwords
  // A new login hash; every token of the account but `keep_token` ends, and
  // the key record's secret halves are replaced when given.
  void change_login(std::int64_t user_id, const std::string& login_hash, const std::string& keep_token,
                    const std::optional<RelockedKeys>& keys, std::int64_t now);
  // A new login hash after a reset: every token ends, the reset code is used
  // up, and the e-mail counts as confirmed (the code came through it).
  void reset_login(std::int64_t user_id, const std::string& login_hash);

  // --- E-mailed codes: one of each purpose per account, the newest
  void put_code(std::int64_t user_id, CodePurpose purpose, const StoredCode& code, std::int64_t now);
  // Spends one try of the account's code, when it has one made after
  // `issued_after` with fewer than `max_tries` tries spent, and answers it for
  // comparing; none when there is no such code.
  std::optional<StoredCode> spend_code_try(std::int64_t user_id, CodePurpose purpose, std::int64_t issued_after,
                                           int max_tries);
  // Uses the code up; false when it was replaced or used meanwhile.
  bool remove_code(std::int64_t user_id, CodePurpose purpose, const std::string& digest);

  // --- Counted events, for the rate limits
  // Records an event; its id, for taking it back.
  std::int64_t record_event(EventKind kind, const std::string& account, const std::string& address,
                            std::int64_t now);
  void remove_event(std::int64_t id);
  void change_event(std::int64_t id, EventKind kind);
  // The account's failed checks and its checks still running.
  std::int64_t checks_of_account(const std::string& account, std::int64_t since);
  std::int64_t events_of_account(EventKind kind, const std::string& account, std::int64_t since);
  std::int64_t events_of_address(EventKind kind, const std::string& address, std::int64_t since);

  // --- Two-step sign-in
  void set_pending_totp(std::int64_t user_id, const std::string& secret);
  // Turns two-step sign-in on with the pending secret (when it is still
  // `secret`), `step` counting as used, and these backup code digests.
  bool turn_on_totp(std::int64_t user_id, const std::string& secret, std::int64_t step,
                    const std::vector<std::string>& backup_digests);
  void turn_off_totp(std::int64_t user_id);
  // Marks `step` used; false when it or a later step was used already.
  bool claim_totp_step(std::int64_t user_id, std::int64_t step);
  // Uses a backup code up; false when there is no unused one with this digest.
  bool use_backup_code(std::int64_t user_id, const std::string& digest, std::int64_t now);

  // --- The account key record
  std::optional<AccountKeys> account_keys(std::int64_t user_id);
  // Stores the record; with `replace` false only when the account has none
  // yet (false then).
  bool put_account_keys(std::int64_t user_id, const AccountKeys& keys, bool replace, std::int64_t now);

  // --- Features the user asked to hear about
  std::vector<std::string> interests(std::int64_t user_id);
  void add_interest(std::int64_t user_id, const std::string& feature, std::int64_t now);
  void remove_interest(std::int64_t user_id, const std::string& feature);

  // --- Online payments
  std::optional<PaymentConnection> payment_connection(const std::string& company_ref);
  // Keeps the account as the company's connection, unless the company has
  // one already (false then).
  bool add_payment_connection(const std::string& company_ref, std::int64_t user_id, const std::string& account,
                              std::int64_t now);
  // Notes when the account was first seen set up (kept after that).
  void mark_payment_connected(const std::string& company_ref, std::int64_t at_seconds);
  // Forgets the connection with its links and claims.
  void remove_payment_connection(const std::string& company_ref);
  std::vector<PayLink> pay_links(const std::string& company_ref);
  std::optional<PayLink> pay_link(const std::string& company_ref, std::int64_t invoice_id);
  void put_pay_link(const std::string& company_ref, const PayLink& link, std::int64_t now);
  void set_pay_link_pending(const std::string& company_ref, std::int64_t invoice_id, bool pending);
  // Grants `device` the items nobody else is recording: those never claimed,
  // those it claimed itself, and those another computer claimed before
  // `stale_before` without finishing. Finished items are never granted again.
  std::vector<std::string> claim_items(const std::string& company_ref, const std::string& device,
                                       const std::vector<std::string>& items, std::int64_t now,
                                       std::int64_t stale_before);
  // Marks the device's claimed items recorded.
  void finish_claims(const std::string& company_ref, const std::string& device,
                     const std::vector<std::string>& items, std::int64_t now);

  // --- Shared companies
  std::optional<SyncCompany> sync_company(const std::string& ref);
  std::optional<SyncCompany> sync_company_by_id(std::int64_t id);
  // The account's place in the company; none when it isn't one of its people
  // (or there is no such company).
  std::optional<Membership> membership(const std::string& ref, std::int64_t user_id);
  std::vector<CompanyListing> companies_of(std::int64_t user_id);
  // Registers the company with the account as its owner, its key sealed to
  // the owner and computer 0 as the owner's; the owner sharing it again
  // replaces the key and the name.
  ShareOutcome share_company(const std::string& ref, const std::string& name, std::int64_t user_id,
                             const std::string& locked_key, const std::optional<std::string>& device_name,
                             std::int64_t now);
  // A computer number of the company for one of the account's computers,
  // bound to the account: the number it was given before for the same
  // `device_id`, else a new one, within the person's limits (numbers held
  // at once, and numbers taken since `limits.since`). A new number is one
  // never given before while there are such; after that, the lowest number
  // freed (or left by a deleted account) before it sent a set.
  DeviceNumber register_device(std::int64_t company_id, std::int64_t user_id,
                               const std::optional<std::string>& device_id,
                               const std::optional<std::string>& device_name, const DeviceLimits& limits,
                               std::int64_t now);
  // The company's computer numbers still held, lowest first.
  std::vector<Computer> computers(std::int64_t company_id);
  // Frees a number of a computer that is gone: it is bound to nobody and can
  // send nothing more. A number that never sent a set can be given again;
  // one that did stays retired (other computers' sets name it). False when
  // no one holds that number of the company.
  bool free_device(std::int64_t company_id, std::int64_t number);
  // The account a computer number was registered by; none when the number
  // isn't the company's (or its account is gone).
  std::optional<std::int64_t> device_account(std::int64_t company_id, std::int64_t number);
  // Stores the sets as head+1 onward in one transaction, when `after` is
  // still the head; the head afterwards, or none when it had moved on.
  std::optional<std::int64_t> push_sets(std::int64_t company_id, std::int64_t after, std::int64_t device,
                                        const std::vector<OutgoingSet>& sets, const Poster& poster,
                                        std::int64_t now);
  struct Page {
    std::vector<StoredSet> sets;
    std::int64_t head = 0;
  };
  // The sets after `after`, oldest first, at most `limit`, with the head.
  Page sets_after(std::int64_t company_id, std::int64_t after, std::int64_t limit);

  std::vector<Member> members(std::int64_t company_id);
  // Sets the member's locked key; with `only_when_missing`, only when they
  // have none (false otherwise, or when they aren't a member).
  bool set_locked_key(std::int64_t company_id, std::int64_t user_id, const std::string& locked_key,
                      bool only_when_missing);
  bool set_role(std::int64_t company_id, std::int64_t user_id, const std::string& role);
  bool remove_member(std::int64_t company_id, std::int64_t user_id);

  std::int64_t add_invitation(const Invitation& invitation, const std::string& proof_digest, std::int64_t now);
  std::vector<Invitation> invitations(std::int64_t company_id, std::int64_t now);
  std::optional<Invitation> invitation_by_proof(const std::string& proof_digest, std::int64_t now);
  // Uses the invitation up and makes the account a member with its role
  // (an existing member keeps theirs); false when it was used meanwhile.
  bool accept_invitation(const Invitation& invitation, std::int64_t user_id, std::int64_t now);
  bool remove_invitation(std::int64_t company_id, std::int64_t invitation_id);

  // Snapshots: the newest kept one of a company, a new one being written,
  // and a kept one's bytes.
  std::optional<SnapshotInfo> latest_snapshot(std::int64_t company_id);
  std::unique_ptr<SnapshotWriter> begin_snapshot(std::int64_t company_id, std::int64_t seq, std::int64_t device,
                                                 std::int64_t now);
  std::unique_ptr<SnapshotReader> open_snapshot(const SnapshotInfo& snapshot);

  void add_feedback(std::optional<std::int64_t> user_id, const std::optional<std::string>& email,
                    const std::string& message, const std::optional<std::string>& version,
                    const std::optional<std::string>& system, std::int64_t now);

  // Removes what can no longer count: events and codes older than
  // `window_ms`, tokens unused for `token_lifetime_ms`.
  void forget_expired(std::int64_t now, std::int64_t window_ms, std::int64_t token_lifetime_ms);

  // Runs a statement as it is, for checks of what is stored (tests, the
  // operator's tools).
  std::vector<Row> inspect(const std::string& sql, const Params& params = {});

 private:
  friend class FileSnapshotWriter;
  friend class ChunkSnapshotWriter;
  friend class ChunkSnapshotReader;
  // Removes snapshots replaced long enough ago that no download still reads
  // them, and uploads abandoned half way.
  void forget_old_snapshots(std::int64_t now);
  // Removes snapshot rows (and their files) chosen by `where`, a condition
  // on sync_snapshots with parameters `params`.
  void remove_snapshots(const std::string& where, const Params& params);
  std::filesystem::path snapshot_file(std::int64_t id, bool partial) const;
  // Keeps a written snapshot unless a later one is kept already.
  bool keep_snapshot(std::int64_t id, std::int64_t size, std::int64_t now);

  Pool pool_;
  std::optional<std::filesystem::path> snapshot_folder_;
};

}  // namespace store
