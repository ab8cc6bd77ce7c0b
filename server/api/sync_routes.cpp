// Shared companies: the company list, sharing, computer numbers, pushing and
// pulling change sets, and snapshots. Everything a computer sends here is
// ciphertext under the company's key, which the server never has in a form
// it can open: it keeps the bytes as sent and numbers them.
#include <cstdio>

#include "api/input.hpp"
#include "api/service.hpp"
#include "api/sync_fields.hpp"
#include "api/texts.hpp"
#include "security/encoding.hpp"

namespace api {

using json = nlohmann::json;
using namespace sync_fields;

namespace {

// A pull page holds at most this many sets; a push at most this many.
constexpr std::int64_t kPageSets = 500;
// Counted before any set is looked at in outgoing_sets, so a push of 501 gets the same 422 as an
// unreadable one, and nothing of it is stored.
constexpr std::size_t kPushSets = 500;
// A set's `client_id` is the sender's short key ("o" and a number).
constexpr std::size_t kLongestClientId = 200;
// Splits at each "/" and keeps empty pieces: "abc/people/7" gives three segments, "abc/" gives
// "abc" and "", and an empty tail gives one empty segment. The result therefore has at least one
// element, and a trailing slash makes a path of a different length that the length checks in the
// handlers tell apart.
std::vector<std::string> segments_of(const std::string& tail) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  // The bound includes tail.size(): after a trailing "/" start equals the size, and this last
  // round adds the empty segment. substr accepts that position and returns an empty text.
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

// A missing parameter gives nullopt, and the callers treat it differently: pull_changes falls back
// to 0, while begin_upload refuses the request.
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

// Decides from the method and the path alone how a body is to be taken in and how large it may be;
// whether the caller belongs to the company is settled later, in reach_company. The tail still
// starts with the reference here, so the route's name is segments[1], not rest[0] as in the
// handlers.
Service::BodyRule Service::sync_body_rule(const std::string& method, const std::string& tail) {
  if (method == "GET") return {BodyUse::none, 0};
  const auto segments = segments_of(tail);
  // Snapshot bodies are raw bytes, not JSON. They go through begin_upload and finish_upload
  // instead of sync_post, which has no route for them.
  if (method == "POST" && segments.size() == 2 && segments[1] == "snapshots")
    return {BodyUse::stream, kLargestSnapshot};
  if (method == "POST" && segments.size() == 2 && segments[1] == "changes") return {BodyUse::json, kLargestPush};
  return {BodyUse::json, kLargestForm};
}

// --- Finding the company ------------------------------------------------------------------

Service::Reached Service::reach_company(Call& call) {
  std::vector<std::string> segments = segments_of(call.tail);
  // Asking for two segments guarantees that one is left after the reference is taken off, and the
  // handlers rely on this when they read rest[0] unchecked.
  if (segments.size() < 2 || !plausible_ref(segments[0])) return {std::nullopt, message_reply(404, texts::kNoSuchRoute)};
  auto member = store_.membership(segments[0], call.caller->user.id);
  // A company that isn't there and one the caller isn't in answer alike, so
  // nobody learns which references others have shared.
  if (!member) return {std::nullopt, message_reply(404, texts::kNotSharedWithYou)};
  // From here on paths are matched without the reference: "abc/people/7/key" becomes {"people",
  // "7", "key"}, so the person's id is rest[1].
  segments.erase(segments.begin());
  // Either the company or the refusal is set. Callers test the company first and dereference the
  // refusal only when there is none.
  return {CompanyCall{call, std::move(segments), std::move(*member)}, std::nullopt};
}

Reply Service::sync_get(Call& call) {
  // The list belongs to no single company and its tail has one segment, so reach_company would
  // refuse it. It has to be matched first.
  if (call.tail == "companies") return list_companies(call);
  Reached reached = reach_company(call);
  if (!reached.company) return *reached.refusal;
  CompanyCall& company = *reached.company;
  const auto& rest = company.rest;
  if (rest.size() == 1 && rest[0] == "changes") return pull_changes(company);
  if (rest.size() == 2 && rest[0] == "snapshots" && rest[1] == "latest") return download_snapshot(company);
  if (rest.size() == 1 && rest[0] == "people") return list_people(company);
  if (rest.size() == 1 && rest[0] == "keys-needed") return keys_needed(company);
  if (rest.size() == 1 && rest[0] == "devices") return list_devices(company);
  // The second argument marks paths that exist for another method: GET on "my-key", which only PUT
  // serves, gets 405 and not 404.
  return no_route(rest, rest[0] == "snapshots" || rest[0] == "people" || rest[0] == "my-key");
}

Reply Service::sync_post(Call& call) {
  const auto segments = segments_of(call.tail);
  // Matched before reach_company, because a company shared for the first time has no members yet
  // and would be answered with 404.
  if (segments.size() == 2 && segments[1] == "share") return share_company(call);
  Reached reached = reach_company(call);
  if (!reached.company) return *reached.refusal;
  CompanyCall& company = *reached.company;
  const auto& rest = company.rest;
  if (rest.size() == 1 && rest[0] == "changes") return push_changes(company);
  if (rest.size() == 1 && rest[0] == "devices") return register_device(company);
  if (rest.size() == 1 && rest[0] == "invitations") return invite(company);
  return no_route(rest, rest[0] == "people" || rest[0] == "keys-needed" || rest[0] == "my-key");
}

Reply Service::sync_put(Call& call) {
  Reached reached = reach_company(call);
  if (!reached.company) return *reached.refusal;
  CompanyCall& company = *reached.company;
  const auto& rest = company.rest;
  if (rest.size() == 1 && rest[0] == "my-key") return put_my_key(company);
  // The third segment sets this apart from PATCH and DELETE on a person, which match two segments.
  // A member's own copy goes through "my-key" instead.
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
  // Members leave by this route as well, by naming their own id, so there is no manager check at
  // this level.
  if (rest.size() == 2 && rest[0] == "people") return remove_person(company);
  if (rest.size() == 2 && rest[0] == "invitations") return cancel_invitation(company);
  if (rest.size() == 2 && rest[0] == "devices") return free_device(company);
  return no_route(rest, rest[0] == "people" || rest[0] == "invitations" || rest[0] == "devices");
}

// --- The company list and sharing ------------------------------------------------------------------

Reply Service::list_companies(Call& call) {
  json companies = json::array();
  for (const store::CompanyListing& listing : store_.companies_of(call.caller->user.id)) {
    const store::Membership& member = listing.membership;
    json entry = {{"ref", member.company.ref}, {"name", member.company.name}, {"role", member.role}};
    // A member still waiting for a copy of the key gets no locked_key field at all, rather than a
    // null one.
    if (member.locked_key) entry["locked_key"] = *member.locked_key;
    if (listing.snapshot) entry["snapshot"] = {{"size", listing.snapshot->size}, {"seq", listing.snapshot->seq}};
    // Both halves are needed to start work: the key to open the data and a snapshot to begin from.
    // A company just shared has its owner's key but no snapshot, so it is listed as not ready.
    entry["ready"] = member.locked_key.has_value() && listing.snapshot.has_value();
    companies.push_back(std::move(entry));
  }
  return {200, {{"companies", std::move(companies)}}};
}

Reply Service::share_company(Call& call) {
  const std::string ref = segments_of(call.tail)[0];
  // Sharing skips reach_company, so the reference is checked here before it can be stored.
  if (!plausible_ref(ref)) return message_reply(404, texts::kNoSuchRoute);
  auto locked_key = locked_key_field(call.body);
  if (!locked_key) return field_error("locked_key", texts::kCompanyKeyNotReadable);
  auto name = clean_text(text_field(call.body, "company_name").value_or(""), 200);
  if (!name) return field_error("company_name", texts::kNameTheCompany);
  // Unlike the company's name, the computer's name is optional: a missing or unusable one doesn't
  // stop the sharing.
  const auto device_name = clean_text(text_field(call.body, "device_name").value_or(""), 100);
  switch (store_.share_company(ref, *name, call.caller->user.id, *locked_key, device_name, clock_())) {
    case store::ShareOutcome::another_owner:
      return message_reply(403, texts::kSharedByAnother);
    // An owner who shares again, say after losing the first answer, gets the same reply as the
    // first time. The key and name just sent are handed to the store in both cases.
    case store::ShareOutcome::shared:
    case store::ShareOutcome::shared_again:
      break;
  }
  // Number 0 goes to the computer that shares the company. The numbers given by register_device
  // start at 1.
  return {200, {{"ref", ref}, {"device", 0}, {"role", store::kOwner}}};
}

namespace {

// What one person may take of a company's computer numbers: enough for every
// computer they work on, restores and retries included, and far too few for
// anyone to use up the company's 8,191.
constexpr std::int64_t kComputersPerPerson = 50;
// Together with the limit of 50, someone asking without pause gets 20 numbers in the first hour,
// 20 in the second and 10 in the third.
constexpr std::int64_t kNewComputersPerHour = 20;
constexpr std::int64_t kHourMs = 3600 * 1000;

}  // namespace

// Open to every role, view-only included. A device_id lets the store recognise a computer and
// answer with the number it already has; without one, each call takes another number.
Reply Service::register_device(CompanyCall& company) {
  const json& body = company.call.body;
  const auto device_name = clean_text(text_field(body, "device_name").value_or(""), 100);
  const auto device_id = clean_text(text_field(body, "device_id").value_or(""), 100);
  // Read once, so that the start of the hourly window and the time recorded for the new number
  // come from the same moment.
  const std::int64_t now = clock_();
  const store::DeviceNumber taken =
      store_.register_device(company.member.company.id, company.call.caller->user.id, device_id, device_name,
                             {kComputersPerPerson, kNewComputersPerHour, now - kHourMs}, now);
  switch (taken.outcome) {
    case store::DeviceOutcome::given:
    case store::DeviceOutcome::given_before:
      return {200, {{"device", taken.number}, {"role", company.member.role}}};
    // The two refusals call for different answers: this one lasts until a manager frees a number,
    // whereas the 429 below passes as earlier registrations drop out of the hour.
    case store::DeviceOutcome::person_full:
      return message_reply(409, texts::kPersonHasManyComputers);
    case store::DeviceOutcome::too_many_lately:
      return message_reply(429, texts::kComputersTooFast);
    case store::DeviceOutcome::none_left:
      break;
  }
  return message_reply(409, texts::kNoComputerNumbersLeft);
}

Reply Service::list_devices(CompanyCall& company) {
  if (!is_manager(company.member.role)) return message_reply(403, texts::kOnlyManagers);
  json computers = json::array();
  for (const store::Computer& computer : store_.computers(company.member.company.id))
    computers.push_back({{"device", computer.number},
                         {"name", nullable(computer.name)},
                         {"user_id", computer.user_id},
                         {"user_name", computer.user_name},
                         {"user_email", computer.user_email},
                         {"added_at", utc_text(computer.created_at)},
                         {"sent", computer.sent}});
  return {200, {{"computers", std::move(computers)}}};
}

Reply Service::free_device(CompanyCall& company) {
  if (!is_manager(company.member.role)) return message_reply(403, texts::kOnlyManagers);
  // rest[1] exists because sync_delete matched exactly two segments.
  const auto number = count_of(company.rest[1]);
  // Text that isn't a number and a number the company doesn't have get the same 404. The left side
  // must be tested first, since the right side dereferences the number.
  if (!number || !store_.free_device(company.member.company.id, *number))
    return message_reply(404, texts::kNoSuchComputer);
  return {204, nullptr};
}

// --- Change sets ------------------------------------------------------------------

Reply Service::pull_changes(CompanyCall& company) {
  // The bound is exclusive and sequence numbers start at 1, so 0 means from the beginning. With
  // 653 sets, after=0 returns 1 to 500 and after=500 returns 501 to 653; the head in each answer
  // tells the caller whether more are waiting.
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
                    {"role", nullable(set.role)},
                    {"sent_at", utc_text(set.created_at)}});
  // This role is the caller's own at the time of the request, so a changed role shows at the next
  // pull. The role inside each set is the sender's, passed to the store when the set was pushed.
  return {200, {{"sets", std::move(sets)}, {"head", page.head}, {"role", company.member.role}}};
}

namespace {

// The shortest text a sealed change set can be: base64 of a nonce and a tag
// around the smallest body, {"schema":0,"changes":[]}.
constexpr std::size_t kNonceAndTag = 24 + 16;
// Added to the 40 bytes of nonce and tag, this makes 65 decoded bytes the least that passes: 40
// random bytes in base64 are refused, 80 are accepted.
constexpr std::size_t kSmallestSetBody = 25;

// Whether a set's body can be a sealed change set: strict base64 of more
// than a nonce and a tag. The server can't open it, but what fails this
// would fail on every computer that pulls it.
bool could_be_sealed_set(const std::string& text) {
  auto bytes = security::from_base64(text);
  return bytes && bytes->size() >= kNonceAndTag + kSmallestSetBody;
}

// Keeps two kinds of failure apart: a push of the wrong shape yields no PushedSets, while one of
// the right shape with an impossible body yields sealed = false, so push_changes can name the
// problem.
struct PushedSets {
  std::vector<store::OutgoingSet> sets;
  bool sealed = true;  // false when a body can't be a sealed set
};

// The sets of a push, each a `client_id` and a `body` text; none when any
// isn't.
std::optional<PushedSets> outgoing_sets(const json& body) {
  auto found = body.find("sets");
  if (found == body.end() || !found->is_array() || found->size() > kPushSets) return std::nullopt;
  PushedSets pushed;
  pushed.sets.reserve(found->size());
  for (const json& set : *found) {
    if (!set.is_object()) return std::nullopt;
    auto client_id = text_field(set, "client_id");
    auto text = text_field(set, "body");
    if (!client_id || client_id->empty() || client_id->size() > kLongestClientId || !text || text->empty())
      return std::nullopt;
    // Noted without stopping, so a later set of the wrong shape still makes the whole push
    // unreadable, and that message wins. The check has to come before the next line moves the text
    // away.
    if (!could_be_sealed_set(*text)) pushed.sealed = false;
    pushed.sets.push_back({std::move(*client_id), std::move(*text)});
  }
  return pushed;
}

}  // namespace

Reply Service::push_changes(CompanyCall& company) {
  const store::Membership& member = company.member;
  const json& body = company.call.body;
  if (member.role == store::kViewOnly) return message_reply(403, texts::kViewOnlyCantSend);
  const auto device = integer_field(body, "device");
  const auto after = integer_field(body, "after");
  // Parsing checks every body but stores nothing. Storing waits until the whole push has passed,
  // which is why one bad set refuses the others too.
  auto sets = outgoing_sets(body);
  if (!device || !after || *after < 0 || !sets) return field_error("sets", texts::kChangesNotReadable);
  if (!sets->sealed) return field_error("sets", texts::kSetNotSealed);
  // A computer number is the account's that registered it, so nobody sends
  // sets under another person's computer.
  if (store_.device_account(member.company.id, *device) != company.call.caller->user.id)
    return message_reply(403, texts::kNotYourComputer);
  const store::User& user = company.call.caller->user;
  // The store takes the sets only if `after` is still the company's head, and then returns the new
  // one: three sets after 0 give 3. The sender's name, email and role go along as they are now,
  // for pull_changes to show later.
  auto head = store_.push_sets(member.company.id, *after, *device, sets->sets, {user.name, user.email, member.role},
                               clock_());
  if (!head) {
    // Read again because the head has moved past what the sender knew. If the company has been
    // deleted in the meantime, the answer says 0.
    const auto now = store_.sync_company(member.company.ref);
    // The 409 asks the sender to pull the sets it lacks and push again after the new head. With
    // the head at 3, a push after 0 ends here.
    return {409, {{"fetch_first", true}, {"head", now ? now->head : 0}, {"role", member.role}}};
  }
  return {200, {{"head", *head}, {"role", member.role}}};
}

// --- Snapshots ------------------------------------------------------------------

Service::Upload Service::begin_upload(Admitted& admitted) {
  // Comes back with either a refusal or a writer. Every check uses only the path, the query and
  // the caller, so none of them needs the snapshot's bytes.
  Upload upload;
  // The body is streamed and not parsed, so the call carries an empty object; reach_company reads
  // only the tail and the caller.
  Call call{admitted.request, json::object(), admitted.caller, admitted.tail};
  try {
    Reached reached = reach_company(call);
    if (!reached.company) {
      upload.refusal = std::move(reached.refusal);
      return upload;
    }
    const store::Membership& member = reached.company->member;
    const Request& request = admitted.request;
    if (!is_manager(member.role)) {
      upload.refusal = message_reply(403, texts::kOnlyManagers);
      return upload;
    }
    // The body is nothing but the snapshot, so its sequence number and computer travel in the
    // query, as in "?seq=5&device=0".
    const auto seq = query_count(request, "seq");
    const auto device = query_count(request, "device");
    if (!seq || !device) {
      upload.refusal = message_reply(422, texts::kSnapshotNotReadable);
      return upload;
    }
    if (store_.device_account(member.company.id, *device) != call.caller->user.id) {
      upload.refusal = message_reply(403, texts::kNotYourComputer);
      return upload;
    }
    // A writer dropped before finish_upload (a body cut short) leaves
    // nothing behind.
    upload.writer = store_.begin_snapshot(member.company.id, *seq, *device, clock_());
    // finish_upload gets no Call and no membership, so what it needs of them is kept in the
    // upload.
    upload.company_id = member.company.id;
    upload.seq = *seq;
  } catch (const std::exception& error) {
    // The details go to the server's log only; the caller gets a general message.
    std::fprintf(stderr, "Starting a snapshot failed: %s\n", error.what());
    upload.refusal = message_reply(500, texts::kServerProblem);
  }
  return upload;
}

// Needs an upload that begin_upload didn't refuse, because the writer is dereferenced without a
// check. Call it once the whole body has been written.
Reply Service::finish_upload(Upload& upload) {
  try {
    const bool kept = upload.writer->finish(clock_());
    // Looked up after finishing, because the newest snapshot need not be this one: uploading seq 3
    // when 5 is stored still answers 200, but with seq 5.
    auto latest = store_.latest_snapshot(upload.company_id);
    return {200, {{"seq", latest ? latest->seq : upload.seq}, {"kept", kept}}};
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Keeping a snapshot failed: %s\n", error.what());
    return message_reply(500, texts::kServerProblem);
  }
}

// Open to every member, whereas uploading is for managers: anyone who joins needs a snapshot to
// begin from.
Reply Service::download_snapshot(CompanyCall& company) {
  auto latest = store_.latest_snapshot(company.member.company.id);
  if (!latest) return message_reply(404, texts::kNoSnapshotYet);
  Reply reply{200, nullptr};
  reply.bytes = store_.open_snapshot(*latest);
  reply.bytes_size = latest->size;
  // The body is raw bytes with no room for fields, so the sequence number the snapshot stands at
  // goes in a header.
  reply.headers["X-Seq"] = std::to_string(latest->seq);
  return reply;
}

}  // namespace api
