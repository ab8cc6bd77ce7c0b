#include "sync_client/pass.hpp"

#include <chrono>
#include <span>

#include "account/server.hpp"
#include "db/sql.hpp"
#include "db/transaction.hpp"
#include "lib/app.hpp"
#include "sync_apply/apply.hpp"
#include "sync_apply/change_set.hpp"
#include "sync_apply/outbox.hpp"
#include "sync_client/device.hpp"
#include "sync_client/paths.hpp"
#include "sync_client/small_helpers.hpp"
#include "sync_client/roles.hpp"
#include "sync_client/snapshot.hpp"
#include "sync_client/sync_key.hpp"

namespace sync_client {

using json = nlohmann::ordered_json;

namespace {



// What one pass works with.
struct Pass {
  lib::App& app;
  const company::OpenCompany& company;
  db::Pool pool;
  std::string company_ref;
  cipher::Key key;
  std::optional<std::string> role;
};

lib::Result<std::vector<sync_apply::IncomingSet>> received_page(const Pass& pass,
                                                                const std::vector<sync_apply::FetchedSet>& sets,
                                                                std::int64_t device) {
  auto incoming = sync_apply::receive_fetched_sets(pass.key, sets, pass.company_ref, device);
  if (!incoming) return incoming.failure();
  for (std::size_t i = 0; i < incoming->size() && i < sets.size(); ++i)
    (*incoming)[i].user_name = author_label(sets[i].user_name, sets[i].user_email);
  return incoming;
}

lib::Status apply_page(const Pass& pass, const std::vector<sync_apply::IncomingSet>& incoming, std::int64_t device) {
  if (incoming.empty()) return {};
  if (sync_apply::apply_change_sets(pass.pool, pass.role, incoming, device, false)) return {};
  // One set the rules can't take shouldn't hold back the rest: apply them one
  // at a time.
  auto isolated = sync_apply::apply_change_sets(pass.pool, pass.role, incoming, device, true);
  if (!isolated) return isolated.failure();
  return {};
}

// Pulls page after page until caught up with the head.
lib::Status pull(const Pass& pass) {
  while (true) {
    auto state = syncing::read_sync_state(pass.pool);
    if (!state) return state.failure();
    const std::int64_t after = state->last_seq;
    auto answer = account::send_signed_json(
        pass.app, "GET",
        company_route(pass.company_ref,
                      "/changes?after=" + std::to_string(after) + "&device=" + std::to_string(state->device)),
        nullptr);
    if (!answer) return answer.failure();
    auto fetched = sync_apply::read_fetched(answer->dump());
    if (!fetched) return fetched.failure();
    auto incoming = received_page(pass, fetched->sets, state->device);
    if (!incoming) return incoming.failure();
    if (auto applied = apply_page(pass, *incoming, state->device); !applied) return applied;
    // An empty page can't move the pull on, whatever the head says, and a
    // page that goes nowhere would be asked for again without end: either
    // ends the pull for this round.
    if (fetched->sets.empty()) return {};
    const std::int64_t reached = fetched->sets.back().seq;
    if (reached >= fetched->head || reached <= after) return {};
  }
}

enum class PushEnd { Done, FetchFirst };

lib::Result<PushEnd> push_batch(const Pass& pass, std::span<const sync_apply::PendingSet> batch) {
  auto state = syncing::read_sync_state(pass.pool);
  if (!state) return state.failure();
  json sets = json::array();
  for (const sync_apply::PendingSet& set : batch) {
    sync_apply::SetBody body = set.body;
    body.company = pass.company_ref;
    body.device = state->device;
    body.client_id = set.key;
    sets.push_back({{"client_id", set.key}, {"body", sync_apply::write_change_set(pass.key, body)}});
  }
  const json request = {{"device", state->device}, {"after", state->last_seq}, {"sets", std::move(sets)}};
  auto reply =
      account::send_signed_json_any_status(pass.app, "POST", company_route(pass.company_ref, "/changes"), &request);
  if (!reply) return reply.failure();
  const json& value = reply->value;
  if (reply->status == 409 && value.is_object() && value.value("fetch_first", json()) == json(true))
    return PushEnd::FetchFirst;
  if (!account::is_success_status(reply->status)) {
    if (value.is_object() && value.contains("message") && value["message"].is_string())
      return lib::fail(value["message"].get<std::string>());
    return lib::fail(kChangesRefusedText);
  }
  if (!value.is_object() || !value.contains("head") || !value["head"].is_number_integer() ||
      value["head"].get<std::int64_t>() < 0)
    return lib::fail(kNoHeadText);
  auto lease = pass.pool.acquire();
  if (!lease) return lease.failure();
  auto transaction = db::Transaction::begin(**lease);
  if (!transaction) return transaction.failure();
  for (const sync_apply::PendingSet& set : batch)
    if (auto dropped = sync_apply::drop_pushed_outbox_row(**lease, set.ids); !dropped) return dropped.failure();
  if (auto moved = db::execute(**lease, "UPDATE sync_state SET last_seq = $1 WHERE id = 1",
                               json::array({value["head"].get<std::int64_t>()}));
      !moved)
    return moved.failure();
  if (auto committed = transaction->commit(); !committed) return committed.failure();
  return PushEnd::Done;
}

// This computer's sets, checked as the others will check them, then sent.
lib::Result<PushEnd> push(const Pass& pass) {
  auto state = syncing::read_sync_state(pass.pool);
  if (!state) return state.failure();
  if (auto refused = sync_apply::refuse_unsendable_sets(pass.pool, pass.role, state->device); !refused)
    return refused.failure();
  std::vector<sync_apply::PendingSet> pending;
  {
    auto lease = pass.pool.acquire();
    if (!lease) return lease.failure();
    auto read = sync_apply::pending_sets(**lease);
    if (!read) return read.failure();
    pending = std::move(*read);
  }
  for (std::size_t start = 0; start < pending.size(); start += kPushBatch) {
    const std::size_t count = std::min(kPushBatch, pending.size() - start);
    auto pushed = push_batch(pass, std::span(pending).subspan(start, count));
    if (!pushed) return pushed.failure();
    if (*pushed == PushEnd::FetchFirst) return PushEnd::FetchFirst;
  }
  return PushEnd::Done;
}

// The sequence number of the newest snapshot the server holds for the
// company; none when it holds none, or when the list can't be read (the
// upload then goes ahead).
std::optional<std::int64_t> server_snapshot_seq(lib::App& app, const std::string& company_ref) {
  auto list = account::send_signed_json(app, "GET", "/api/sync/companies", nullptr);
  if (!list || !list->is_object() || !list->contains("companies") || !(*list)["companies"].is_array())
    return std::nullopt;
  for (const json& company : (*list)["companies"]) {
    if (!company.is_object() || company.value("ref", json()) != json(company_ref)) continue;
    const json snapshot = company.value("snapshot", json());
    if (snapshot.is_object() && snapshot.contains("seq") && snapshot["seq"].is_number_integer())
      return snapshot["seq"].get<std::int64_t>();
    return std::nullopt;
  }
  return std::nullopt;
}

// One snapshot per sequence point is enough: when another computer of an
// owner or admin already uploaded one at or past this computer's point (less
// than the interval behind its head), this one takes that as its own last
// snapshot instead of uploading the same books again. A company with no
// snapshot of its own yet (just shared, perhaps under a new key) uploads.
bool snapshot_held_already(Pass& pass, const syncing::SyncStateRow& state) {
  {
    auto lease = pass.pool.acquire();
    if (!lease) return false;
    auto missing = (*lease)->query_value("SELECT snapshot_seq IS NULL FROM sync_state");
    if (!missing || *missing != json(0)) return false;
  }
  const auto held = server_snapshot_seq(pass.app, pass.company_ref);
  if (!held || state.last_seq - *held >= kSnapshotEvery) return false;
  auto lease = pass.pool.acquire();
  if (lease)
    (void)db::execute(**lease, "UPDATE sync_state SET snapshot_seq = $1 WHERE id = 1 AND snapshot_seq < $1",
                      json::array({*held}));
  return true;
}

bool snapshot_due(const db::Pool& pool) {
  auto state = syncing::read_sync_state(pool);
  if (!state) return false;
  if (auto lease = pool.acquire()) {
    auto missing = (*lease)->query_value("SELECT snapshot_seq IS NULL FROM sync_state");
    if (missing && *missing == json(1)) return true;
  }
  return state->last_seq - state->snapshot_seq >= kSnapshotEvery;
}

// Steps 6 to 9 of a pass, once the key and the role are known; the upload's
// failure message, if any.
lib::Result<std::optional<std::string>> exchange(Pass& pass) {
  for (int round = 0; round < kRounds; ++round) {
    if (auto pulled = pull(pass); !pulled) return pulled.failure();
    if (pass.role == "view_only") {
      // Nothing is sent for this role, and a pull with nothing new doesn't
      // replay this computer's sets: changes made here before the role
      // changed are taken back now, or they would wait for ever.
      auto state = syncing::read_sync_state(pass.pool);
      if (!state) return state.failure();
      if (auto refused = sync_apply::refuse_unsendable_sets(pass.pool, pass.role, state->device); !refused)
        return refused.failure();
      break;
    }
    auto pushed = push(pass);
    if (!pushed) return pushed.failure();
    if (*pushed == PushEnd::Done) break;
  }
  std::optional<std::string> message;
  if (syncing::count_waiting_sets(pass.pool) == 0 && (pass.role == "owner" || pass.role == "admin") &&
      snapshot_due(pass.pool)) {
    auto state = syncing::read_sync_state(pass.pool);
    if (state && !snapshot_held_already(pass, *state))
      if (auto uploaded = upload_snapshot(pass.app, pass.company.path, pass.pool, pass.key, pass.company_ref,
                                          state->device);
          !uploaded)
        message = "Couldn't upload a copy for your other computers: " + uploaded.error();
  }
  return message;
}

}  // namespace

std::optional<std::string> author_label(const std::optional<std::string>& name,
                                        const std::optional<std::string>& email) {
  return sync_apply::sender_label(name, email);
}

namespace {

// A pass that fails keeps the role the last one learned: offline, a View
// only person's books stay read-only, and the screens keep saying why.
syncing::SyncStatus failed_status(std::optional<std::int64_t> synced_at, const std::string& text, const db::Pool& pool,
                                  const std::optional<std::string>& role) {
  syncing::SyncStatus status = syncing::unreachable_status(synced_at, text, pool);
  status.role = role;
  return status;
}

syncing::SyncStatus exchange_and_report(Pass& pass, std::optional<std::int64_t> synced_at) {
  lib::App& app = pass.app;
  const db::Pool& pool = pass.pool;
  auto fail = [&](const std::string& text) { return failed_status(synced_at, text, pool, pass.role); };
  if (pass.role != "view_only")
    if (auto registered = register_again_if_restored(app, pass.company_ref, pool); !registered)
      return fail(registered.error());
  auto message = exchange(pass);
  if (!message) return fail(message.error());
  claim_shared_company(app, pool);
  record_progress(app, pass.company_ref, pool);

  syncing::SyncStatus status;
  status.shared = true;
  status.waiting = syncing::count_waiting_sets(pool);
  status.state = status.waiting > 0 ? "waiting" : "up_to_date";
  status.synced_at = now_seconds();
  status.message = *message;
  status.role = pass.role;
  if (status.waiting > 0) status.waiting_since = syncing::oldest_waiting_stamp(pool);
  return status;
}

}  // namespace

syncing::SyncStatus sync_company(lib::App& app, const company::OpenCompany& company, const syncing::SyncStateRow& state,
                                 const db::Pool& pool) {
  std::optional<std::int64_t> synced_at;
  if (auto last = syncing::last_sync_status(app)) synced_at = last->synced_at;
  auto fail = [&](const std::string& text) { return failed_status(synced_at, text, pool, company.role); };

  if (!state.company_ref) return fail(kNoCompanyIdText);
  Pass pass{app, company, pool, *state.company_ref, {}, std::nullopt};
  auto key = fetch_company_key(app, pass.company_ref);
  if (!key) return fail(key.error());
  pass.key = *key;
  auto lookup = role_of_company(app, pass.company_ref);
  if (!lookup) return fail(lookup.error());
  pass.role = lookup->role;
  remember_role(app, pass.role, company);
  if (lookup->entry) upkeep_key_locks(app, *lookup->entry, pass.role, pass.key, pass.company_ref);
  if (!follow_view_only(app, pass.role, company)) return exchange_and_report(pass, synced_at);

  // The company's pool was replaced: the rest of the pass works on the
  // reopened company (on a writable pool of its own when it is now read-only).
  auto reopened = syncing::company_for_sync(app);
  if (!reopened) return fail("No company file is open.");
  auto switched = syncing::sync_pool(*reopened);
  if (!switched) return fail(switched.error());
  Pass after{app, *reopened, switched->pool, pass.company_ref, pass.key, pass.role};
  syncing::SyncStatus status = exchange_and_report(after, synced_at);
  if (switched->separate) switched->pool.close();
  return status;
}

}  // namespace sync_client
