// The sync client against the real account server: the wendrosil-server
// program on loopback with its SQLite store, so the routes and their fields
// are checked from both ends at once. Then what the server keeps is read
// straight from its database and data folder: ciphertext only.
#include <gtest/gtest.h>

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "company/open.hpp"
#include "cipher/header.hpp"
#include "cipher/keyed.hpp"
#include "cipher/keys.hpp"
#include "sync/ids.hpp"
#include "sync_apply/change_set.hpp"
#include "sync_client/people.hpp"
#include "sync_client/roles.hpp"
#include "sync_client/share.hpp"
#include "sync_client/sync_key.hpp"
#include "testing/real_sync_server.hpp"
#include "testing/sync_computer.hpp"

namespace sync_real_server_checks {

using json = nlohmann::ordered_json;
using testing_support::AccountServerProcess;
using testing_support::SyncComputer;
namespace fs = std::filesystem;

constexpr const char* kAnn = "ann@example.com";
constexpr const char* kBob = "bob@example.com";
constexpr const char* kRef = "acme-ref";

std::string whole_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every value of every table of a SQLite database, as text.
std::string every_value(const fs::path& database) {
  sqlite3* db = nullptr;
  std::string all;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return all;
  std::vector<std::string> tables;
  sqlite3_stmt* list = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &list, nullptr);
  while (sqlite3_step(list) == SQLITE_ROW) tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
  sqlite3_finalize(list);
  for (const std::string& table : tables) {
    sqlite3_stmt* rows = nullptr;
    if (sqlite3_prepare_v2(db, ("SELECT * FROM \"" + table + "\"").c_str(), -1, &rows, nullptr) != SQLITE_OK) continue;
    while (sqlite3_step(rows) == SQLITE_ROW)
      for (int column = 0; column < sqlite3_column_count(rows); ++column) {
        const void* bytes = sqlite3_column_blob(rows, column);
        if (bytes) all.append(static_cast<const char*>(bytes), static_cast<std::size_t>(sqlite3_column_bytes(rows, column)));
        all += '\n';
      }
    sqlite3_finalize(rows);
  }
  sqlite3_close(db);
  return all;
}

class RealSyncServer : public ::testing::Test {
 protected:
  void SetUp() override { sync_client::clear_role_cache(); }

  std::unique_ptr<SyncComputer> computer(const std::string& email) {
    return std::make_unique<SyncComputer>(testing_support::real_server_link(server), email);
  }

  std::unique_ptr<SyncComputer> sharing_computer() {
    auto a = computer(kAnn);
    a->new_company("Acme", kRef);
    json status = a->ok("sync_share");
    EXPECT_EQ(status["state"], "up_to_date") << status.dump();
    return a;
  }

  std::unique_ptr<SyncComputer> joining_computer(const std::string& email) {
    auto joiner = computer(email);
    json path = joiner->ok("sync_open_shared", {{"companyRef", kRef}});
    if (path.is_string()) joiner->open(path.get<std::string>());
    return joiner;
  }

  // One set of Ann's from a computer registered outside the test's
  // computers, pushed right after `after` with its body sealed under `key`.
  void push_from_another_computer(std::int64_t schema, const cipher::Key& key, std::int64_t after) {
    const std::string token = testing_support::real_server_link(server).new_token(kAnn);
    auto [registered, device] = server.send("POST", "/api/sync/" + std::string(kRef) + "/devices", json::object(), token);
    ASSERT_EQ(registered, 200) << device.dump();
    sync_apply::SetBody body;
    body.schema = schema;
    body.company = kRef;
    body.device = device["device"].get<std::int64_t>();
    body.client_id = "o1";
    auto [pushed, answer] = server.send(
        "POST", "/api/sync/" + std::string(kRef) + "/changes",
        {{"device", body.device.value()},
         {"after", after},
         {"sets", {{{"client_id", "o1"}, {"body", sync_apply::write_change_set(key, body)}}}}},
        token);
    ASSERT_EQ(pushed, 200) << answer.dump();
  }

  // Bob joins with a code Ann gives him herself, in this role.
  std::unique_ptr<SyncComputer> invited_computer(SyncComputer& owner, const std::string& role) {
    json invitation =
        owner.ok("people_invite", {{"email", kBob}, {"name", "Bob"}, {"role", role}, {"emailCode", false}});
    auto c = computer(kBob);
    json joined = c->ok("people_accept", {{"code", invitation["code"]}});
    EXPECT_EQ(joined["ready"], true) << joined.dump();
    json path = c->ok("sync_open_shared", {{"companyRef", kRef}});
    if (path.is_string()) c->open(path.get<std::string>());
    return c;
  }

  // The server's answer to a request made with a fresh sign-in of `email`.
  std::pair<int, nlohmann::json> as(const std::string& email, const std::string& method, const std::string& path,
                                    const nlohmann::json& body = nullptr) {
    return server.send(method, path, body, testing_support::real_server_link(server).new_token(email));
  }

  std::int64_t user_id(const std::string& email) {
    auto [status, people] = as(kAnn, "GET", "/api/sync/" + std::string(kRef) + "/people");
    EXPECT_EQ(status, 200) << people.dump();
    for (const auto& person : people["members"])
      if (person.value("email", "") == email) return person["user_id"];
    ADD_FAILURE() << email << " isn't listed: " << people.dump();
    return 0;
  }

  std::int64_t server_number(const std::string& sql) const {
    sqlite3* db = nullptr;
    std::int64_t value = -1;
    if (sqlite3_open_v2(server.database().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* statement = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
          sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
      sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
  }

  std::size_t pushes() const { return server.requests_logged("POST", "/api/sync/" + std::string(kRef) + "/changes"); }

  AccountServerProcess server;
};

TEST_F(RealSyncServer, ThreeComputersEachChangeReachesTheOthersWithIdsInItsOwnRange) {
  auto a = sharing_computer();
  auto b = joining_computer(kAnn);
  auto c = invited_computer(*a, "bookkeeper");
  ASSERT_EQ(a->device(), 0);
  ASSERT_GT(b->device(), 0);
  ASSERT_GT(c->device(), 0);
  ASSERT_NE(b->device(), c->device());

  std::map<SyncComputer*, std::int64_t> made;
  for (SyncComputer* one : {a.get(), b.get(), c.get()})
    made[one] = one->journal(100 * (1 + one->device()), "from " + std::to_string(one->device()));
  for (int round = 0; round < 2; ++round)
    for (SyncComputer* one : {a.get(), b.get(), c.get()}) {
      json status = one->ok("sync_now");
      EXPECT_EQ(status["state"], "up_to_date") << status.dump();
    }
  for (SyncComputer* one : {a.get(), b.get(), c.get()}) {
    const auto range = syncing::id_range(one->device());
    EXPECT_GE(made[one], range.first);
    EXPECT_LE(made[one], range.last);
    for (SyncComputer* other : {a.get(), b.get(), c.get()})
      EXPECT_EQ(other->number("SELECT COUNT(*) FROM transactions WHERE id = " + std::to_string(made[one])), 1)
          << "computer " << other->device() << " lacks the journal of computer " << one->device();
  }
  EXPECT_EQ(c->ok("sync_now")["role"], "bookkeeper");
  EXPECT_EQ(a->ok("sync_now")["role"], "owner");
  // The others' changes name who made them, as the server took it from the
  // sign-in.
  EXPECT_EQ(a->text("SELECT user_name FROM audit_log WHERE table_name = 'transactions' AND row_id = " +
                    std::to_string(made[c.get()])),
            "bob (bob@example.com)");
}

TEST_F(RealSyncServer, FourHundredFiftySetsGoOutInThreePushes) {
  auto a = sharing_computer();
  for (int i = 0; i < 450; ++i) a->payee("Payee " + std::to_string(i));
  const std::size_t before = pushes();
  json status = a->ok("sync_now");
  EXPECT_EQ(status["state"], "up_to_date") << status.dump();
  EXPECT_EQ(status["waiting"], 0);
  EXPECT_EQ(pushes() - before, 3u);
  EXPECT_EQ(a->number("SELECT last_seq FROM sync_state"), 450);
  // A new computer pulls them all.
  auto b = joining_computer(kAnn);
  b->ok("sync_now");
  EXPECT_EQ(b->number("SELECT COUNT(*) FROM payees WHERE name LIKE 'Payee %'"), 450);
}

// The owner makes Bob View only: his computer pulls, sends nothing, and
// what he changed before is taken back on his copy as the others would skip
// it.
TEST_F(RealSyncServer, AViewOnlyMemberPullsButNeverPosts) {
  auto a = sharing_computer();
  auto c = invited_computer(*a, "bookkeeper");
  c->payee("Written before the change of role");
  auto [changed, answer] = as(kAnn, "PATCH", "/api/sync/" + std::string(kRef) + "/people/" +
                                                 std::to_string(user_id(kBob)), {{"role", "view_only"}});
  ASSERT_EQ(changed, 204) << answer.dump();

  // Nothing new to pull: the pass itself takes his change back.
  json status = c->ok("sync_now");
  EXPECT_EQ(status["role"], "view_only") << status.dump();
  EXPECT_EQ(status["state"], "up_to_date") << status.dump();
  EXPECT_EQ(status["waiting"], 0) << status.dump();
  EXPECT_EQ(c->number("SELECT COUNT(*) FROM payees WHERE name = 'Written before the change of role'"), 0);
  EXPECT_EQ(c->number("SELECT COUNT(*) FROM sync_outbox"), 0);

  a->journal(500, "from the owner");
  a->ok("sync_now");
  c->ok("sync_now");
  EXPECT_EQ(server_number("SELECT COUNT(*) FROM sync_sets"), 1);
  EXPECT_EQ(server_number("SELECT COUNT(*) FROM sync_sets WHERE device = " + std::to_string(c->device())), 0);
  EXPECT_EQ(c->number("SELECT COUNT(*) FROM transactions WHERE memo = 'from the owner'"), 1);
}

TEST_F(RealSyncServer, AJoiningComputerStartsFromTheSnapshotAndGetsTheNextFreeName) {
  auto a = sharing_computer();
  a->payee("Before the join");
  a->ok("sync_now");
  auto b = joining_computer(kAnn);
  EXPECT_EQ(b->company_path().filename(), "Acme.wendrosil");
  EXPECT_EQ(b->number("SELECT capture FROM sync_state"), 1);
  EXPECT_EQ(cipher::read_company_header(b->company_path()).unlock.sync, std::optional<std::string>(kRef));
  b->ok("sync_now");
  EXPECT_EQ(b->number("SELECT COUNT(*) FROM payees WHERE name = 'Before the join'"), 1);
  json again = b->ok("sync_open_shared", {{"companyRef", kRef}});
  EXPECT_EQ(fs::path(again.get<std::string>()).filename(), "Acme 2.wendrosil");
  EXPECT_EQ(b->refused("sync_open_shared", {{"companyRef", "elsewhere"}}),
            "That company isn't shared with your Wendrosil account.");
}

// The name other computers see is the one the books have when shared, even
// when the company was renamed after it was opened.
TEST_F(RealSyncServer, SharingSendsTheNameTheBooksHaveNow) {
  auto a = computer(kAnn);
  a->new_company("Acme", kRef);
  a->exec("UPDATE company SET name = 'Acme Renamed'");
  a->ok("sync_share");
  auto [status, list] = as(kAnn, "GET", "/api/sync/companies");
  ASSERT_EQ(status, 200) << list.dump();
  EXPECT_EQ(list["companies"][0]["name"], "Acme Renamed") << list.dump();
}

// The copy is due 500 sequence numbers after the last one; the server keeps
// the newest and gives it to a computer that joins then.
TEST_F(RealSyncServer, ASnapshotIsDueFiveHundredSequenceNumbersAfterTheLast) {
  auto a = sharing_computer();
  for (int i = 0; i < 499; ++i) a->payee("Early " + std::to_string(i));
  a->ok("sync_now");
  EXPECT_EQ(a->number("SELECT snapshot_seq FROM sync_state"), 0);
  a->payee("The five hundredth");
  a->ok("sync_now");
  EXPECT_EQ(a->number("SELECT snapshot_seq FROM sync_state"), 500);
  auto [status, list] = as(kAnn, "GET", "/api/sync/companies");
  ASSERT_EQ(status, 200) << list.dump();
  EXPECT_EQ(list["companies"][0]["snapshot"]["seq"], 500) << list.dump();
  // A computer that joins now starts at 500 and has them all without a pull.
  auto b = computer(kAnn);
  json path = b->ok("sync_open_shared", {{"companyRef", kRef}});
  ASSERT_TRUE(path.is_string());
  b->open(path.get<std::string>());
  EXPECT_EQ(b->number("SELECT last_seq FROM sync_state"), 500);
  EXPECT_EQ(b->number("SELECT COUNT(*) FROM payees WHERE name = 'The five hundredth'"), 1);
}

// An e-mailed invitation: the server's copy of the mail keeps no code, the
// invitation carries no key, the code typed lower-cased and spaced is
// accepted, and the owner hands the key over by fingerprint. When Bob's
// account key changes (a password reset makes a new pair), he waits again
// and shows as changed.
TEST_F(RealSyncServer, AnEmailedInvitationAndTheKeyHandOverByFingerprint) {
  auto a = sharing_computer();
  json emailed = a->ok("people_invite", {{"email", kBob}, {"name", "Bob"}, {"role", "bookkeeper"}, {"emailCode", true}});
  const std::string code = emailed["code"];
  ASSERT_EQ(server.mails_to(kBob), 1u);
  EXPECT_EQ(server.newest_code(kBob), std::optional<std::string>("(The code went to sendmail only; the server keeps "
                                                                 "no copy of it.)"));

  auto c = computer(kBob);
  std::string typed = code;
  for (char& ch : typed) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  std::replace(typed.begin(), typed.end(), '-', ' ');
  json joined = c->ok("people_accept", {{"code", typed}});
  EXPECT_EQ(joined["ready"], false) << joined.dump();
  EXPECT_EQ(c->refused("people_accept", {{"code", typed}}),
            "That invitation code isn't valid or has expired. Ask for a new invitation.");
  // This server hands out no 8-character codes: the server itself says so.
  EXPECT_EQ(c->refused("people_accept", {{"code", "ABCD-EFGH"}}),
            "That invitation code isn't valid or has expired. Ask for a new invitation.");

  json waiting = a->ok("people_waiting_keys");
  ASSERT_EQ(waiting.size(), 1u) << waiting.dump();
  EXPECT_EQ(waiting[0]["changed"], false);
  const auto bob_id = waiting[0]["user_id"];
  EXPECT_EQ(a->ok("people_give_key", {{"userId", bob_id}, {"fingerprint", waiting[0]["fingerprint"]}}), nullptr);
  EXPECT_EQ(a->ok("people_waiting_keys"), json::array());
  json path = c->ok("sync_open_shared", {{"companyRef", kRef}});
  ASSERT_TRUE(path.is_string()) << path.dump();

  // A new key pair for Bob: the server forgets the company key it locked.
  auto link = testing_support::real_server_link(server);
  std::array<std::uint8_t, 32> new_key{};
  cipher::random_bytes(new_key);
  link.publish_key(kBob, link.new_token(kBob), cipher::base64_encode(new_key));
  json again = a->ok("people_waiting_keys");
  ASSERT_EQ(again.size(), 1u) << again.dump();
  EXPECT_EQ(again[0]["changed"], true);
  EXPECT_NE(again[0]["fingerprint"], waiting[0]["fingerprint"]);
  EXPECT_EQ(a->refused("people_give_key", {{"userId", bob_id}, {"fingerprint", waiting[0]["fingerprint"]}}),
            sync_client::kKeyChangedText);
}

TEST_F(RealSyncServer, ARestoredCopyRegistersAsANewComputerAndLosesNothing) {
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
  b->journal(200, "after the backup");
  b->ok("sync_now");

  company::close_current_company(b->app());
  fs::copy_file(backup, path, fs::copy_options::overwrite_existing);
  b->open(path);
  b->journal(300, "after the restore");
  json status = b->ok("sync_now");
  EXPECT_EQ(status["state"], "up_to_date") << status.dump();
  EXPECT_NE(b->device(), old_number);
  a->ok("sync_now");
  b->ok("sync_now");
  for (SyncComputer* one : {a.get(), b.get()})
    EXPECT_EQ(one->number("SELECT COUNT(*) FROM transactions WHERE memo IN ('before the backup', 'after the backup', "
                          "'after the restore')"),
              3)
        << "computer " << one->device();
}

// A set another computer wrote with a newer program, stored on the server
// like any other: the pass stops with the update sentence, nothing of the
// page applied, and goes on once that computer sends sets this program
// reads (here: never, so it stays stopped).
TEST_F(RealSyncServer, ASetFromANewerProgramStopsThePassWithNothingApplied) {
  auto a = sharing_computer();
  auto b = joining_computer(kAnn);
  const auto key = sync_client::fetch_company_key(a->app(), kRef);
  ASSERT_TRUE(key) << key.error();
  b->payee("Sent before the newer set");
  b->ok("sync_now");
  const std::int64_t head = b->number("SELECT last_seq FROM sync_state");
  const std::int64_t newer = sync_apply::newest_schema() + 1;
  push_from_another_computer(newer, *key, head);

  json status = a->ok("sync_now");
  EXPECT_EQ(status["state"], "error") << status.dump();
  EXPECT_EQ(status["message"], "Another computer is using a newer version of Wendrosil (company file version " +
                                   std::to_string(newer) + "). Update Wendrosil here to keep syncing.");
  EXPECT_EQ(a->number("SELECT COUNT(*) FROM payees WHERE name = 'Sent before the newer set'"), 0)
      << "a set of the page that stopped was applied";
  EXPECT_LT(a->number("SELECT last_seq FROM sync_state"), head + 1);
}

// A set the server took but no computer can open (here: sealed with some
// other key) between two that open: every computer skips it with a note
// naming who sent it and when, applies the rest, and goes on syncing.
TEST_F(RealSyncServer, ASetNobodyCanOpenIsSkippedWithANoteAndTheRestApply) {
  auto a = sharing_computer();
  auto b = joining_computer(kAnn);
  b->payee("Sent before the unreadable set");
  b->ok("sync_now");
  const std::int64_t head = b->number("SELECT last_seq FROM sync_state");
  push_from_another_computer(sync_apply::newest_schema(), cipher::random_key(), head);
  b->payee("Sent after the unreadable set");
  EXPECT_EQ(b->ok("sync_now")["state"], "up_to_date");

  json status = a->ok("sync_now");
  EXPECT_EQ(status["state"], "up_to_date") << status.dump();
  EXPECT_EQ(a->number("SELECT COUNT(*) FROM payees WHERE name LIKE 'Sent % the unreadable set'"), 2);
  const std::string note = a->text("SELECT detail FROM sync_adjustments WHERE seq = " + std::to_string(head + 1));
  EXPECT_TRUE(std::regex_match(note, std::regex("A change from ann \\(ann@example\\.com\\), sent "
                                                "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2} UTC, was skipped: it "
                                                "didn't open with this company's sync key\\.")))
      << note;
  EXPECT_GT(a->number("SELECT last_seq FROM sync_state"), head + 1);
}

// What the server holds after a company was shared, changed, copied and
// joined by invitation: the payee's name, the amount, the invitation code
// and the company key appear nowhere in its database or data folder.
TEST_F(RealSyncServer, TheServerKeepsOnlyCiphertext) {
  auto a = sharing_computer();
  a->payee("Zanzibar Quillworks");
  a->journal(8675309, "Quarterly retainer");
  json invited = a->ok("people_invite", {{"email", kBob}, {"name", "Bob"}, {"role", "admin"}, {"emailCode", false}});
  json emailed = a->ok("people_invite",
                       {{"email", "cy@example.com"}, {"name", "Cy"}, {"role", "bookkeeper"}, {"emailCode", true}});
  a->exec("UPDATE sync_state SET snapshot_seq = NULL");
  a->ok("sync_now");
  auto c = computer(kBob);
  c->ok("people_accept", {{"code", invited["code"]}});
  const auto key = sync_client::fetch_company_key(a->app(), kRef);
  ASSERT_TRUE(key) << key.error();
  const std::string key_bytes(reinterpret_cast<const char*>(key->data()), key->size());
  std::string key_hex;
  for (std::uint8_t byte : key->bytes()) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", byte);
    key_hex += two;
  }

  // The database read value by value and byte by byte, and every other file
  // of the data folder (the snapshots, the outbox) as it lies there.
  std::string files;
  for (const auto& entry : fs::recursive_directory_iterator(server.data_folder()))
    if (entry.is_regular_file() && !entry.path().filename().string().starts_with("server.db"))
      files += whole_file(entry.path());
  ASSERT_NE(files.find("To: cy@example.com"), std::string::npos) << "the reading found no outbox to look in";
  EXPECT_EQ(files.find("SQLite format"), std::string::npos) << "a snapshot lies there unencrypted";
  std::string held = files + every_value(server.database());
  for (const auto& entry : fs::directory_iterator(server.data_folder()))
    if (entry.path().filename().string().starts_with("server.db")) held += whole_file(entry.path());
  ASSERT_NE(held.find("acme-ref"), std::string::npos) << "the reading found nothing to look in";
  const std::string needles[] = {"Zanzibar Quillworks", "Quillworks", "Quarterly retainer", "8675309", "86753.09",
                                 invited["code"].get<std::string>(), emailed["code"].get<std::string>(),
                                 sync_client::normalized_invite_code(invited["code"].get<std::string>()),
                                 sync_client::normalized_invite_code(emailed["code"].get<std::string>()), key_bytes,
                                 cipher::base64_encode(key->bytes()), key_hex};
  for (const std::string& needle : needles) EXPECT_EQ(held.find(needle), std::string::npos) << needle;
}

}  // namespace sync_real_server_checks
