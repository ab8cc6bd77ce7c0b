// The sync client against the sync routes' stand-in (real HTTPS on loopback,
// in this process): sharing, opening elsewhere, the pass's pulls and pushes,
// snapshots, people and keys, and the faults that were mended here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <thread>

#include "account/account_config.hpp"
#include "account/login_key.hpp"
#include "cipher/header.hpp"
#include "cipher/keys.hpp"
#include "company/connect.hpp"
#include "company/open.hpp"
#include "db/pool.hpp"
#include "sync/ids.hpp"
#include "sync/loop.hpp"
#include "sync/write.hpp"
#include "sync_client/open_shared.hpp"
#include "sync_client/pass.hpp"
#include "sync_client/paths.hpp"
#include "sync_client/people.hpp"
#include "sync_client/roles.hpp"
#include "sync_client/sealed_file.hpp"
#include "sync_client/share.hpp"
#include "sync_client/snapshot.hpp"
#include "sync_client/sync_key.hpp"
#include "testing/account_server.hpp"
#include "testing/sync_computer.hpp"
#include "testing/sync_routes_stand_in.hpp"
#include "testing/temp_home.hpp"

namespace sync_client_checks {

using json = nlohmann::ordered_json;
using testing_support::SyncComputer;
namespace fs = std::filesystem;

constexpr const char* kAnn = "ann@example.com";
constexpr const char* kBob = "bob@example.com";
constexpr const char* kRef = "acme-ref";

class SyncStandIn : public ::testing::Test {
 protected:
  void SetUp() override { sync_client::clear_role_cache(); }

  // Ann's first computer with Acme shared.
  std::unique_ptr<SyncComputer> sharing_computer() {
    auto computer = std::make_unique<SyncComputer>(server, kAnn);
    computer->new_company("Acme", kRef);
    json status = computer->ok("sync_share");
    EXPECT_EQ(status["state"], "up_to_date") << status.dump();
    return computer;
  }

  // Another computer that downloads the shared company and opens it.
  std::unique_ptr<SyncComputer> joining_computer(const std::string& email) {
    auto computer = std::make_unique<SyncComputer>(server, email);
    json path = computer->ok("sync_open_shared", {{"companyRef", kRef}});
    if (!path.is_string()) return computer;
    computer->open(path.get<std::string>());
    return computer;
  }

  std::vector<json> pushes() {
    std::vector<json> bodies;
    for (const auto& request : server.requests())
      if (request.method == "POST" && request.path == "/api/sync/" + std::string(kRef) + "/changes")
        bodies.push_back(json::parse(request.body));
    return bodies;
  }

  std::size_t requests_to(const std::string& method, const std::string& path) {
    std::size_t count = 0;
    for (const auto& request : server.requests())
      if (request.method == method && request.path == path) ++count;
    return count;
  }

  testing_support::StandInAccountServer server;
  testing_support::SyncRoutesStandIn routes{server};
};

TEST(SyncPaths, UrlSlugKeepsOnlyAsciiLettersDigitsAndTheHyphen) {
  EXPECT_EQ(sync_client::url_slug("a b/\xC3\x89x9y-Z"), "abx9y-Z");
  EXPECT_EQ(sync_client::company_route("../x", "/share"), "/api/sync/x/share");
}

TEST(SyncAuthor, LabelIsNameAndEmailOrWhicheverIsGiven) {
  struct Case {
    std::optional<std::string> name, email, label;
  } cases[] = {{"  Bea ", "bea@x.com", "Bea (bea@x.com)"},
               {"Bea", std::nullopt, "Bea"},
               {"  ", "bea@x.com", "bea@x.com"},
               {std::nullopt, std::nullopt, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(sync_client::author_label(c.name, c.email), c.label);
}

TEST_F(SyncStandIn, ThreeComputersEachChangeReachesTheOthersWithIdsInItsOwnRange) {
  auto a = sharing_computer();
  auto b = joining_computer(kAnn);
  // Bob is invited with a code Ann gives him herself.
  json invitation = a->ok("people_invite", {{"email", kBob}, {"name", "Bob"}, {"role", "bookkeeper"}, {"emailCode", false}});
  auto c = std::make_unique<SyncComputer>(server, kBob);
  json joined = c->ok("people_accept", {{"code", invitation["code"]}});
  EXPECT_EQ(joined["ready"], true) << joined.dump();
  EXPECT_EQ(joined["company_ref"], kRef);
  json path = c->ok("sync_open_shared", {{"companyRef", kRef}});
  ASSERT_TRUE(path.is_string());
  c->open(path.get<std::string>());

  ASSERT_EQ(a->device(), 0);
  ASSERT_GT(b->device(), 0);
  ASSERT_GT(c->device(), 0);
  ASSERT_NE(b->device(), c->device());

  std::map<SyncComputer*, std::int64_t> made;
  for (SyncComputer* computer : {a.get(), b.get(), c.get()})
    made[computer] = computer->journal(100 * (1 + computer->device()), "from " + std::to_string(computer->device()));
  for (int round = 0; round < 2; ++round)
    for (SyncComputer* computer : {a.get(), b.get(), c.get()}) {
      json status = computer->ok("sync_now");
      EXPECT_EQ(status["state"], "up_to_date") << status.dump();
    }

  for (SyncComputer* computer : {a.get(), b.get(), c.get()}) {
    const auto range = syncing::id_range(computer->device());
    EXPECT_GE(made[computer], range.first);
    EXPECT_LE(made[computer], range.last);
    for (SyncComputer* other : {a.get(), b.get(), c.get()})
      EXPECT_EQ(other->number("SELECT COUNT(*) FROM transactions WHERE id = " + std::to_string(made[computer])), 1)
          << "computer " << other->device() << " lacks the journal of computer " << computer->device();
  }
  EXPECT_EQ(c->ok("sync_now")["role"], "bookkeeper");
  // Another's change names its author.
  EXPECT_EQ(a->text("SELECT COUNT(*) || '' FROM transactions"), "3");
}

// The loop runs a pass of its own a moment after a save while the account
// file holds an e-mail, and sync_status then answers that pass's record.
TEST_F(SyncStandIn, TheLoopSendsASaveOnItsOwnAndTheStatusIsThatPasss) {
  auto a = sharing_computer();
  syncing::spawn_sync_loop(a->app());
  a->payee("Bell");
  for (int waited = 0; waited < 100 && routes.head(kRef) < 1; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(routes.head(kRef), 1);
  json status;
  for (int waited = 0; waited < 50; ++waited) {
    status = a->ok("sync_status");
    if (status["waiting"] == 0 && status["state"] == "up_to_date") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(status["state"], "up_to_date") << status.dump();
  EXPECT_EQ(status["role"], "owner");
  EXPECT_TRUE(status["synced_at"].is_number_integer());
}

TEST_F(SyncStandIn, FourHundredFiftySetsGoOutAsTwoHundredTwoHundredAndFifty) {
  auto a = sharing_computer();
  for (int i = 0; i < 450; ++i) a->payee("Payee " + std::to_string(i));
  json status = a->ok("sync_now");
  EXPECT_EQ(status["state"], "up_to_date") << status.dump();
  EXPECT_EQ(status["waiting"], 0);
  std::vector<std::size_t> sizes;
  for (const json& push : pushes()) sizes.push_back(push["sets"].size());
  EXPECT_EQ(sizes, (std::vector<std::size_t>{200, 200, 50}));
  EXPECT_EQ(routes.head(kRef), 450);
  EXPECT_EQ(a->number("SELECT last_seq FROM sync_state"), 450);
}

TEST_F(SyncStandIn, FiveFetchFirstAnswersInARowEndThePassWaiting) {
  auto a = sharing_computer();
  a->payee("Cole");
  for (int i = 0; i < 5; ++i)
    server.answer_once("POST", "/api/sync/" + std::string(kRef) + "/changes", 409, R"({"fetch_first":true})");
  json status = a->ok("sync_now");
  EXPECT_EQ(status["state"], "waiting") << status.dump();
  EXPECT_EQ(status["waiting"], 1);
  EXPECT_EQ(status["message"], nullptr);
  EXPECT_TRUE(status["waiting_since"].is_string());
  EXPECT_EQ(pushes().size(), 5u);
  // The next pass sends it.
  EXPECT_EQ(a->ok("sync_now")["state"], "up_to_date");
  EXPECT_EQ(routes.head(kRef), 1);
}

TEST_F(SyncStandIn, AnEmptyPageBelowTheHeadEndsThePullForTheRound) {
  auto a = sharing_computer();
  server.answer("GET", "/api/sync/" + std::string(kRef) + "/changes", 200, R"({"sets":[],"head":7})");
  const std::size_t before = requests_to("GET", "/api/sync/acme-ref/changes?after=0&device=0");
  json status = a->ok("sync_now");
  EXPECT_EQ(status["state"], "up_to_date") << status.dump();
  EXPECT_EQ(requests_to("GET", "/api/sync/acme-ref/changes?after=0&device=0"), before + 1);
}

TEST_F(SyncStandIn, AViewOnlyMemberPullsButNeverPosts) {
  auto a = sharing_computer();
  auto b = joining_computer(kAnn);
  routes.set_role(kRef, kAnn, "view_only");
  sync_client::clear_role_cache();
  a->journal(500, "from the owner");
  auto pushes_before = pushes().size();
  json status = b->ok("sync_now");
  EXPECT_EQ(status["role"], "view_only");
  EXPECT_EQ(pushes().size(), pushes_before);
  EXPECT_EQ(b->refused("sync_share"), sync_client::kAlreadySharedText);
}

// Offline, a View only member's books stay read-only (the pool the last pass
// made query-only), so the status keeps the role that pass learned and the
// screens keep saying why.
TEST_F(SyncStandIn, AFailedPassKeepsTheRoleTheLastPassLearned) {
  auto a = sharing_computer();
  auto b = joining_computer(kAnn);
  routes.set_role(kRef, kAnn, "view_only");
  sync_client::clear_role_cache();
  EXPECT_EQ(b->ok("sync_now")["role"], "view_only");
  // The server can't be reached from here now (its certificate isn't trusted).
  b->app().account_server_ca = std::nullopt;
  json offline = b->ok("sync_now");
  EXPECT_EQ(offline["state"], "offline") << offline.dump();
  EXPECT_EQ(offline["role"], "view_only") << offline.dump();
  EXPECT_EQ(b->ok("sync_status")["role"], "view_only");
}

// Two computers of one owner due for a snapshot at the same point: the one
// that comes second takes the one already on the server as its own.
TEST_F(SyncStandIn, TheSecondComputerOfAnOwnerSkipsASnapshotTheServerHoldsAtItsPoint) {
  auto a = sharing_computer();
  auto b = joining_computer(kAnn);
  const std::string uploads = "/api/sync/" + std::string(kRef) + "/snapshots?seq=1500&device=";
  const auto uploaded_at_1500 = [&] {
    std::size_t count = 0;
    for (const auto& request : server.requests())
      if (request.method == "POST" && request.path.rfind(uploads, 0) == 0) ++count;
    return count;
  };
  for (auto* computer : {a.get(), b.get()})
    computer->exec("UPDATE sync_state SET last_seq = 1500, snapshot_seq = 1000");
  a->ok("sync_now");
  ASSERT_EQ(uploaded_at_1500(), 1u);
  json status = b->ok("sync_now");
  EXPECT_EQ(status["message"], nullptr) << status.dump();
  EXPECT_EQ(uploaded_at_1500(), 1u);
  EXPECT_EQ(b->number("SELECT snapshot_seq FROM sync_state"), 1500);
  // Five hundred further on, it uploads its own.
  b->exec("UPDATE sync_state SET last_seq = 2000");
  b->ok("sync_now");
  EXPECT_EQ(routes.snapshot(kRef)->first, 2000);
}

// The account's list names the copy this computer keeps already, so the
// screens switch to it rather than download a second one.
TEST_F(SyncStandIn, TheSharedListNamesTheCopyKeptHere) {
  auto a = sharing_computer();
  json list = a->ok("sync_shared_companies");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["here"], a->company_path().string());
  auto b = joining_computer(kAnn);
  const std::string downloaded = b->company_path().string();
  // Another company open there now: the download is still found among the recent ones.
  b->new_company("Other", "other-ref");
  EXPECT_EQ(b->ok("sync_shared_companies")[0]["here"], downloaded);
  auto c = std::make_unique<SyncComputer>(server, kAnn);
  EXPECT_EQ(c->ok("sync_shared_companies")[0]["here"], nullptr);
}

// The snapshot as a joining computer would open it: the sealed body opened
// with the sync key, the company file inside keyed with the shared file key.
struct OpenedSnapshot {
  cipher::Unlock unlock;
  std::optional<db::Pool> pool;
  fs::path file;
};

OpenedSnapshot open_snapshot(SyncComputer& computer, const std::string& sealed) {
  OpenedSnapshot opened;
  auto key = sync_client::fetch_company_key(computer.app(), kRef);
  EXPECT_TRUE(key) << key.error();
  const fs::path received = computer.test_app().root() / "snapshot.sealed";
  std::ofstream(received, std::ios::binary).write(sealed.data(), static_cast<std::streamsize>(sealed.size()));
  opened.file = computer.test_app().root() / "snapshot.wendrosil";
  EXPECT_TRUE(sync_client::open_sealed_file(*key, received, opened.file));
  const auto header = cipher::read_company_header(opened.file);
  EXPECT_TRUE(header.has_header());
  opened.unlock = header.unlock;
  cipher::remember_company_key(header.unlock.key_id, cipher::shared_file_key(*key));
  auto options = company::company_connect_options(opened.file);
  EXPECT_TRUE(options) << options.error();
  auto pool = db::connect_pool(*options);
  EXPECT_TRUE(pool) << pool.error();
  opened.pool = *pool;
  return opened;
}

std::int64_t count_in(const db::Pool& pool, const std::string& sql) {
  auto lease = pool.acquire();
  auto value = (*lease)->query_value(sql);
  return value && value->is_number_integer() ? value->get<std::int64_t>() : -1;
}

// The copy every member gets holds the books and nothing that stays on this
// computer: not the bank feed's connection, the key holders, the changes
// taken back here, the notes, the audit history, the person's name.
TEST_F(SyncStandIn, TheSnapshotHoldsTheBooksButNoRowOfThisComputerOnly) {
  SyncComputer a(server, kAnn);
  a.new_company("Acme", kRef);
  a.exec(
      "INSERT INTO bank_feeds (connection_id, institution, cursor) VALUES (1, 'First Feed Bank', 'cursor-secret');"
      "INSERT INTO bank_feed_accounts (provider_account_id, connection_id, account_id, name) VALUES ('acct-1', 1, 9001, "
      "'Checking');"
      "INSERT INTO key_holders (kind, salt, wrapped_key) VALUES ('password', 'salt', 'wrapped');"
      "INSERT INTO sync_undone (action, reason) VALUES ('new', 'a closed period');"
      "INSERT INTO sync_adjustments (table_name, detail) VALUES ('sync', 'a note');"
      "INSERT INTO sync_member_keys (user_id, public_key) VALUES (7, 'key');"
      "UPDATE company SET user_name = 'Ann at home';");
  a.ok("sync_share");
  auto uploaded = routes.snapshot(kRef);
  ASSERT_TRUE(uploaded);
  EXPECT_EQ(uploaded->first, 0);
  const std::string sealed = routes.snapshot_bytes(kRef);
  EXPECT_EQ(sealed.find("First Feed Bank"), std::string::npos);
  EXPECT_EQ(sealed.find("SQLite format"), std::string::npos);

  OpenedSnapshot snapshot = open_snapshot(a, sealed);
  ASSERT_TRUE(snapshot.pool);
  EXPECT_EQ(snapshot.unlock.sync, std::optional<std::string>(kRef));
  EXPECT_EQ(snapshot.unlock.key_id, "shared " + std::string(kRef));
  for (const char* table : {"bank_feeds", "key_holders", "sync_undone", "sync_adjustments", "sync_member_keys",
                            "audit_log", "sync_sets", "sync_ids", "sync_outbox", "reconcile_drafts"})
    EXPECT_EQ(count_in(*snapshot.pool, std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
  EXPECT_EQ(count_in(*snapshot.pool, "SELECT COUNT(*) FROM bank_feed_accounts"), 1);
  EXPECT_EQ(count_in(*snapshot.pool, "SELECT COUNT(*) FROM accounts WHERE id IN (9001, 9002)"), 2);
  EXPECT_EQ(count_in(*snapshot.pool, "SELECT COUNT(*) FROM company WHERE user_name = ''"), 1);
  EXPECT_EQ(count_in(*snapshot.pool, "SELECT number FROM sync_device"), 0);
  EXPECT_EQ(count_in(*snapshot.pool, "SELECT snapshot_seq FROM sync_state"), 0);
  EXPECT_EQ(count_in(*snapshot.pool, "SELECT applying FROM sync_state"), 0);
  snapshot.pool->close();

  // The company file itself keeps all of it.
  EXPECT_EQ(a.number("SELECT COUNT(*) FROM bank_feeds"), 1);
  EXPECT_EQ(a.number("SELECT COUNT(*) FROM key_holders"), 1);
  EXPECT_EQ(a.text("SELECT user_name FROM company"), "Ann at home");
  EXPECT_EQ(a.number("SELECT snapshot_seq FROM sync_state"), 0);
  // No temporary copy is left in the cache folder.
  for (const auto& entry : fs::directory_iterator(a.test_app().cache_folder()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("snapshot-")) << entry.path();
}

TEST_F(SyncStandIn, ASnapshotIsDueFiveHundredSequenceNumbersAfterTheLast) {
  auto a = sharing_computer();
  a->exec("UPDATE sync_state SET last_seq = 1499, snapshot_seq = 1000");
  a->ok("sync_now");
  EXPECT_EQ(routes.snapshot(kRef)->first, 0);
  a->exec("UPDATE sync_state SET last_seq = 1500");
  a->ok("sync_now");
  EXPECT_EQ(routes.snapshot(kRef)->first, 1500);
  EXPECT_EQ(a->number("SELECT snapshot_seq FROM sync_state"), 1500);
}

TEST_F(SyncStandIn, AJoiningComputerStartsFromTheSnapshotAndGetsTheNextFreeName) {
  auto a = sharing_computer();
  auto b = joining_computer(kAnn);
  EXPECT_EQ(b->company_path().filename(), "Acme.wendrosil");
  EXPECT_EQ(b->text("SELECT account FROM sync_state"), std::string(kAnn) + " at " + server.url());
  EXPECT_EQ(b->number("SELECT capture FROM sync_state"), 1);
  // The download is kept encrypted under the shared file key.
  EXPECT_EQ(cipher::read_company_header(b->company_path()).unlock.sync, std::optional<std::string>(kRef));
  json again = b->ok("sync_open_shared", {{"companyRef", kRef}});
  EXPECT_EQ(fs::path(again.get<std::string>()).filename(), "Acme 2.wendrosil");
  EXPECT_EQ(b->refused("sync_open_shared", {{"companyRef", "elsewhere"}}),
            "That company isn't shared with your Wendrosil account.");
}

// Opening a shared company's file: without its file key on this computer the
// key comes from the company sync key; a plain copy in "Shared companies" is
// encrypted in place under that key before it opens.
TEST_F(SyncStandIn, ASharedFileOpensWithTheKeyFromItsSyncKeyAndAPlainCopyIsEncrypted) {
  auto a = sharing_computer();
  auto b = joining_computer(kAnn);
  const fs::path path = b->company_path();
  const auto unlock = cipher::read_company_header(path).unlock;
  company::close_current_company(b->app());
  cipher::delete_company_key(unlock.key_id);
  cipher::forget_company_key(unlock.key_id);
  b->open(path);
  EXPECT_EQ(b->number("SELECT capture FROM sync_state"), 1);

  const fs::path plain = b->test_app().data_folder() / sync_client::kSharedCompaniesFolder / "Plain.wendrosil";
  ASSERT_EQ(cipher::read_company_header(a->company_path()).kind, cipher::HeaderRead::Kind::Plain);
  fs::copy_file(a->company_path(), plain);
  b->open(plain);
  const auto header = cipher::read_company_header(plain);
  EXPECT_TRUE(header.has_header());
  EXPECT_EQ(header.unlock.sync, std::optional<std::string>(kRef));
  EXPECT_EQ(b->number("SELECT COUNT(*) FROM accounts WHERE id = 9001"), 1);
}

TEST(SharedCompanyFileName, UnsafeCharactersBecomeHyphensAndBlankNamesAFallback) {
  const fs::path folder = testing_support::make_temp_dir("shared-names");
  EXPECT_EQ(sync_client::shared_company_file_name(folder, "A/B: C?").filename(), "A-B- C-.wendrosil");
  EXPECT_EQ(sync_client::shared_company_file_name(folder, "   ").filename(), "Shared company.wendrosil");
  EXPECT_EQ(sync_client::shared_company_file_name(folder, std::nullopt).filename(), "Shared company.wendrosil");
  fs::remove_all(folder);
}

// Restoring a backup takes a shared copy back in time: without a new number
// its own later sets would come back as "own" and never be applied, and its
// new set keys and ids would repeat ones the others already have.
TEST_F(SyncStandIn, ARestoredCopyRegistersAsANewComputerAndLosesNothing) {
  auto a = sharing_computer();
  auto b = joining_computer(kAnn);
  b->journal(100, "before the backup");
  b->ok("sync_now");
  const fs::path path = b->company_path();
  const fs::path backup = b->test_app().root() / "backup.wendrosil";
  company::close_current_company(b->app());
  fs::copy_file(path, backup);
  b->open(path);
  const std::int64_t old_number = b->device();

  const std::int64_t after_backup = b->journal(200, "after the backup");
  b->ok("sync_now");
  ASSERT_EQ(a->ok("sync_now")["state"], "up_to_date");
  ASSERT_EQ(a->number("SELECT COUNT(*) FROM transactions"), 2);

  company::close_current_company(b->app());
  fs::copy_file(backup, path, fs::copy_options::overwrite_existing);
  b->open(path);
  const std::int64_t after_restore = b->journal(300, "after the restore");
  EXPECT_NE(after_restore, after_backup) << "an id the others already have was handed out again";
  json status = b->ok("sync_now");
  EXPECT_EQ(status["state"], "up_to_date") << status.dump();
  EXPECT_NE(b->device(), old_number);
  EXPECT_GT(b->device(), 0);
  // A later change takes its id from the new range.
  const std::int64_t in_new_range = b->journal(400, "with the new number");
  EXPECT_GE(in_new_range, syncing::id_range(b->device()).first);
  b->ok("sync_now");
  a->ok("sync_now");

  for (SyncComputer* computer : {a.get(), b.get()}) {
    EXPECT_EQ(computer->number("SELECT COUNT(*) FROM transactions WHERE memo IN ('before the backup', 'after the "
                               "backup', 'after the restore', 'with the new number')"),
              4)
        << "computer " << computer->device();
  }
}

// Sharing needs the company's id in the request path; without one nothing is
// sent at all.
TEST_F(SyncStandIn, SharingWithoutACompanyReferenceIsRefusedBeforeAnythingIsSent) {
  SyncComputer a(server, kAnn);
  a.new_company("Acme", std::nullopt);
  EXPECT_EQ(a.refused("sync_share"), sync_client::kNoCompanyIdText);
  a.exec("INSERT INTO settings (key, value) VALUES ('company_ref', ' /?')");
  EXPECT_EQ(a.refused("sync_share"), sync_client::kNoCompanyIdText);
  for (const auto& request : server.requests()) EXPECT_FALSE(request.path.starts_with("/api/sync/")) << request.path;
  EXPECT_EQ(a.number("SELECT capture FROM sync_state"), 0);
}

TEST_F(SyncStandIn, APassWithoutACompanyReferenceEndsInThatError) {
  auto a = sharing_computer();
  a->exec("DELETE FROM settings WHERE key = 'company_ref'");
  json status = a->ok("sync_now");
  EXPECT_EQ(status["state"], "error");
  EXPECT_EQ(status["message"], sync_client::kNoCompanyIdText);
}

// A code the server e-mails passes through the server, so the invitation
// then carries no key the code opens: the invitee joins without a key and
// gets it by the fingerprint-checked hand-over.
TEST_F(SyncStandIn, AnEmailedInvitationCarriesNoKeyAndTheInviteeWaitsForTheHandOver) {
  auto a = sharing_computer();
  json emailed = a->ok("people_invite", {{"email", " bob@example.com "}, {"name", "  "}, {"role", "bookkeeper"},
                                         {"emailCode", true}});
  ASSERT_EQ(routes.invitations(kRef).size(), 1u);
  json sent = routes.invitations(kRef)[0];
  EXPECT_EQ(sent["email"], kBob);
  EXPECT_EQ(sent["name"], nullptr);
  EXPECT_EQ(sent["locked_key"], nullptr);
  EXPECT_EQ(sent["code"], emailed["code"]);
  EXPECT_TRUE(sent["proof"].is_string());

  // The code typed lower-cased and spaced is the same code.
  SyncComputer c(server, kBob);
  std::string typed = emailed["code"].get<std::string>();
  for (char& ch : typed) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  std::replace(typed.begin(), typed.end(), '-', ' ');
  json joined = c.ok("people_accept", {{"code", typed}});
  EXPECT_EQ(joined["ready"], false);
  EXPECT_FALSE(joined.contains("locked_key"));
  EXPECT_EQ(c.refused("sync_open_shared", {{"companyRef", kRef}}),
            "This company hasn't finished being shared with you: its owner's computer has to be online first.");

  json waiting = a->ok("people_waiting_keys");
  ASSERT_EQ(waiting.size(), 1u) << waiting.dump();
  EXPECT_EQ(waiting[0]["changed"], false);
  const auto user_id = waiting[0]["user_id"];
  std::string lower = waiting[0]["fingerprint"].get<std::string>();
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (lower != waiting[0]["fingerprint"])
    EXPECT_EQ(a->refused("people_give_key", {{"userId", user_id}, {"fingerprint", lower}}),
              sync_client::kKeyChangedText);
  EXPECT_EQ(a->ok("people_give_key", {{"userId", user_id}, {"fingerprint", waiting[0]["fingerprint"]}}), nullptr);
  EXPECT_EQ(a->number("SELECT COUNT(*) FROM sync_member_keys"), 1);
  EXPECT_EQ(a->refused("people_give_key", {{"userId", user_id}, {"fingerprint", waiting[0]["fingerprint"]}}),
            sync_client::kNotWaitingText);

  json path = c.ok("sync_open_shared", {{"companyRef", kRef}});
  ASSERT_TRUE(path.is_string());
}

TEST_F(SyncStandIn, AnInvitationWhoseCodeIsGivenByHandCarriesTheKeyLockedByTheCode) {
  auto a = sharing_computer();
  json invited = a->ok("people_invite", {{"email", kBob}, {"name", "Bob"}, {"role", "admin"}, {"emailCode", false}});
  json sent = routes.invitations(kRef).at(0);
  EXPECT_EQ(sent["code"], nullptr);
  ASSERT_TRUE(sent["locked_key"].is_string());
  EXPECT_EQ(sent["locked_key"].get<std::string>().size(), 96u);
  EXPECT_EQ(invited["id"], 1);
  EXPECT_EQ(invited["code"].get<std::string>().size(), 14u);
  // The flag is a boolean: text is refused by the command's reader.
  EXPECT_FALSE(a->call("people_invite", {{"email", kBob}, {"name", nullptr}, {"role", "admin"}, {"emailCode", "no"}}).first);
}

TEST(InvitationCodes, TypedFormsNormaliseToOneCode) {
  for (const char* typed : {"abcd-efgh-jklm", "ABCD EFGH JKLM", "ABCDEFGHJKLM"})
    EXPECT_EQ(sync_client::normalized_invite_code(typed), "ABCDEFGHJKLM");
  EXPECT_EQ(sync_client::normalized_invite_code("ABCD-EFGH-JKL").size(), 11u);
}

TEST_F(SyncStandIn, AcceptingRefusesCodesOfTheWrongLength) {
  SyncComputer c(server, kBob);
  EXPECT_EQ(c.refused("people_accept", {{"code", "ABCD-EFGH-JKL"}}), sync_client::kCodeLengthText);
}

// The View only switch: the flag that says the company is read-only changes
// only together with the pool that makes it so. A reopening that fails
// leaves the flag as it was, so the next pass tries again.
TEST_F(SyncStandIn, ViewOnlyIsSetOnlyOnceTheReadOnlyPoolIsInPlace) {
  auto a = sharing_computer();
  const fs::path path = a->company_path();
  const fs::path aside = path.string() + ".aside";
  fs::rename(path, aside);
  auto company = company::company_snapshot(a->app());
  ASSERT_TRUE(company);
  sync_client::follow_view_only(a->app(), "view_only", *company);
  EXPECT_FALSE(company::company_snapshot(a->app())->view_only);

  fs::rename(aside, path);
  sync_client::follow_view_only(a->app(), "view_only", *company::company_snapshot(a->app()));
  auto switched = company::company_snapshot(a->app());
  EXPECT_TRUE(switched->view_only);
  EXPECT_TRUE(switched->read_only);
  auto gate = syncing::write_pool(a->app());
  ASSERT_FALSE(gate);
  EXPECT_EQ(gate.error(), syncing::kViewOnlyText);
  {
    auto lease = switched->pool->acquire();
    EXPECT_FALSE((*lease)->exec("UPDATE company SET name = 'X'"));
  }

  sync_client::follow_view_only(a->app(), "bookkeeper", *switched);
  EXPECT_FALSE(company::company_snapshot(a->app())->view_only);
  EXPECT_TRUE(syncing::write_pool(a->app()));
}

// Roles belong to an account: a role learnt for one account never answers
// for another, and signing in or out forgets every role.
TEST_F(SyncStandIn, RolesAreKeptPerAccountAndForgottenAtSignInAndSignOut) {
  auto a = sharing_computer();
  json invited = a->ok("people_invite", {{"email", kBob}, {"name", nullptr}, {"role", "view_only"}, {"emailCode", false}});
  SyncComputer c(server, kBob);
  c.ok("people_accept", {{"code", invited["code"]}});

  auto owner = sync_client::role_of_company(a->app(), kRef);
  ASSERT_TRUE(owner);
  EXPECT_EQ(owner->role, "owner");
  // The same computer, now signed in as Bob.
  a->sign_in(kBob);
  auto viewer = sync_client::role_of_company(a->app(), kRef);
  ASSERT_TRUE(viewer);
  EXPECT_EQ(viewer->role, "view_only");

  const std::string list = "/api/sync/companies";
  const std::size_t before = requests_to("GET", list);
  ASSERT_TRUE(sync_client::role_of_company(a->app(), kRef));
  EXPECT_EQ(requests_to("GET", list), before) << "a role a minute old is asked for again";
  a->ok("account_sign_out");
  a->sign_in(kBob);
  ASSERT_TRUE(sync_client::role_of_company(a->app(), kRef));
  EXPECT_EQ(requests_to("GET", list), before + 1);

  // A sign-in through the command forgets them too.
  server.add_user(kBob, "a long enough password", "Bob");
  ASSERT_TRUE(sync_client::role_of_company(a->app(), kRef));
  const std::size_t cached = requests_to("GET", list);
  a->ok("account_sign_in", {{"email", kBob}, {"password", "a long enough password"}});
  ASSERT_TRUE(sync_client::role_of_company(a->app(), kRef));
  EXPECT_EQ(requests_to("GET", list), cached + 1);
}

TEST_F(SyncStandIn, SharedCompaniesListFillsInWhatTheServerLeavesOut) {
  SyncComputer a(server, kAnn);
  server.answer("GET", "/api/sync/companies", 200,
                R"({"companies":[{"ref":"r1","name":"Acme","role":"admin","locked_key":"x","snapshot":{"size":12}},)"
                R"({"snapshot":{"size":1.5},"locked_key":"y"},{}]})");
  json list = a.ok("sync_shared_companies");
  EXPECT_EQ(list.dump(),
            R"([{"company_ref":"r1","name":"Acme","role":"admin","ready":true,"snapshot_size":12,"here":null},)"
            R"({"company_ref":"","name":null,"role":"member","ready":true,"snapshot_size":null,"here":null},)"
            R"({"company_ref":"","name":null,"role":"member","ready":false,"snapshot_size":null,"here":null}])");
  server.answer("GET", "/api/sync/companies", 200, "{}");
  EXPECT_EQ(a.ok("sync_shared_companies"), json::array());
}

}  // namespace sync_client_checks
