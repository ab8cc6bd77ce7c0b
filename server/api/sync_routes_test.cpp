// Shared companies over HTTPS against both stores: sharing, computer
// numbers, pushing and pulling change sets, snapshots, people, invitations
// and the copies of the company key.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "api/texts.hpp"
#include "security/encoding.hpp"
#include "security/secrets.hpp"
#include "testing/route_fixture.hpp"

namespace api {
namespace {

using json = nlohmann::json;
using server_testing::Answer;
using server_testing::Backend;
using server_testing::RouteTest;

constexpr const char* kRef = "5f0c2a9e-acme";

std::string random_base64(std::size_t bytes) { return security::to_base64(security::random_bytes(bytes)); }

// A company key sealed to an account key, as far as the server can tell.
std::string sealed_key() { return random_base64(80); }

// Change sets as a computer sends them: ciphertext, opaque here.
json sets_of(int count, const std::string& prefix = "o") {
  json sets = json::array();
  for (int i = 0; i < count; ++i)
    sets.push_back({{"client_id", prefix + std::to_string(i + 1)}, {"body", random_base64(80)}});
  return sets;
}

class ServerSync : public RouteTest {
 protected:
  std::string path(const std::string& rest) const { return std::string("/api/sync/") + kRef + rest; }

  // Ann shares the company; her token.
  std::string share_as_ann() {
    const std::string ann = sign_up("ann@example.com", "key-of-ann", "Ann Archer");
    const Answer shared = call("POST", path("/share"),
                               {{"locked_key", sealed_key()}, {"device_name", "Ann's laptop"}, {"company_name", "Acme"}},
                               ann);
    EXPECT_EQ(shared.status, 200) << shared.body;
    return ann;
  }

  Answer push(const std::string& token, std::int64_t device, std::int64_t after, const json& sets) {
    return call("POST", path("/changes"), {{"device", device}, {"after", after}, {"sets", sets}}, token);
  }
  // A JSON body, or none for null.
  Answer send(const std::string& method, const std::string& route, const json& body, const std::string& token) {
    return server_->client().call(method, route, body.is_null() ? std::nullopt : std::optional<json>(body), token);
  }
  Answer pull(const std::string& token, std::int64_t after) {
    return get(path("/changes?after=" + std::to_string(after) + "&device=0"), token);
  }

  // Invites the address with the given role and has them accept: their token.
  std::string join(const std::string& owner, const std::string& email, const std::string& role) {
    const std::string proof = random_base64(32);
    EXPECT_EQ(call("POST", path("/invitations"),
                   {{"email", email}, {"name", nullptr}, {"role", role}, {"proof", proof},
                    {"locked_key", random_base64(72)}, {"code", nullptr}},
                   owner)
                  .status,
              200);
    const std::string token = sign_up(email, "key-of-" + email, email.substr(0, email.find('@')));
    EXPECT_EQ(call("POST", "/api/invitations/accept", {{"proof", proof}}, token).status, 200);
    return token;
  }

  std::int64_t user_id(const std::string& email) {
    return server_->store().inspect("SELECT id FROM users WHERE email = $1", {email}).at(0).integer(0);
  }
};

TEST_P(ServerSync, SharingListsTheCompanyForItsOwnerOnly) {
  const std::string ann = share_as_ann();
  Answer list = get("/api/sync/companies", ann);
  ASSERT_EQ(list.status, 200);
  ASSERT_EQ(list.body["companies"].size(), 1u);
  const json& acme = list.body["companies"][0];
  EXPECT_EQ(acme["ref"], kRef);
  EXPECT_EQ(acme["name"], "Acme");
  EXPECT_EQ(acme["role"], "owner");
  EXPECT_TRUE(acme["locked_key"].is_string());
  EXPECT_FALSE(acme.contains("snapshot"));
  EXPECT_EQ(acme["ready"], false);

  // The owner sharing again (a retry after a failure on her side) replaces
  // the key; another account can't take the reference.
  const std::string new_key = sealed_key();
  EXPECT_EQ(call("POST", path("/share"), {{"locked_key", new_key}, {"company_name", "Acme Ltd"}}, ann).status, 200);
  EXPECT_EQ(get("/api/sync/companies", ann).body["companies"][0]["locked_key"], new_key);
  const std::string bob = sign_up("bob@example.com", "key-of-bob", "Bob");
  Answer taken = call("POST", path("/share"), {{"locked_key", sealed_key()}, {"company_name", "Mine"}}, bob);
  EXPECT_EQ(taken.status, 403);
  EXPECT_EQ(taken.body["message"], texts::kSharedByAnother);
  EXPECT_EQ(get("/api/sync/companies", bob).body["companies"], json::array());

  // Bad share requests change nothing.
  EXPECT_EQ(call("POST", path("/share"), {{"locked_key", "not base64"}, {"company_name", "Acme"}}, bob).status, 422);
  EXPECT_EQ(call("POST", "/api/sync/a%20b/share", {{"locked_key", sealed_key()}, {"company_name", "A"}}, bob).status,
            404);

  // Someone who isn't in the company learns nothing about it.
  for (const auto& [method, rest] : std::vector<std::pair<std::string, std::string>>{
           {"GET", "/changes?after=0"}, {"POST", "/devices"}, {"GET", "/snapshots/latest"}, {"GET", "/people"}}) {
    Answer answer = send(method, path(rest), method == "GET" ? json(nullptr) : json::object(), bob);
    EXPECT_EQ(answer.status, 404) << rest;
    EXPECT_EQ(answer.body["message"], texts::kNotSharedWithYou) << rest;
  }
  EXPECT_EQ(get("/api/sync/nothing-here/changes", bob).body["message"], texts::kNotSharedWithYou);
}

TEST_P(ServerSync, PushesStoreSetsFromTheHeadOnAndPullsPageThem) {
  const std::string ann = share_as_ann();
  Answer first = push(ann, 0, 0, sets_of(3));
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.body, json({{"head", 3}, {"role", "owner"}}));

  // A push after an old head is sent back to pull first, and stores nothing.
  Answer stale = push(ann, 0, 0, sets_of(1, "x"));
  EXPECT_EQ(stale.status, 409);
  EXPECT_EQ(stale.body["fetch_first"], true);
  EXPECT_EQ(stale.body["role"], "owner");

  // 450 waiting sets go out as 200, 200 and 50, each after the last head.
  std::int64_t head = 3;
  for (int batch : {200, 200, 50}) {
    Answer answer = push(ann, 0, head, sets_of(batch, "b" + std::to_string(head) + "-"));
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.body["head"], head + batch);
    head += batch;
  }
  ASSERT_EQ(push(ann, 0, head, sets_of(200, "c")).status, 200);
  head += 200;  // 653

  // Pages of at most 500, in order, each with the head and the sender.
  Answer page = pull(ann, 0);
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.body["head"], head);
  EXPECT_EQ(page.body["role"], "owner");
  ASSERT_EQ(page.body["sets"].size(), 500u);
  const json& set = page.body["sets"][0];
  EXPECT_EQ(set["seq"], 1);
  EXPECT_EQ(set["device"], 0);
  EXPECT_EQ(set["client_id"], "o1");
  EXPECT_EQ(set["user_name"], "Ann Archer");
  EXPECT_EQ(set["user_email"], "ann@example.com");
  EXPECT_EQ(set["role"], "owner");
  EXPECT_EQ(page.body["sets"][3]["client_id"], "b3-1");
  EXPECT_EQ(page.body["sets"][203]["client_id"], "b203-1");
  EXPECT_EQ(page.body["sets"][403]["client_id"], "b403-1");
  for (std::size_t i = 0; i < 500; ++i) ASSERT_EQ(page.body["sets"][i]["seq"], i + 1);
  Answer rest = pull(ann, 500);
  ASSERT_EQ(rest.body["sets"].size(), 153u);
  EXPECT_EQ(rest.body["sets"][152]["seq"], head);
  EXPECT_EQ(pull(ann, head).body["sets"], json::array());

  // Pushes the server can't read are refused whole.
  const json unreadable[] = {
      {{"device", 0}, {"after", head}},
      {{"device", 0}, {"after", head}, {"sets", {{{"client_id", "o9"}}}}},
      {{"device", 0}, {"after", -1}, {"sets", sets_of(1)}},
      {{"device", "0"}, {"after", head}, {"sets", sets_of(1)}},
      {{"device", 0}, {"after", head}, {"sets", sets_of(501)}},
  };
  for (const json& body : unreadable) {
    Answer answer = call("POST", path("/changes"), body, ann);
    EXPECT_EQ(answer.status, 422) << body.dump().substr(0, 120);
    EXPECT_EQ(answer.body["message"], texts::kChangesNotReadable);
  }
  EXPECT_EQ(pull(ann, 0).body["head"], head);
}

TEST_P(ServerSync, APushMayBeLargeWhereOtherBodiesMayNot) {
  const std::string ann = share_as_ann();
  json sets = json::array();
  for (int i = 0; i < 200; ++i) sets.push_back({{"client_id", "o" + std::to_string(i)}, {"body", random_base64(6000)}});
  Answer pushed = push(ann, 0, 0, sets);
  EXPECT_EQ(pushed.status, 200) << pushed.body;
  // Far past the limit, so that the client is still sending when the server
  // refuses: it reads the refusal all the same.
  Answer feedback = call("POST", "/api/feedback", {{"message", std::string(4 * 1024 * 1024, 'x')}});
  EXPECT_EQ(feedback.status, 413);
  EXPECT_EQ(feedback.body["message"], texts::kTooLarge);
}

TEST_P(ServerSync, ComputerNumbersAreNewEachTimeAndBoundToTheAccount) {
  const std::string ann = share_as_ann();
  const std::string bob = join(ann, "bob@example.com", "bookkeeper");
  std::vector<std::int64_t> numbers;
  for (const std::string* token : {&ann, &bob, &ann}) {
    Answer registered = call("POST", path("/devices"), {{"device_name", "A computer"}}, *token);
    ASSERT_EQ(registered.status, 200) << registered.body;
    numbers.push_back(registered.body["device"]);
  }
  EXPECT_EQ(numbers, (std::vector<std::int64_t>{1, 2, 3}));

  // Each pushes under its own numbers only; 0 is the sharing owner's.
  EXPECT_EQ(push(bob, 2, 0, sets_of(1)).status, 200);
  for (const auto& [token, device] : std::vector<std::pair<std::string, int>>{{ann, 2}, {bob, 0}, {bob, 3}, {bob, 99}}) {
    Answer refused = push(token, device, 1, sets_of(1));
    EXPECT_EQ(refused.status, 403) << device;
    EXPECT_EQ(refused.body["message"], texts::kNotYourComputer) << device;
  }

  // Numbers end at 8191 and are never handed out twice.
  server_->store().inspect("UPDATE sync_companies SET next_device = 8191 RETURNING id");
  EXPECT_EQ(call("POST", path("/devices"), json::object(), bob).body["device"], 8191);
  Answer full = call("POST", path("/devices"), json::object(), bob);
  EXPECT_EQ(full.status, 409);
  EXPECT_EQ(full.body["message"], texts::kNoComputerNumbersLeft);
}

// A member asking for computer numbers in a loop: the same computer gets its
// number again, new ones stop at the hourly rate and then at the person's
// limit, the owner's computers still get numbers, and the owner frees the
// numbers of computers that are gone. A freed number that never sent a set
// is given again once no new numbers are left; one that sent sets is not.
TEST_P(ServerSync, ComputerNumbersHaveAPersonsLimitAndRateAndTheOwnerFreesThem) {
  const std::string ann = share_as_ann();
  const std::string vic = join(ann, "vic@example.com", "view_only");
  const Answer first = call("POST", path("/devices"), {{"device_id", "vic-laptop"}}, vic);
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(call("POST", path("/devices"), {{"device_id", "vic-laptop"}}, vic).body["device"], first.body["device"]);

  auto take_until_refused = [&](int& given) {
    for (int i = 0; i < 100; ++i) {
      Answer taken = call("POST", path("/devices"), json::object(), vic);
      if (taken.status != 200) return taken;
      ++given;
    }
    return Answer{};
  };
  int given = 1;
  const Answer too_fast = take_until_refused(given);
  EXPECT_EQ(given, 20);
  EXPECT_EQ(too_fast.status, 429);
  EXPECT_EQ(too_fast.body["message"], texts::kComputersTooFast);
  Answer full;
  for (int hour = 0; hour < 3 && full.status != 409; ++hour) {
    server_->advance(3600 * 1000 + 1);
    full = take_until_refused(given);
  }
  EXPECT_EQ(given, 50);
  EXPECT_EQ(full.status, 409);
  EXPECT_EQ(full.body["message"], texts::kPersonHasManyComputers);
  EXPECT_EQ(call("POST", path("/devices"), json::object(), ann).status, 200);

  // Only owners and admins see and free the company's computers.
  EXPECT_EQ(get(path("/devices"), vic).status, 403);
  EXPECT_EQ(call("DELETE", path("/devices/1"), json::object(), vic).status, 403);
  const Answer listed = get(path("/devices"), ann);
  ASSERT_EQ(listed.status, 200) << listed.body;
  std::vector<std::int64_t> vics;
  for (const json& computer : listed.body["computers"])
    if (computer["user_email"] == "vic@example.com") vics.push_back(computer["device"]);
  ASSERT_EQ(vics.size(), 50u);
  EXPECT_EQ(call("DELETE", path("/devices/" + std::to_string(vics[0])), json::object(), ann).status, 204);
  EXPECT_EQ(call("DELETE", path("/devices/9000"), json::object(), ann).status, 404);
  EXPECT_EQ(call("POST", path("/devices"), json::object(), vic).status, 200);

  // Computer 0 sent a set; freed, it sends no more and isn't given again.
  ASSERT_EQ(push(ann, 0, 0, sets_of(1)).status, 200);
  EXPECT_EQ(call("DELETE", path("/devices/0"), json::object(), ann).status, 204);
  EXPECT_EQ(push(ann, 0, 1, sets_of(1)).status, 403);
  server_->store().inspect("UPDATE sync_companies SET next_device = 8192 RETURNING id");
  EXPECT_EQ(call("DELETE", path("/devices/" + std::to_string(vics[1])), json::object(), ann).status, 204);
  EXPECT_EQ(call("POST", path("/devices"), json::object(), ann).body["device"], vics[0]);
  EXPECT_EQ(call("POST", path("/devices"), json::object(), ann).body["device"], vics[1]);
  const Answer none_left = call("POST", path("/devices"), json::object(), ann);
  EXPECT_EQ(none_left.status, 409);
  EXPECT_EQ(none_left.body["message"], texts::kNoComputerNumbersLeft);
}

// A body that can't be a sealed set would stop every computer that pulls
// it: the push is refused whole and nothing of it kept.
TEST_P(ServerSync, APushWithABodyThatCantBeASealedSetIsRefusedWhole) {
  const std::string ann = share_as_ann();
  const std::string readable = random_base64(80);
  const std::string cases[] = {
      "not a change set",                      // not base64
      random_base64(40),                       // a nonce and a tag around nothing
      readable.substr(0, readable.size() - 1),  // padding cut off
      readable + "\n",                         // white space
      std::string(readable).replace(4, 1, "-"),  // another alphabet
  };
  for (const std::string& body : cases) {
    const json sets = {{{"client_id", "o1"}, {"body", random_base64(80)}}, {{"client_id", "o2"}, {"body", body}}};
    const Answer refused = push(ann, 0, 0, sets);
    EXPECT_EQ(refused.status, 422) << body;
    EXPECT_EQ(error_text(refused, "sets"), texts::kSetNotSealed) << body;
  }
  EXPECT_EQ(pull(ann, 0).body["head"], 0);

  // What is kept is pulled with the time the server took it.
  ASSERT_EQ(push(ann, 0, 0, sets_of(1)).status, 200);
  const Answer pulled = pull(ann, 0);
  ASSERT_EQ(pulled.body["sets"].size(), 1u);
  const std::string sent_at = pulled.body["sets"][0]["sent_at"];
  EXPECT_EQ(sent_at.size(), 20u) << sent_at;
  EXPECT_EQ(sent_at.substr(10, 1), "T");
  EXPECT_EQ(sent_at.back(), 'Z');
}

TEST_P(ServerSync, ViewOnlyPeoplePullButNeverPush) {
  const std::string ann = share_as_ann();
  ASSERT_EQ(push(ann, 0, 0, sets_of(2)).status, 200);
  const std::string vic = join(ann, "vic@example.com", "view_only");
  const std::int64_t device = call("POST", path("/devices"), json::object(), vic).body["device"];
  Answer pulled = pull(vic, 0);
  EXPECT_EQ(pulled.body["sets"].size(), 2u);
  EXPECT_EQ(pulled.body["role"], "view_only");
  Answer refused = push(vic, device, 2, sets_of(1));
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.body["message"], texts::kViewOnlyCantSend);
  EXPECT_EQ(pull(ann, 0).body["head"], 2);
}

TEST_P(ServerSync, SnapshotsKeepTheNewestAndOnlyManagersUploadThem) {
  const std::string ann = share_as_ann();
  auto client = server_->client();
  EXPECT_EQ(client.call_bytes("GET", path("/snapshots/latest"), "", ann).status, 404);

  // Three and a half MiB: more than one chunk in PostgreSQL.
  std::string bytes;
  const auto random = security::random_bytes(3 * 1024 * 1024 + 512 * 1024);
  bytes.assign(random.begin(), random.end());
  auto uploaded = client.call_bytes("POST", path("/snapshots?seq=5&device=0"), bytes, ann);
  ASSERT_EQ(uploaded.status, 200) << uploaded.body;
  auto latest = client.call_bytes("GET", path("/snapshots/latest"), "", ann);
  ASSERT_EQ(latest.status, 200);
  EXPECT_EQ(latest.headers["X-Seq"], "5");
  EXPECT_TRUE(latest.body == bytes);
  const json listed = get("/api/sync/companies", ann).body["companies"][0];
  EXPECT_EQ(listed["snapshot"]["size"], bytes.size());
  EXPECT_EQ(listed["ready"], true);

  // An older sequence number adds nothing; a newer one replaces it.
  EXPECT_EQ(client.call_bytes("POST", path("/snapshots?seq=3&device=0"), "older", ann).status, 200);
  latest = client.call_bytes("GET", path("/snapshots/latest"), "", ann);
  EXPECT_EQ(latest.headers["X-Seq"], "5");
  EXPECT_EQ(latest.body.size(), bytes.size());
  EXPECT_EQ(client.call_bytes("POST", path("/snapshots?seq=7&device=0"), "newer", ann).status, 200);
  latest = client.call_bytes("GET", path("/snapshots/latest"), "", ann);
  EXPECT_EQ(latest.headers["X-Seq"], "7");
  EXPECT_EQ(latest.body, "newer");

  // A bookkeeper downloads it but can't upload; nor can anyone under
  // another's computer number or without a sequence number.
  const std::string bob = join(ann, "bob@example.com", "bookkeeper");
  EXPECT_EQ(client.call_bytes("GET", path("/snapshots/latest"), "", bob).body, "newer");
  auto refused = client.call_bytes("POST", path("/snapshots?seq=9&device=0"), "mine", bob);
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(json::parse(refused.body)["message"], texts::kOnlyManagers);
  const std::string carl = join(ann, "carl@example.com", "admin");
  EXPECT_EQ(client.call_bytes("POST", path("/snapshots?seq=9&device=0"), "x", carl).status, 403);
  EXPECT_EQ(client.call_bytes("POST", path("/snapshots?device=0"), "x", ann).status, 422);
  EXPECT_EQ(client.call_bytes("GET", path("/snapshots/latest"), "", ann).headers["X-Seq"], "7");

  if (GetParam() == Backend::sqlite) {
    // Kept as files beside the database, the replaced ones gone after a
    // while (a download may still be reading them until then).
    server_->advance(16 * 60 * 1000);
    EXPECT_EQ(client.call_bytes("POST", path("/snapshots?seq=8&device=0"), "newest", ann).status, 200);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(server_->folder() / "snapshots")) {
      ++files;
      EXPECT_EQ(entry.path().extension(), ".snapshot");
    }
    EXPECT_EQ(files, 2);  // seq 8, and seq 7 replaced just now
  }
}

TEST_P(ServerSync, InvitationsAreAcceptedOnceByTheInvitedAddressWithinSevenDays) {
  const std::string ann = share_as_ann();
  const std::string proof = random_base64(32);
  const std::string locked = random_base64(72);
  Answer invited = call("POST", path("/invitations"),
                        {{"email", " Bob@Example.com "}, {"name", "Bob Baker"}, {"role", "accountant"},
                         {"proof", proof}, {"locked_key", locked}, {"code", nullptr}},
                        ann);
  ASSERT_EQ(invited.status, 200) << invited.body;
  const auto mails = server_->outbox();
  EXPECT_EQ(mails.back().to, "bob@example.com");
  EXPECT_NE(mails.back().text.find("Ann Archer invited you to work on Acme in Wendrosil, as Accountant."),
            std::string::npos);

  const json people = get(path("/people"), ann).body;
  ASSERT_EQ(people["invitations"].size(), 1u);
  EXPECT_EQ(people["invitations"][0]["email"], "bob@example.com");
  EXPECT_EQ(people["invitations"][0]["name"], "Bob Baker");
  EXPECT_EQ(people["invitations"][0]["id"], invited.body["id"]);

  // Another address with the right proof is refused and uses nothing up.
  const std::string carol = sign_up("carol@example.com", "key-of-carol", "Carol");
  Answer wrong_person = call("POST", "/api/invitations/accept", {{"proof", proof}}, carol);
  EXPECT_EQ(wrong_person.status, 403);
  EXPECT_EQ(wrong_person.body["message"], texts::kInvitationForAnother);

  const std::string bob = sign_up("bob@example.com", "key-of-bob", "Bob Baker");
  Answer accepted = call("POST", "/api/invitations/accept", {{"proof", proof}}, bob);
  ASSERT_EQ(accepted.status, 200) << accepted.body;
  EXPECT_EQ(accepted.body, json({{"company_ref", kRef},
                                 {"name", "Acme"},
                                 {"inviter", "Ann Archer"},
                                 {"email", "bob@example.com"},
                                 {"role", "accountant"},
                                 {"locked_key", locked}}));
  EXPECT_EQ(get("/api/sync/companies", bob).body["companies"][0]["role"], "accountant");

  // Once only; 8-character codes (this server issues none), unknown proofs
  // and expired invitations alike.
  const std::string expiring = random_base64(32);
  call("POST", path("/invitations"),
       {{"email", "bob@example.com"}, {"role", "admin"}, {"proof", expiring}, {"code", nullptr}}, ann);
  server_->advance(7LL * 24 * 3600 * 1000 + 1000);
  const json refused[] = {{{"proof", proof}}, {{"code", "ABCD2345"}}, {{"proof", random_base64(32)}},
                          {{"proof", expiring}}, {{"proof", "short"}}};
  for (const json& body : refused) {
    Answer answer = call("POST", "/api/invitations/accept", body, bob);
    EXPECT_EQ(answer.status, 422) << body;
    EXPECT_EQ(answer.body["message"], texts::kInvitationNotValid) << body;
  }
  EXPECT_EQ(get(path("/people"), ann).body["invitations"], json::array());
}

TEST_P(ServerSync, GuessingInvitationsIsLimitedLikeSignIn) {
  share_as_ann();
  const std::string bob = sign_up("bob@example.com", "key-of-bob", "Bob");
  for (int i = 0; i < 10; ++i)
    ASSERT_EQ(call("POST", "/api/invitations/accept", {{"proof", random_base64(32)}}, bob).status, 422) << i;
  Answer held = call("POST", "/api/invitations/accept", {{"proof", random_base64(32)}}, bob);
  EXPECT_EQ(held.status, 429);
  EXPECT_EQ(held.body["message"], texts::kTooManyTries);
}

TEST_P(ServerSync, AnEmailedCodeIsSentButNeitherItNorAKeyItOpensIsKept) {
  const std::string ann = share_as_ann();
  const std::string code = "QRST-UVWX-YZ23";
  const std::string proof = random_base64(32);
  const std::string locked = random_base64(72);
  ASSERT_EQ(call("POST", path("/invitations"),
                 {{"email", "bob@example.com"}, {"role", "bookkeeper"}, {"proof", proof}, {"locked_key", locked},
                  {"code", code}},
                 ann)
                .status,
            200);
  // Pushed sets are ciphertext with a payee's name nowhere in them; the
  // server must keep them as they came and add nothing readable.
  const std::string body = security::to_base64(security::random_bytes(96));
  ASSERT_EQ(push(ann, 0, 0, {{{"client_id", "o1"}, {"body", body}}}).status, 200);
  const std::string bob = sign_up("bob@example.com", "key-of-bob", "Bob");
  Answer accepted = call("POST", "/api/invitations/accept", {{"proof", proof}}, bob);
  ASSERT_EQ(accepted.status, 200);
  EXPECT_TRUE(accepted.body["locked_key"].is_null());

  // Nowhere in what the server keeps: not the code, not the proof, not the
  // key it would open.
  std::string kept;
  for (const char* table : {"sync_invitations", "sync_members", "sync_sets", "sync_companies", "events"})
    for (const auto& row : server_->store().inspect(std::string("SELECT * FROM ") + table))
      for (std::size_t i = 0; i < 10; ++i) try {
          kept += row.maybe_text(i).value_or("") + "\n";
        } catch (const std::out_of_range&) {
          break;
        }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(server_->folder())) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    kept += text.str();
  }
  EXPECT_NE(kept.find(body), std::string::npos);  // the check sees what is there
  for (const std::string& secret : {code, std::string("QRSTUVWXYZ23"), proof, locked})
    EXPECT_EQ(kept.find(secret), std::string::npos) << secret;
}

TEST_P(ServerSync, PeopleRolesAndLeaving) {
  const std::string ann = share_as_ann();
  const std::string bob = join(ann, "bob@example.com", "bookkeeper");
  const std::string carl = join(ann, "carl@example.com", "admin");
  const std::int64_t ann_id = user_id("ann@example.com");
  const std::int64_t bob_id = user_id("bob@example.com");
  const std::int64_t carl_id = user_id("carl@example.com");
  json people = get(path("/people"), bob).body;
  EXPECT_EQ(people["you"], json({{"user_id", bob_id}, {"role", "bookkeeper"}}));
  ASSERT_EQ(people["members"].size(), 3u);
  EXPECT_EQ(people["members"][0],
            json({{"user_id", ann_id}, {"name", "Ann Archer"}, {"email", "ann@example.com"}, {"role", "owner"},
                  {"ready", true}}));
  EXPECT_EQ(people["members"][1]["ready"], false);

  const auto person = [&](std::int64_t id) { return path("/people/" + std::to_string(id)); };
  const struct {
    std::string method;
    std::string path;
    json body;
    std::string token;
    int status;
    const char* message;
  } refusals[] = {
      {"PATCH", person(ann_id), {{"role", "admin"}}, carl, 403, texts::kOwnerStays},
      {"DELETE", person(ann_id), nullptr, carl, 403, texts::kOwnerStays},
      {"DELETE", person(ann_id), nullptr, ann, 403, texts::kOwnerStays},
      {"PATCH", person(carl_id), {{"role", "view_only"}}, bob, 403, texts::kOnlyManagers},
      {"DELETE", person(carl_id), nullptr, bob, 403, texts::kOnlyManagers},
      {"PATCH", person(bob_id), {{"role", "owner"}}, carl, 422, texts::kChooseRole},
      {"PATCH", person(999), {{"role", "admin"}}, carl, 404, texts::kNoSuchPerson},
      {"DELETE", path("/invitations/999"), nullptr, carl, 404, texts::kNoSuchInvitation},
  };
  for (const auto& c : refusals) {
    Answer answer = send(c.method, c.path, c.body, c.token);
    EXPECT_EQ(answer.status, c.status) << c.method << " " << c.path;
    EXPECT_EQ(answer.body["message"], c.message) << c.method << " " << c.path;
  }

  EXPECT_EQ(call("PATCH", person(bob_id), {{"role", "view_only"}}, carl).status, 204);
  EXPECT_EQ(get("/api/sync/companies", bob).body["companies"][0]["role"], "view_only");
  // Bob leaves; Carl is removed by the owner. Both then are outsiders.
  EXPECT_EQ(send("DELETE", person(bob_id), nullptr, bob).status, 204);
  EXPECT_EQ(send("DELETE", person(carl_id), nullptr, ann).status, 204);
  EXPECT_EQ(get(path("/people"), bob).status, 404);
  EXPECT_EQ(get(path("/people"), carl).body["message"], texts::kNotSharedWithYou);
  EXPECT_EQ(get(path("/people"), ann).body["members"].size(), 1u);

  // Invitations are cancelled by managers.
  const json invited = call("POST", path("/invitations"),
                            {{"email", "dee@example.com"}, {"role", "admin"}, {"proof", random_base64(32)}}, ann)
                           .body;
  EXPECT_EQ(send("DELETE", path("/invitations/" + std::to_string(invited["id"].get<int>())), nullptr, ann).status,
            204);
  EXPECT_EQ(get(path("/people"), ann).body["invitations"], json::array());
}

TEST_P(ServerSync, KeyCopiesAndTheMembersWaitingForOne) {
  const std::string ann = share_as_ann();
  const std::string bob = join(ann, "bob@example.com", "bookkeeper");
  const std::int64_t bob_id = user_id("bob@example.com");
  // Bob has no account keys yet: nothing can be sealed to him.
  EXPECT_EQ(get(path("/keys-needed"), ann).body["members"], json::array());
  const json keys = {{"password", "key-of-bob@example.com"},  {"public_key", random_base64(32)},
                     {"private_key_locked", random_base64(72)}, {"private_key_salt", random_base64(16)},
                     {"pq_public_key", random_base64(1184)},   {"pq_private_key_locked", random_base64(2440)}};
  ASSERT_EQ(call("PUT", "/api/me/keys", keys, bob).status, 200);
  json needed = get(path("/keys-needed"), ann).body;
  ASSERT_EQ(needed["members"].size(), 1u);
  EXPECT_EQ(needed["members"][0]["user_id"], bob_id);
  EXPECT_EQ(needed["members"][0]["public_key"], keys["public_key"]);
  EXPECT_EQ(needed["members"][0]["pq_public_key"], keys["pq_public_key"]);
  EXPECT_EQ(get(path("/keys-needed"), bob).status, 403);

  // Given a sealed-box copy, he's ready, and due for a post-quantum one.
  EXPECT_EQ(call("PUT", path("/people/" + std::to_string(bob_id) + "/key"), {{"locked_key", sealed_key()}}, bob).status,
            403);
  EXPECT_EQ(call("PUT", path("/people/" + std::to_string(bob_id) + "/key"), {{"locked_key", sealed_key()}}, ann).status,
            204);
  needed = get(path("/keys-needed"), ann).body;
  EXPECT_EQ(needed["members"], json::array());
  ASSERT_EQ(needed["upgrades"].size(), 1u);
  security::Bytes hybrid = security::random_bytes(1200);
  hybrid[0] = 'W', hybrid[1] = 'D', hybrid[2] = 'R', hybrid[3] = 2;
  EXPECT_EQ(call("PUT", path("/my-key"), {{"locked_key", security::to_base64(hybrid)}}, bob).status, 409);
  EXPECT_EQ(call("PUT", path("/my-key"), {{"locked_key", security::to_base64(hybrid)}, {"upgrade", true}}, bob).status,
            204);
  EXPECT_EQ(get(path("/keys-needed"), ann).body["upgrades"], json::array());

  // A password reset brings new account keys: his copy no longer opens, so
  // it's cleared everywhere and he waits for the key again.
  json new_keys = keys;
  new_keys["public_key"] = random_base64(32);
  new_keys["replace"] = true;
  ASSERT_EQ(call("PUT", "/api/me/keys", new_keys, bob).status, 200);
  EXPECT_EQ(get("/api/sync/companies", bob).body["companies"][0].contains("locked_key"), false);
  needed = get(path("/keys-needed"), ann).body;
  ASSERT_EQ(needed["members"].size(), 1u);
  EXPECT_EQ(needed["members"][0]["public_key"], new_keys["public_key"]);
  EXPECT_EQ(get(path("/people"), ann).body["members"][1]["ready"], false);
  EXPECT_EQ(call("PUT", path("/my-key"), {{"locked_key", sealed_key()}}, bob).status, 204);
}

TEST_P(ServerSync, DeletingAnAccountDeletesTheCompaniesItOwns) {
  const std::string ann = share_as_ann();
  const std::string bob = join(ann, "bob@example.com", "bookkeeper");
  ASSERT_EQ(push(ann, 0, 0, sets_of(2)).status, 200);
  ASSERT_EQ(server_->client().call_bytes("POST", path("/snapshots?seq=2&device=0"), "snapshot", ann).status, 200);
  ASSERT_EQ(call("DELETE", "/api/me", {{"password", "key-of-ann"}}, ann).status, 200);
  EXPECT_EQ(get("/api/sync/companies", bob).body["companies"], json::array());
  for (const char* table : {"sync_companies", "sync_members", "sync_devices", "sync_sets", "sync_snapshots",
                            "sync_snapshot_chunks", "sync_invitations"})
    EXPECT_EQ(server_->store().inspect(std::string("SELECT COUNT(*) FROM ") + table).at(0).integer(0), 0) << table;
  if (GetParam() == Backend::sqlite)
    EXPECT_TRUE(std::filesystem::is_empty(server_->folder() / "snapshots"));
}

INSTANTIATE_TEST_SUITE_P(Stores, ServerSync, testing::Values(Backend::sqlite, Backend::postgres),
                         server_testing::backend_name);

}  // namespace
}  // namespace api
