/*
 * Answers the sync and people routes from memory, with companies kept by the reference in the
 * path. The constructor registers route with the server; route checks sign-in and membership, then
 * company_route picks the handler for the rest of the path. The public getters read the same state
 * for the test, and one recursive mutex covers them and each whole request. A company has to be
 * shared before its other routes answer, and a computer needs a number bound to its account before
 * it can push.
 */
#include "testing/sync_routes_stand_in.hpp"

#include <charconv>

#include "account/login_key.hpp"

namespace testing_support {

using json = nlohmann::ordered_json;

namespace {

StandInReply json_reply(int status, const json& body) { return {status, body.dump()}; }
// Refusals carry their text under "message", except push's 409, which carries `fetch_first`
// instead.
StandInReply message_reply(int status, const std::string& message) {
  return json_reply(status, {{"message", message}});
}

// The value of `name` in a query "a=1&b=2"; none when absent.
std::optional<std::int64_t> query_number(const std::string& query, const std::string& name) {
  std::size_t at = 0;
  while (at < query.size()) {
    // The last pair has no '&' after it; find then gives npos, which min cuts to the end of the
    // query.
    const std::size_t end = std::min(query.find('&', at), query.size());
    const std::string pair = query.substr(at, end - at);
    // The '=' is part of the match, so "seq" doesn't match "sequence=4".
    if (pair.starts_with(name + "=")) {
      std::int64_t value = 0;
      const std::string text = pair.substr(name.size() + 1);
      auto [ptr, error] = std::from_chars(text.data(), text.data() + text.size(), value);
      // The whole text must be a number in range: "seq=12" gives 12, while "seq=12x", "seq=" and
      // an overflowing number give none. The first pair with the name decides.
      if (error == std::errc() && ptr == text.data() + text.size()) return value;
      return std::nullopt;
    }
    at = end + 1;
  }
  return std::nullopt;
}

// Uploading a snapshot, giving another member their key and inviting people all depend on this
// check.
bool is_manager(const std::string& role) { return role == "owner" || role == "admin"; }

}  // namespace

SyncRoutesStandIn::SyncRoutesStandIn(StandInAccountServer& server) : server_(server) {
  server_.add_routes([this](const RecordedRequest& request, const std::optional<std::string>& email) {
    return route(request, email);
  });
}

std::int64_t SyncRoutesStandIn::user_id(const std::string& email) {
  std::lock_guard lock(mutex_);
  const std::string key = account::normalized_email(email);
  auto found = user_ids_.find(key);
  if (found != user_ids_.end()) return found->second;
  // Entries aren't removed, so the map's size plus one is an unused id: the first account gets 1,
  // the second 2.
  const std::int64_t id = static_cast<std::int64_t>(user_ids_.size()) + 1;
  user_ids_[key] = id;
  return id;
}

std::optional<StandInReply> SyncRoutesStandIn::route(const RecordedRequest& request,
                                                     const std::optional<std::string>& email) {
  const std::string path = request.path.substr(0, request.path.find('?'));
  const bool ours = path.starts_with("/api/sync/") || path == "/api/invitations/accept";
  // None means the path isn't one of these routes, unlike a 404 reply, which is an answer.
  if (!ours) return std::nullopt;
  if (!email) return message_reply(401, "Unauthenticated.");
  std::lock_guard lock(mutex_);
  // Called for its effect: an account gets its id at its first signed-in request here, so ids
  // follow the order of arrival.
  user_id(*email);
  // With exceptions off, a body that isn't JSON gives a discarded value instead of throwing.
  // Snapshot uploads rely on this, as their body is stored as raw bytes.
  const json body = json::parse(request.body, nullptr, false);
  if (path == "/api/sync/companies" && request.method == "GET") return companies(*email);
  if (path == "/api/invitations/accept" && request.method == "POST") return accept(body, *email);
  // "/api/sync/abc/people/3/key" splits into ref "abc" and rest "/people/3/key"; "/api/sync/abc"
  // leaves rest empty.
  const std::string after_prefix = path.substr(std::string("/api/sync/").size());
  const std::size_t slash = after_prefix.find('/');
  const std::string ref = after_prefix.substr(0, slash);
  const std::string rest = slash == std::string::npos ? "" : after_prefix.substr(slash);
  if (ref.empty()) return message_reply(404, "No such route.");
  // Handled before the lookup below, because sharing is what creates the company. The owner may
  // share again: name and own key are replaced, while other members, change sets and the snapshot
  // stay.
  if (rest == "/share" && request.method == "POST") {
    auto existing = companies_.find(ref);
    if (existing != companies_.end() && existing->second.owner != *email)
      return message_reply(403, "That company is shared by another account.");
    Company& company = companies_[ref];
    company.owner = *email;
    company.name = body.value("company_name", "");
    company.members[*email] = {"owner", body.value("locked_key", json()).is_string()
                                            ? std::optional(body["locked_key"].get<std::string>())
                                            : std::nullopt};
    // Number 0 belongs to the owner without registering. next_device_ starts at 1, so /devices
    // doesn't hand 0 out.
    company.devices[0] = *email;
    return json_reply(200, json::object());
  }
  // An unknown reference and a company the account isn't in get the same answer. Past this check
  // the email is in members, so the handlers can index members by it without adding an entry.
  auto company = companies_.find(ref);
  if (company == companies_.end() || !company->second.members.contains(*email))
    return message_reply(404, "This company isn't shared with your Wendrosil account.");
  return company_route(company->second, ref, rest, request, *email);
}

StandInReply SyncRoutesStandIn::company_route(Company& company, const std::string& ref, const std::string& rest,
                                              const RecordedRequest& request, const std::string& email) {
  const json body = json::parse(request.body, nullptr, false);
  const std::string query = request.path.find('?') == std::string::npos
                                ? ""
                                : request.path.substr(request.path.find('?') + 1);
  const std::string& role = company.members[email].role;
  if (rest == "/devices" && request.method == "POST") {
    // One counter serves all companies: if one company's computer took 1, the next to register
    // gets 2, even in another company.
    const std::int64_t number = next_device_++;
    company.devices[number] = email;
    return json_reply(200, {{"device", number}});
  }
  if (rest == "/changes" && request.method == "GET") return pull(company, query);
  if (rest == "/changes" && request.method == "POST") return push(company, body, email);
  if (rest == "/snapshots" && request.method == "POST") {
    if (!is_manager(role)) return message_reply(403, "Only the owner or an admin can upload the company.");
    const auto seq = query_number(query, "seq");
    if (!seq) return message_reply(422, "The snapshot needs its seq.");
    // Keeps the snapshot with the highest seq. With seq 5 stored, an upload at 3 is answered 200
    // but dropped, and another at 5 replaces it.
    if (!company.snapshot || company.snapshot->first <= *seq) company.snapshot = {*seq, request.body};
    return json_reply(200, json::object());
  }
  if (rest == "/snapshots/latest" && request.method == "GET") {
    if (!company.snapshot) return message_reply(404, "No snapshot yet.");
    // The body is the snapshot's bytes alone, so its seq travels in a header.
    return {200, company.snapshot->second, "application/octet-stream",
            {{"X-Seq", std::to_string(company.snapshot->first)}}};
  }
  if (rest == "/my-key" && request.method == "PUT") {
    company.members[email].locked_key = body.value("locked_key", "");
    return {204, ""};
  }
  if (rest == "/keys-needed" && request.method == "GET") return keys_needed(company);
  if (rest.starts_with("/people/") && rest.ends_with("/key") && request.method == "PUT") {
    if (!is_manager(role)) return message_reply(403, "Only the owner or an admin can give the key.");
    // Cuts off "/people/" (8 characters) and "/key" (4): "/people/7/key" leaves "7". The id is
    // compared as text, so "07" matches nobody.
    const std::string id_text = rest.substr(8, rest.size() - 8 - 4);
    for (auto& [member_email, member] : company.members)
      if (std::to_string(user_id(member_email)) == id_text) {
        member.locked_key = body.value("locked_key", "");
        return {204, ""};
      }
    return message_reply(404, "They aren't in this company.");
  }
  if (rest == "/invitations" && request.method == "POST") {
    if (!is_manager(role)) return message_reply(403, "Only the owner or an admin can invite people.");
    // The request is kept whole, since accept later reads its proof, email, role and locked_key.
    // The id in the reply is its place in the list, from 1.
    company.invitations.push_back({body, false});
    (void)ref;
    return json_reply(200, {{"id", static_cast<std::int64_t>(company.invitations.size())}});
  }
  return message_reply(404, "No such route.");
}

StandInReply SyncRoutesStandIn::push(Company& company, const json& body, const std::string& email) {
  if (!body.is_object() || !body["device"].is_number_integer() || !body["after"].is_number_integer() ||
      !body["sets"].is_array())
    return message_reply(422, "That push isn't well formed.");
  const std::int64_t device = body["device"].get<std::int64_t>();
  // A number counts only for the account that registered it in this company, so a push with
  // another member's number is refused.
  auto owner = company.devices.find(device);
  if (owner == company.devices.end() || owner->second != email)
    return message_reply(403, "That computer number isn't yours.");
  // The role is read at each push, so a set_role from the test takes effect on the next one.
  if (company.members[email].role == "view_only")
    return message_reply(403, "Your role in this company is View only, so your changes can't be sent.");
  const auto head = static_cast<std::int64_t>(company.sets.size());
  // Nothing is stored unless the sender has seen every set. At head 5, a push after 3 gets the
  // 409, and one after 5 with two sets stores them as 6 and 7 and answers head 7. The mutex is
  // held from this check through the append, so two computers can't both pass at the same head.
  if (body["after"].get<std::int64_t>() != head) return json_reply(409, {{"fetch_first", true}});
  for (const json& set : body["sets"])
    company.sets.push_back({static_cast<std::int64_t>(company.sets.size()) + 1, device,
                            set.value("client_id", ""), set.value("body", ""), email});
  return json_reply(200, {{"head", static_cast<std::int64_t>(company.sets.size())}});
}

StandInReply SyncRoutesStandIn::pull(const Company& company, const std::string& query) const {
  // A missing, malformed or negative `after` counts as 0, so the pull starts at the first set.
  const std::int64_t after = std::max<std::int64_t>(query_number(query, "after").value_or(0), 0);
  json sets = json::array();
  // With 1200 sets, after=0 gives 1 to 500, after=500 gives 501 to 1000 and after=1000 the last
  // 200. The reply's head tells the client whether more remain; at the head the list is empty.
  for (std::int64_t seq = after + 1; seq <= static_cast<std::int64_t>(company.sets.size()) && sets.size() < kPageSize;
       ++seq) {
    const StoredSet& set = company.sets[static_cast<std::size_t>(seq - 1)];
    auto member = company.members.find(set.user_email);
    // The role is the sender's present one, not the one held when pushing; a sender no longer
    // among the members shows as "member".
    sets.push_back({{"seq", set.seq},
                    {"device", set.device},
                    {"client_id", set.client_id},
                    {"body", set.body},
                    {"user_name", set.user_email.substr(0, set.user_email.find('@'))},
                    {"user_email", set.user_email},
                    {"role", member == company.members.end() ? "member" : member->second.role}});
  }
  return json_reply(200, {{"sets", sets}, {"head", static_cast<std::int64_t>(company.sets.size())}});
}

StandInReply SyncRoutesStandIn::companies(const std::string& email) const {
  json list = json::array();
  for (const auto& [ref, company] : companies_) {
    auto member = company.members.find(email);
    if (member == company.members.end()) continue;
    json entry = {{"ref", ref}, {"name", company.name}, {"role", member->second.role}};
    // Left out, not sent as null, while the member has no key.
    if (member->second.locked_key) entry["locked_key"] = *member->second.locked_key;
    if (company.snapshot)
      entry["snapshot"] = {{"size", company.snapshot->second.size()}, {"seq", company.snapshot->first}};
    list.push_back(entry);
  }
  return json_reply(200, {{"companies", list}});
}

StandInReply SyncRoutesStandIn::accept(const json& body, const std::string& email) {
  if (!body.is_object() || !body.contains("proof") || !body["proof"].is_string())
    return message_reply(422, "That invitation code isn't valid or has expired. Ask for a new invitation.");
  // The request names no company, so the invitations of every company are searched for the proof.
  for (auto& [ref, company] : companies_)
    for (Invitation& invitation : company.invitations) {
      // The invitation must be unused, carry this proof and be addressed to the account signed in.
      // Another account holding the proof gets the same 422 as an unknown one.
      if (invitation.used || invitation.request.value("proof", json()) != body["proof"] ||
          account::normalized_email(invitation.request.value("email", "")) != email)
        continue;
      invitation.used = true;
      // The sealed key goes out in the answer but isn't stored for the member, who counts as
      // lacking one until it is put through /my-key or /people/…/key. An existing membership is
      // overwritten, role included.
      company.members[email] = {invitation.request.value("role", "bookkeeper"), std::nullopt};
      json answer = {{"company_ref", ref}, {"name", company.name}, {"inviter", company.owner}, {"email", email}};
      if (invitation.request.value("locked_key", json()).is_string())
        answer["locked_key"] = invitation.request["locked_key"];
      return json_reply(200, answer);
    }
  return message_reply(422, "That invitation code isn't valid or has expired. Ask for a new invitation.");
}

StandInReply SyncRoutesStandIn::keys_needed(const Company& company) {
  json members = json::array();
  for (const auto& [email, member] : company.members) {
    if (member.locked_key) continue;
    const json keys = server_.user_keys(email);
    // Without a published public key there is nothing to seal the company's key to, so the member
    // isn't listed yet.
    if (!keys.value("public_key", json()).is_string()) continue;
    json waiting = {{"user_id", user_id(email)}, {"public_key", keys["public_key"]}};
    if (keys.value("pq_public_key", json()).is_string()) waiting["pq_public_key"] = keys["pq_public_key"];
    members.push_back(waiting);
  }
  return json_reply(200, {{"members", members}, {"upgrades", json::array()}});
}

std::vector<SyncRoutesStandIn::StoredSet> SyncRoutesStandIn::sets(const std::string& company_ref) const {
  std::lock_guard lock(mutex_);
  auto found = companies_.find(company_ref);
  // Returns a copy made under the lock, so a test can walk it while requests add more sets.
  return found == companies_.end() ? std::vector<StoredSet>() : found->second.sets;
}

std::int64_t SyncRoutesStandIn::head(const std::string& company_ref) const {
  return static_cast<std::int64_t>(sets(company_ref).size());
}

std::optional<std::pair<std::int64_t, std::size_t>> SyncRoutesStandIn::snapshot(const std::string& company_ref) const {
  std::lock_guard lock(mutex_);
  auto found = companies_.find(company_ref);
  if (found == companies_.end() || !found->second.snapshot) return std::nullopt;
  return std::make_pair(found->second.snapshot->first, found->second.snapshot->second.size());
}

std::string SyncRoutesStandIn::snapshot_bytes(const std::string& company_ref) const {
  std::lock_guard lock(mutex_);
  auto found = companies_.find(company_ref);
  // Empty also when there is no company or snapshot; snapshot() tells these apart from an empty
  // upload.
  return found == companies_.end() || !found->second.snapshot ? "" : found->second.snapshot->second;
}

std::vector<json> SyncRoutesStandIn::invitations(const std::string& company_ref) const {
  std::lock_guard lock(mutex_);
  std::vector<json> requests;
  auto found = companies_.find(company_ref);
  if (found != companies_.end())
    for (const auto& invitation : found->second.invitations) requests.push_back(invitation.request);
  return requests;
}

std::optional<std::string> SyncRoutesStandIn::role(const std::string& company_ref, const std::string& email) const {
  std::lock_guard lock(mutex_);
  auto found = companies_.find(company_ref);
  if (found == companies_.end()) return std::nullopt;
  auto member = found->second.members.find(account::normalized_email(email));
  if (member == found->second.members.end()) return std::nullopt;
  return member->second.role;
}

void SyncRoutesStandIn::set_role(const std::string& company_ref, const std::string& email, const std::string& role) {
  std::lock_guard lock(mutex_);
  // Both lookups add what is missing, so an email that isn't a member becomes one, without a key.
  // Call it after the company is shared: an unknown reference would create a company with an empty
  // owner, and /share would then answer 403.
  companies_[company_ref].members[account::normalized_email(email)].role = role;
}

}  // namespace testing_support
