/*
 * Turns the open company into a shared one and lists the companies the account can reach. Sharing
 * goes from checks, to the server's registration, to local changes: the new key is made and sealed
 * first, and is saved only once the server has accepted it, before capture is switched on. A
 * failed first upload doesn't undo the share, and one sync pass supplies the status returned. The
 * listing reshapes each server element for the page and adds what copies_here knows of a copy on
 * this computer.
 */
#include "sync_client/share.hpp"

#include "account/server.hpp"
#include "company/open.hpp"
#include "keys/account_key.hpp"
#include "keys/seal.hpp"
#include "lib/app.hpp"
#include "platform/names.hpp"
#include "sync/capture.hpp"
#include "sync/loop.hpp"
#include "sync/status.hpp"
#include "sync_client/copies_here.hpp"
#include "sync_client/pass.hpp"
#include "sync_client/paths.hpp"
#include "sync_client/snapshot.hpp"
#include "sync_client/sync_key.hpp"

namespace sync_client {

using json = nlohmann::ordered_json;

namespace {

// A value of the wrong type counts as missing, so the page gets either text or the fallback, which
// may be null.
json text_or(const json& object, const char* key, json fallback) {
  return object.is_object() && object.contains(key) && object[key].is_string() ? object[key] : fallback;
}

// The name the books hold now: the open company's record keeps the one read
// at the open, which a rename since (a new company is named just after its
// open) leaves behind.
std::optional<std::string> name_in_books(const db::Pool& pool) {
  auto lease = pool.acquire();
  if (!lease) return std::nullopt;
  auto name = (*lease)->query_value("SELECT name FROM company WHERE id = 1");
  // Any failure here ends as none, and sync_share then uses the name on the open company's record.
  if (!name || !name->is_string() || name->get<std::string>().empty()) return std::nullopt;
  return name->get<std::string>();
}

}  // namespace

json shared_company_entry(const json& element) {
  json size = nullptr;
  const bool has_snapshot = element.is_object() && element.contains("snapshot") && element["snapshot"].is_object();
  if (has_snapshot && element["snapshot"].contains("size") && element["snapshot"]["size"].is_number_integer())
    size = element["snapshot"]["size"];
  // Ready doesn't depend on the size: an element with a text key and a snapshot object lacking a
  // whole-number size gives ready true and snapshot_size null. An element that isn't an object
  // gives an empty reference, the role member and ready false.
  const bool locked = element.is_object() && element.contains("locked_key") && element["locked_key"].is_string();
  return json{{"company_ref", text_or(element, "ref", "")},
              {"name", text_or(element, "name", nullptr)},
              {"role", text_or(element, "role", "member")},
              {"ready", locked && has_snapshot},
              {"snapshot_size", size}};
}

lib::Result<json> sync_share(lib::App& app, const lib::Args&) {
  auto company = syncing::company_for_sync(app);
  if (!company) return lib::fail(kOpenToShareText);
  auto state = syncing::read_sync_state(*company->pool);
  if (!state) return state.failure();
  if (state->capture) return lib::fail(kAlreadySharedText);
  // Refused before anything is sent: a path without the company would reach
  // another route of the server.
  if (!state->company_ref || url_slug(*state->company_ref).empty()) return lib::fail(kNoCompanyIdText);
  const std::string company_ref = *state->company_ref;
  auto account_key = keys::current_account_key(app);
  if (!account_key) return lib::fail(kNoAccountKeyText);
  const cipher::Key key = cipher::random_key();
  auto sealed = keys::seal_for_self(*account_key, key);
  if (!sealed) return sealed.failure();
  const json request = {{"locked_key", cipher::base64_encode(*sealed)},
                        {"device_name", platform::computer_name()},
                        {"company_name", name_in_books(*company->pool).value_or(company->name)}};
  // No sync state has changed up to here, so a refusal by the server leaves the company unshared
  // on this computer.
  if (auto shared = account::send_signed_json(app, "POST", company_route(company_ref, "/share"), &request); !shared)
    return shared.failure();
  // Saved while capture is still off, so a failure here can't leave capture running without a
  // stored key.
  if (auto saved = save_sync_key(app, company_ref, key); !saved) return saved.failure();
  {
    // The scope gives the connection back before the calls below take their own from the same
    // pool.
    auto lease = company->pool->acquire();
    if (!lease) return lease.failure();
    if (auto switched = (*lease)->exec(
            "UPDATE sync_device SET number = 0; "
            "UPDATE sync_state SET capture = 1, last_seq = 0, snapshot_seq = NULL, applying = 0;");
        !switched)
      return switched.failure();
  }
  claim_shared_company(app, *company->pool);
  if (auto installed = syncing::install_capture_triggers(*company->pool); !installed) return installed.failure();
  // A failed first upload isn't the share's failure: with no snapshot yet,
  // the next pass uploads one.
  (void)upload_snapshot(app, company->path, *company->pool, key, company_ref, 0);
  return syncing::write_sync_status(syncing::sync_pass(app));
}

lib::Result<json> sync_shared_companies(lib::App& app, const lib::Args&) {
  auto list = account::send_signed_json(app, "GET", "/api/sync/companies", nullptr);
  if (!list) return list.failure();
  json entries = json::array();
  // An answer without a proper list gives an empty list, not an error.
  if (!list->is_object() || !list->contains("companies") || !(*list)["companies"].is_array()) return entries;
  // A company already kept here is switched to, not downloaded again.
  const auto here = copies_here(app);
  for (const json& element : (*list)["companies"]) {
    json entry = shared_company_entry(element);
    const auto copy = here.find(entry["company_ref"].get<std::string>());
    entry["here"] = copy == here.end() ? json(nullptr) : json(copy->second);
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace sync_client
