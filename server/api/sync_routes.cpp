// Shared companies: the company list, sharing, computer numbers, pushing and
// pulling change sets, and snapshots. Everything a computer sends here is
// ciphertext under the company's key, which the server never has in a form
// it can open: it keeps the bytes as sent and numbers them.
#include "api/input.hpp"
#include "api/service.hpp"
#include "api/texts.hpp"
#include "api/sync_fields.hpp"

namespace api {

using json = nlohmann::json;
using namespace sync_fields;

namespace {

// A pull page holds at most this many sets; a push at most this many.
constexpr std::int64_t kPageSets = 500;
constexpr std::size_t kPushSets = 500;
// A set's `client_id` is the sender's short key ("o" and a number).
constexpr std::size_t kLongestClientId = 200;
std::vector<std::string> segments_of(const std::string& tail) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (start <= tail.size()) {
    const std::size_t end = tail.find('/', start);
    segments.push_back(tail.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return segments;
}

// A company reference as paths carry it: ASCII letters, digits and "-".
bool plausible_ref(const std::string& ref) {
  if (ref.empty() || ref.size() > 100) return false;
  for (char c : ref)
    if (!(c == '-' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

std::optional<std::int64_t> query_count(const Request& request, const char* key) {
  auto found = request.query.find(key);
  if (found == request.query.end()) return std::nullopt;
  return count_of(found->second);
}

// What the server refuses for a tail it has no route for.
Reply no_route(const std::vector<std::string>& rest, bool known_path) {
  (void)rest;
  return known_path ? message_reply(405, texts::kWrongMethod) : message_reply(404, texts::kNoSuchRoute);
}

}  // namespace

bool Service::streams_body(const std::string& method, const std::string& path) {
  if (method != "POST" || path.rfind("/api/sync/", 0) != 0) return false;
  const auto segments = segments_of(path.substr(10));
  return segments.size() == 2 && segments[1] == "snapshots";
}

std::size_t Service::body_limit(const std::string& method, const std::string& path) {
  if (streams_body(method, path)) return kLargestSnapshot;
  if (method == "POST" && path.rfind("/api/sync/", 0) == 0) {
    const auto segments = segments_of(path.substr(10));
    if (segments.size() == 2 && segments[1] == "changes") return kLargestPush;
  }
  return kLargestBody;
}

// --- Finding the company ------------------------------------------------------------------

Service::Reached Service::reach_company(Call& call) {
  std::vector<std::string> segments = segments_of(call.tail);
  if (segments.size() < 2 || !plausible_ref(segments[0])) return {std::nullopt, message_reply(404, texts::kNoSuchRoute)};
  auto member = store_.membership(segments[0], call.caller->user.id);
  // A company that isn't there and one the caller isn't in answer alike, so
  // nobody learns which references others have shared.
  if (!member) return {std::nullopt, message_reply(404, texts::kNotSharedWithYou)};
  segments.erase(segments.begin());
  return {CompanyCall{call, std::move(segments), std::move(*member)}, std::nullopt};
}

Reply Service::sync_get(Call& call) {
  if (call.tail == "companies") return list_companies(call);
  Reached reached = reach_company(call);
  if (!reached.company) return *reached.refusal;
  CompanyCall& company = *reached.company;
  const auto& rest = company.rest;
  if (rest.size() == 1 && rest[0] == "changes") return pull_changes(company);
  if (rest.size() == 2 && rest[0] == "snapshots" && rest[1] == "latest") return download_snapshot(company);
  if (rest.size() == 1 && rest[0] == "people") return list_people(company);
  if (rest.size() == 1 && rest[0] == "keys-needed") return keys_needed(company);
  return no_route(rest, rest[0] == "snapshots" || rest[0] == "people" || rest[0] == "my-key");
}

Reply Service::sync_post(Call& call) {
  const auto segments = segments_of(call.tail);
  if (segments.size() == 2 && segments[1] == "share") return share_company(call);
  Reached reached = reach_company(call);
  if (!reached.company) return *reached.refusal;
  CompanyCall& company = *reached.company;
  const auto& rest = company.rest;
  if (rest.size() == 1 && rest[0] == "changes") return push_changes(company);
  if (rest.size() == 1 && rest[0] == "devices") return register_device(company);
  if (rest.size() == 1 && rest[0] == "snapshots") return upload_snapshot(company);
  if (rest.size() == 1 && rest[0] == "invitations") return invite(company);
  return no_route(rest, rest[0] == "people" || rest[0] == "keys-needed" || rest[0] == "my-key");
}

Reply Service::sync_put(Call& call) {
  Reached reached = reach_company(call);
  if (!reached.company) return *reached.refusal;
  CompanyCall& company = *reached.company;
  const auto& rest = company.rest;
  if (rest.size() == 1 && rest[0] == "my-key") return put_my_key(company);
  if (rest.size() == 3 && rest[0] == "people" && rest[2] == "key") return give_key(company);
  return no_route(rest, rest[0] == "people" || rest[0] == "changes");
}

Reply Service::sync_patch(Call& call) {
  Reached reached = reach_company(call);
  if (!reached.company) return *reached.refusal;
  CompanyCall& company = *reached.company;
  const auto& rest = company.rest;
  if (rest.size() == 2 && rest[0] == "people") return change_role(company);
  return no_route(rest, rest[0] == "people" || rest[0] == "invitations");
}

Reply Service::sync_delete(Call& call) {
  Reached reached = reach_company(call);
  if (!reached.company) return *reached.refusal;
  CompanyCall& company = *reached.company;
  const auto& rest = company.rest;
  if (rest.size() == 2 && rest[0] == "people") return remove_person(company);
  if (rest.size() == 2 && rest[0] == "invitations") return cancel_invitation(company);
  return no_route(rest, rest[0] == "people" || rest[0] == "invitations");
}

// --- The company list and sharing ------------------------------------------------------------------

Reply Service::list_companies(Call& call) {
  json companies = json::array();
  for (const store::CompanyListing& listing : store_.companies_of(call.caller->user.id)) {
    const store::Membership& member = listing.membership;
    json entry = {{"ref", member.company.ref}, {"name", member.company.name}, {"role", member.role}};
    if (member.locked_key) entry["locked_key"] = *member.locked_key;
    if (listing.snapshot) entry["snapshot"] = {{"size", listing.snapshot->size}, {"seq", listing.snapshot->seq}};
    entry["ready"] = member.locked_key.has_value() && listing.snapshot.has_value();
    companies.push_back(std::move(entry));
  }
  return {200, {{"companies", std::move(companies)}}};
}

Reply Service::share_company(Call& call) {
  const std::string ref = segments_of(call.tail)[0];
  if (!plausible_ref(ref)) return message_reply(404, texts::kNoSuchRoute);
  auto locked_key = locked_key_field(call.body);
  if (!locked_key) return field_error("locked_key", texts::kCompanyKeyNotReadable);
  auto name = clean_text(text_field(call.body, "company_name").value_or(""), 200);
  if (!name) return field_error("company_name", texts::kNameTheCompany);
  const auto device_name = clean_text(text_field(call.body, "device_name").value_or(""), 100);
  switch (store_.share_company(ref, *name, call.caller->user.id, *locked_key, device_name, clock_())) {
    case store::ShareOutcome::another_owner:
      return message_reply(403, texts::kSharedByAnother);
    case store::ShareOutcome::shared:
    case store::ShareOutcome::shared_again:
      break;
  }
  return {200, {{"ref", ref}, {"device", 0}, {"role", store::kOwner}}};
}

Reply Service::register_device(CompanyCall& company) {
  const auto device_name = clean_text(text_field(company.call.body, "device_name").value_or(""), 100);
  auto number = store_.register_device(company.member.company.id, company.call.caller->user.id, device_name, clock_());
  if (!number) return message_reply(409, texts::kNoComputerNumbersLeft);
  return {200, {{"device", *number}, {"role", company.member.role}}};
}

// --- Change sets ------------------------------------------------------------------

Reply Service::pull_changes(CompanyCall& company) {
  const std::int64_t after = query_count(company.call.request, "after").value_or(0);
  const store::Store::Page page = store_.sets_after(company.member.company.id, after, kPageSets);
  json sets = json::array();
  for (const store::StoredSet& set : page.sets)
    sets.push_back({{"seq", set.seq},
                    {"device", set.device},
                    {"client_id", set.client_id},
                    {"body", set.body},
                    {"user_name", nullable(set.user_name)},
                    {"user_email", nullable(set.user_email)},
                    {"role", nullable(set.role)}});
  return {200, {{"sets", std::move(sets)}, {"head", page.head}, {"role", company.member.role}}};
}

namespace {

// The sets of a push, each a `client_id` and a `body` text; none when any
// isn't.
std::optional<std::vector<store::OutgoingSet>> outgoing_sets(const json& body) {
  auto found = body.find("sets");
  if (found == body.end() || !found->is_array() || found->size() > kPushSets) return std::nullopt;
  std::vector<store::OutgoingSet> sets;
  sets.reserve(found->size());
  for (const json& set : *found) {
    if (!set.is_object()) return std::nullopt;
    auto client_id = text_field(set, "client_id");
    auto text = text_field(set, "body");
    if (!client_id || client_id->empty() || client_id->size() > kLongestClientId || !text || text->empty())
      return std::nullopt;
    sets.push_back({std::move(*client_id), std::move(*text)});
  }
  return sets;
}

}  // namespace

Reply Service::push_changes(CompanyCall& company) {
  const store::Membership& member = company.member;
  const json& body = company.call.body;
  if (member.role == store::kViewOnly) return message_reply(403, texts::kViewOnlyCantSend);
  const auto device = integer_field(body, "device");
  const auto after = integer_field(body, "after");
  auto sets = outgoing_sets(body);
  if (!device || !after || *after < 0 || !sets) return field_error("sets", texts::kChangesNotReadable);
  // A computer number is the account's that registered it, so nobody sends
  // sets under another person's computer.
  if (store_.device_account(member.company.id, *device) != company.call.caller->user.id)
    return message_reply(403, texts::kNotYourComputer);
  const store::User& user = company.call.caller->user;
  auto head = store_.push_sets(member.company.id, *after, *device, *sets, {user.name, user.email, member.role},
                               clock_());
  if (!head) {
    const auto now = store_.sync_company(member.company.ref);
    return {409, {{"fetch_first", true}, {"head", now ? now->head : 0}, {"role", member.role}}};
  }
  return {200, {{"head", *head}, {"role", member.role}}};
}

// --- Snapshots ------------------------------------------------------------------

Reply Service::upload_snapshot(CompanyCall& company) {
  const store::Membership& member = company.member;
  const Request& request = company.call.request;
  if (!is_manager(member.role)) return message_reply(403, texts::kOnlyManagers);
  const auto seq = query_count(request, "seq");
  const auto device = query_count(request, "device");
  if (!seq || !device || !request.body_reader) return message_reply(422, texts::kSnapshotNotReadable);
  if (store_.device_account(member.company.id, *device) != company.call.caller->user.id)
    return message_reply(403, texts::kNotYourComputer);
  auto writer = store_.begin_snapshot(member.company.id, *seq, *device, clock_());
  const bool read = request.body_reader([&](const char* data, std::size_t size) {
    writer->write(data, size);
    return true;
  });
  // A body cut short leaves nothing: the writer removes what it wrote.
  if (!read) return message_reply(400, "The copy didn't arrive whole. Try again.");
  const bool kept = writer->finish(clock_());
  auto latest = store_.latest_snapshot(member.company.id);
  return {200, {{"seq", latest ? latest->seq : *seq}, {"kept", kept}}};
}

Reply Service::download_snapshot(CompanyCall& company) {
  auto latest = store_.latest_snapshot(company.member.company.id);
  if (!latest) return message_reply(404, texts::kNoSnapshotYet);
  Reply reply{200, nullptr};
  reply.bytes = store_.open_snapshot(*latest);
  reply.bytes_size = latest->size;
  reply.headers["X-Seq"] = std::to_string(latest->seq);
  return reply;
}

}  // namespace api
