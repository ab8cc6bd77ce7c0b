/*
 * Invites people to a shared company and gets its sync key to them. A code is stretched into a
 * proof, which the server is sent, and a lock key, which is not; the lock key seals the sync key
 * inside the invitation. When the code itself goes through the server, or is of the short kind, no
 * key comes with it: the member waits until someone confirms a fingerprint and seals the key to
 * that member's public key. Inviting and handing over need an open, shared company; accepting
 * doesn't.
 */
#include "sync_client/people.hpp"

#include <argon2.h>
#include <sodium.h>

#include <future>

#include "account/server.hpp"
#include "app_state/app_state.hpp"
#include "cipher/holders.hpp"
#include "db/sql.hpp"
#include "keys/account_key.hpp"
#include "keys/fingerprint.hpp"
#include "keys/seal.hpp"
#include "sync_client/paths.hpp"
#include "sync_client/small_helpers.hpp"
#include "sync_client/status.hpp"
#include "sync_client/sync_key.hpp"

namespace sync_client {

using json = nlohmann::ordered_json;

namespace {

// Every computer derives the same secrets from a code, so these are fixed.
constexpr std::string_view kInvitationSalt = "wendrosil-invitation-01";  // 23 characters
// Hashing a different label ahead of the same derived key gives two separate values, so the server
// can hold the proof without learning the lock key.
constexpr std::string_view kProofLabel = "proof";
constexpr std::string_view kLockLabel = "lock";
// 65,536 KiB is 64 MiB. Inviter and invitee must use the same memory, passes and salt; a change to
// one of them makes codes already handed out useless.
constexpr std::uint32_t kArgonMemoryKiB = 65'536;
constexpr std::uint32_t kArgonPasses = 3;
// Compares lengths only: an edit that keeps the length still compiles, yet changes the derived
// secrets.
static_assert(kInvitationSalt.size() == 23 && kProofLabel.size() == 5 && kLockLabel.size() == 4);


// SHA-256 over the label's bytes and then the derived key, with no separator or ending zero
// between them.
std::array<std::uint8_t, 32> labelled_hash(std::string_view label, const cipher::Key& derived) {
  std::array<std::uint8_t, 32> digest{};
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(label.data()), label.size());
  crypto_hash_sha256_update(&state, derived.data(), derived.size());
  crypto_hash_sha256_final(&state, digest.data());
  return digest;
}

// The Argon2id work (64 MiB) runs on the blocking pool, not on a task worker.
InvitationSecrets secrets_off_the_runtime(app_state::AppState& app, const std::string& code) {
  // The task shares the promise and has its own copy of the code, so it doesn't lean on this stack
  // frame. The caller still blocks in get() until the secrets are ready.
  auto promise = std::make_shared<std::promise<InvitationSecrets>>();
  auto future = promise->get_future();
  app.runtime.spawn_blocking([promise, code] { promise->set_value(invitation_secrets(code)); });
  return future.get();
}

// The company a people command works on: open for changes and shared.
lib::Result<std::string> shared_company_ref(const app_state::AppState& app, std::optional<db::Pool>* pool = nullptr) {
  auto company = sync_client::company_for_sync(app);
  if (!company) return lib::fail(kOpenCompanyFirstText);
  auto state = sync_client::read_sync_state(*company->pool);
  if (!state) return state.failure();
  if (!state->company_ref || !state->capture) return lib::fail(kShareFirstText);
  // Filled only on success, so callers check the result before they use the pool.
  if (pool) *pool = *company->pool;
  return *state->company_ref;
}

struct WaitingMember {
  std::int64_t user_id = 0;
  std::string public_key;
  std::optional<std::string> pq_public_key;
};

// An answer without a members array counts as nobody waiting. An entry lacking an integer user_id
// or a string public_key is skipped, so it doesn't hold back the others; a missing pq_public_key
// is allowed.
lib::Result<std::vector<WaitingMember>> keys_needed(app_state::AppState& app, const std::string& company_ref) {
  auto answer = account::send_signed_json(app, "GET", company_route(company_ref, "/keys-needed"), nullptr);
  if (!answer) return answer.failure();
  std::vector<WaitingMember> members;
  if (!answer->is_object() || !answer->contains("members") || !(*answer)["members"].is_array()) return members;
  for (const json& member : (*answer)["members"]) {
    if (!member.is_object() || !member.contains("user_id") || !member["user_id"].is_number_integer() ||
        !member.contains("public_key") || !member["public_key"].is_string())
      continue;
    WaitingMember waiting{member["user_id"].get<std::int64_t>(), member["public_key"].get<std::string>(), {}};
    if (member.contains("pq_public_key") && member["pq_public_key"].is_string())
      waiting.pq_public_key = member["pq_public_key"].get<std::string>();
    members.push_back(std::move(waiting));
  }
  return members;
}

lib::Result<json> accept_with_proof(app_state::AppState& app, const std::string& code) {
  // Looked up before the request, because the invitee's own lock is sealed with it further down;
  // without it the server isn't asked at all.
  auto account_key = keys::current_account_key(app);
  if (!account_key) return lib::fail(kNoAccountKeyText);
  InvitationSecrets secrets = secrets_off_the_runtime(app, code);
  const json request = {{"proof", secrets.proof}};
  auto answer = account::send_signed_json(app, "POST", "/api/invitations/accept", &request);
  if (!answer) return answer.failure();
  if (!answer->is_object() || !answer->contains("company_ref") || !(*answer)["company_ref"].is_string())
    return lib::fail(kNoCompanyInAnswerText);
  json joined = *answer;
  const std::string company_ref = joined["company_ref"].get<std::string>();
  std::optional<cipher::SecretBytes> sealed;
  if (joined.contains("locked_key") && joined["locked_key"].is_string())
    sealed = cipher::base64_decode(joined["locked_key"].get<std::string>());
  // Taken out whether or not it could be decoded, so the sealed key isn't part of the command's
  // answer.
  joined.erase("locked_key");
  // With no usable locked key the person has joined but can't open the company yet, so this is a
  // success with ready false, not a failure.
  if (!sealed) {
    joined["ready"] = false;
    return joined;
  }
  auto opened = cipher::open_with_key(secrets.lock_key, *sealed);
  auto key = opened ? cipher::Key::from_bytes(*opened) : std::nullopt;
  if (!key) return lib::fail(kCodeDidntOpenText);
  // Saved on this computer before the upload, so a failed upload doesn't lose the key.
  if (auto saved = save_sync_key(app, company_ref, *key); !saved) return saved.failure();
  auto own_lock = keys::seal_for_self(*account_key, *key);
  if (!own_lock) return own_lock.failure();
  const json mine = {{"locked_key", cipher::base64_encode(*own_lock)}};
  auto put = account::send_signed_json_any_status(app, "PUT", company_route(company_ref, "/my-key"), &mine);
  // A failed upload doesn't fail the command, it only makes ready false. A 409 counts as ready
  // just as a 204 does.
  joined["ready"] = put && (put->status == 204 || put->status == 409);
  return joined;
}

}  // namespace

// Lets a code be typed in small letters and with separators: "ab3d-efgh 9xyz" gives
// "AB3DEFGH9XYZ", 12 characters. Letters outside ASCII are dropped. people_invite runs its new
// code through this too, so both sides hash the same text.
std::string normalized_invite_code(std::string_view typed) {
  std::string code;
  for (char c : typed) {
    if (c >= 'a' && c <= 'z') code += static_cast<char>(c - 'a' + 'A');
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) code += c;
  }
  return code;
}

// Expects a normalized code, since one dash or small letter would change both secrets. If Argon2
// fails, for example for lack of memory, the process stops rather than going on with a key that
// was never filled. The local copies of the lock and the derived key are wiped before returning.
InvitationSecrets invitation_secrets(const std::string& normalized_code) {
  cipher::Key derived;
  if (argon2id_hash_raw(kArgonPasses, kArgonMemoryKiB, 1, normalized_code.data(), normalized_code.size(),
                        kInvitationSalt.data(), kInvitationSalt.size(), derived.data(), derived.size()) != ARGON2_OK)
    cipher::stop_process("argon2");
  InvitationSecrets secrets;
  secrets.proof = cipher::base64_encode(labelled_hash(kProofLabel, derived));
  auto lock = labelled_hash(kLockLabel, derived);
  secrets.lock_key = *cipher::Key::from_bytes(lock);
  cipher::wipe_bytes(lock.data(), lock.size());
  derived.wipe();
  return secrets;
}

lib::Result<json> people_invite(app_state::AppState& app, const lib::Args& args) {
  auto company_ref = shared_company_ref(app);
  if (!company_ref) return company_ref.failure();
  auto key = fetch_company_key(app, *company_ref);
  if (!key) return key.failure();
  const std::string code = cipher::new_invite_code();
  const bool email_code = args.boolean("emailCode");
  const std::string name = trimmed(args.optional_text("name").value_or(""));
  json request = {{"email", trimmed(args.text("email"))},
                  {"name", name.empty() ? json(nullptr) : json(name)},
                  {"role", args.text("role")}};
  // A code the server e-mails passes through the server, so nothing that
  // code opens may travel with it: the invitee then waits for the hand-over
  // of the key by fingerprint. The proof opens nothing and goes either way.
  InvitationSecrets secrets = secrets_off_the_runtime(app, normalized_invite_code(code));
  request["proof"] = secrets.proof;
  // One of locked_key and code is null: normally the server gets the sealed key without the code,
  // and with emailCode the code without the key.
  request["locked_key"] =
      email_code ? json(nullptr) : json(cipher::base64_encode(cipher::seal_with_key(secrets.lock_key, key->bytes())));
  request["code"] = email_code ? json(code) : json(nullptr);
  auto answer = account::send_signed_json(app, "POST", company_route(*company_ref, "/invitations"), &request);
  if (!answer) return answer.failure();
  const json id = answer->is_object() && answer->contains("id") ? (*answer)["id"] : json(nullptr);
  // The code goes back as it was generated, in both cases, so the inviter can pass it on; id is
  // null when the server's answer has none.
  return json{{"id", id}, {"code", code}};
}

// The length after normalizing picks the route: 12 characters are turned into a proof, 8 are sent
// to the server as they are, and other lengths fail before a request is made. The short route
// yields no key, so ready is false and the member waits for the hand-over.
lib::Result<json> people_accept(app_state::AppState& app, const lib::Args& args) {
  const std::string code = normalized_invite_code(args.text("code"));
  if (code.size() == 12) return accept_with_proof(app, code);
  if (code.size() != 8) return lib::fail(kCodeLengthText);
  const json request = {{"code", code}};
  auto answer = account::send_signed_json(app, "POST", "/api/invitations/accept", &request);
  if (!answer) return answer.failure();
  json joined = answer->is_object() ? *answer : json::object();
  joined.erase("locked_key");
  joined["ready"] = false;
  return joined;
}

lib::Result<json> people_waiting_keys(app_state::AppState& app, const lib::Args&) {
  std::optional<db::Pool> pool;
  auto company_ref = shared_company_ref(app, &pool);
  if (!company_ref) return company_ref.failure();
  auto members = keys_needed(app, *company_ref);
  if (!members) return members.failure();
  auto lease = pool->acquire();
  if (!lease) return lease.failure();
  json waiting = json::array();
  for (const WaitingMember& member : *members) {
    auto fingerprint = keys::key_fingerprint(member.public_key);
    // Without a fingerprint there is nothing for a person to compare, so the member is left out of
    // the list.
    if (!fingerprint) continue;
    auto given = db::select(**lease, "SELECT public_key FROM sync_member_keys WHERE user_id = $1",
                            json::array({member.user_id}));
    if (!given) return given.failure();
    // True only when this member was given the key before under another public key: with K1
    // recorded and K2 offered now it is true, with K1 again or no row it is false.
    const bool changed = !given->empty() && (*given)[0]["public_key"] != json(member.public_key);
    waiting.push_back({{"user_id", member.user_id}, {"fingerprint", *fingerprint}, {"changed", changed}});
  }
  return waiting;
}

// Asks the server for the list again instead of relying on what the page showed. The confirmed
// fingerprint must match the public key offered now, so a key that changed after
// people_waiting_keys ran is refused before anything is sealed to it.
lib::Result<json> people_give_key(app_state::AppState& app, const lib::Args& args) {
  std::optional<db::Pool> pool;
  auto company_ref = shared_company_ref(app, &pool);
  if (!company_ref) return company_ref.failure();
  auto members = keys_needed(app, *company_ref);
  if (!members) return members.failure();
  const std::int64_t user_id = args.integer("userId");
  const WaitingMember* member = nullptr;
  for (const WaitingMember& candidate : *members)
    if (candidate.user_id == user_id) member = &candidate;
  if (!member) return lib::fail(kNotWaitingText);
  auto fingerprint = keys::key_fingerprint(member->public_key);
  if (!fingerprint || *fingerprint != trimmed(args.text("fingerprint"))) return lib::fail(kKeyChangedText);
  auto key = fetch_company_key(app, *company_ref);
  if (!key) return key.failure();
  auto sealed = keys::seal_key(member->public_key, member->pq_public_key, *key);
  if (!sealed) return sealed.failure();
  const json request = {{"locked_key", cipher::base64_encode(*sealed)}};
  // The server has to take the lock before the row below is written, so sync_member_keys holds
  // only keys that were really handed over.
  if (auto put = account::send_signed_json(
          app, "PUT", company_route(*company_ref, "/people/" + std::to_string(user_id) + "/key"), &request);
      !put)
    return put.failure();
  auto lease = pool->acquire();
  if (!lease) return lease.failure();
  // One row for each user: giving the key again replaces the public key and the time, and
  // people_waiting_keys compares against this row.
  auto recorded = db::execute(**lease,
                              "INSERT INTO sync_member_keys (user_id, public_key) VALUES ($1, $2) ON CONFLICT (user_id) "
                              "DO UPDATE SET public_key = excluded.public_key, given_at = datetime('now')",
                              json::array({user_id, member->public_key}));
  if (!recorded) return recorded.failure();
  return json(nullptr);
}

}  // namespace sync_client
