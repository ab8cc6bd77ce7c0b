// Applying other computers' sets to a real company file: roles, repeats,
// savepoints, clashes, the rules, and this computer's own unsent sets taken
// back and done again on top.
#include "sync_apply/apply.hpp"

#include <gtest/gtest.h>

#include "sync/capture.hpp"
#include "sync/write.hpp"
#include "cipher/keyed.hpp"
#include "sync_apply/outbox.hpp"
#include "sync_apply/unique.hpp"
#include "testing/company_fixture.hpp"

namespace sync_apply {
namespace {

constexpr std::int64_t kHere = 1;
constexpr std::int64_t kThere = 2;

class ApplySets : public ::testing::Test {
 protected:
  void SetUp() override {
    company.exec(
        "UPDATE sync_state SET capture = 1; UPDATE sync_device SET number = 1; "
        "UPDATE company SET user_name = 'Here';"
        "INSERT INTO accounts (id, code, name, type) VALUES (9001, 'X1', 'Bank', 'asset'), "
        "(9002, 'X2', 'Sales', 'income');"
        "INSERT INTO accounts (id, code, name, type, subtype) VALUES (9003, 'X3', 'Receivable', 'asset', "
        "'receivable')");
    auto installed = syncing::install_capture_triggers(company.pool());
    ASSERT_TRUE(installed.ok()) << installed.error();
  }

  // A set from another computer; `changes` is the body's JSON list.
  IncomingSet from_there(std::int64_t seq, std::optional<std::string> role, const std::string& changes,
                         const std::string& keep = "[]") {
    auto body = read_set_body(R"({"schema":1,"changes":)" + changes + R"(,"keep":)" + keep + "}");
    EXPECT_TRUE(body.ok()) << body.error();
    IncomingSet set;
    set.seq = seq;
    set.device = kThere;
    set.client_id = "o" + std::to_string(seq);
    set.user_name = "Bo";
    set.role = std::move(role);
    set.changes = body->changes;
    set.keep = body->keep;
    return set;
  }

  // SQL run here as one save through the write path (captured).
  void save_here(const std::string& sql) {
    auto write = syncing::begin_write(company.pool());
    ASSERT_TRUE(write.ok()) << write.error();
    auto done = write->connection().exec(sql);
    ASSERT_TRUE(done.ok()) << done.error();
    ASSERT_TRUE(syncing::commit_write(std::move(*write), wake).ok());
  }

  lib::Result<ApplySummary> apply(const std::vector<IncomingSet>& sets, bool isolate = false,
                                  std::optional<std::string> role = "owner") {
    return apply_change_sets(company.pool(), role, sets, kHere, isolate);
  }

  std::string notes() { return notes_in(company); }

  static std::string notes_in(testing_support::TestCompany& copy) {
    return copy.text("SELECT group_concat(detail, ' | ') FROM (SELECT detail FROM sync_adjustments ORDER BY id)");
  }

  // Another computer's copy of the same books, with the same starting rows.
  static std::unique_ptr<testing_support::TestCompany> another_copy(std::int64_t device, const std::string& rows) {
    auto copy = std::make_unique<testing_support::TestCompany>();
    copy->exec("UPDATE sync_state SET capture = 1; UPDATE sync_device SET number = " + std::to_string(device) +
               "; UPDATE sync_state SET applying = 1;" + rows + "; UPDATE sync_state SET applying = 0");
    EXPECT_TRUE(syncing::install_capture_triggers(copy->pool()).ok());
    return copy;
  }

  // This computer's unsent sets as another computer receives them: sealed,
  // sent as its author and role, opened there.
  std::vector<IncomingSet> as_received_elsewhere(std::int64_t first_seq, const std::string& role,
                                                 std::int64_t receiver) {
    auto lease = company.pool().acquire();
    EXPECT_TRUE(lease.ok());
    auto pending = pending_sets(lease->connection());
    EXPECT_TRUE(pending.ok()) << pending.error();
    const cipher::Key key = cipher::random_key();
    std::vector<FetchedSet> fetched;
    for (PendingSet& set : *pending) {
      set.body.device = kHere;
      set.body.client_id = set.key;
      fetched.push_back(FetchedSet{first_seq++, kHere, set.key, write_change_set(key, set.body), "Bea",
                                   "bea@example.com", role});
    }
    auto incoming = receive_fetched_sets(key, fetched, "", receiver);
    EXPECT_TRUE(incoming.ok()) << incoming.error();
    for (IncomingSet& set : *incoming) set.user_name = "Bea (bea@example.com)";
    return *incoming;
  }

  testing_support::TestCompany company;
  syncing::Wake wake;
};

const char* kNewPayee = R"([{"t":"payees","k":[%ID%],"a":"insert","v":{"id":%ID%,"name":"%NAME%"}}])";

std::string new_payee(std::int64_t id, const std::string& name) {
  std::string text = kNewPayee;
  for (auto at = text.find("%ID%"); at != std::string::npos; at = text.find("%ID%"))
    text.replace(at, 4, std::to_string(id));
  text.replace(text.find("%NAME%"), 6, name);
  return text;
}

TEST_F(ApplySets, SetsWithoutARoleOrViewOnlyChangeNothing) {
  auto summary = apply({from_there(1, std::nullopt, new_payee(2199023255553, "Acme")),
                        from_there(2, "view_only", new_payee(2199023255554, "Bell")),
                        from_there(3, "bookkeeper", new_payee(2199023255555, "Cole"))});
  ASSERT_TRUE(summary.ok()) << summary.error();
  EXPECT_EQ(company.text("SELECT group_concat(name) FROM payees WHERE id > 2199023255552"), "Cole");
  EXPECT_EQ(notes(),
            "A change from Bo was skipped: the server didn't say what their role is. | "
            "A change from Bo was skipped: their role is View only.");
  EXPECT_EQ(summary->noted_rows, 2u);
  EXPECT_EQ(company.number("SELECT last_seq FROM sync_state"), 3);
  EXPECT_EQ(company.text("SELECT user_name FROM company"), "Here");
  EXPECT_EQ(company.number("SELECT applying FROM sync_state"), 0);
}

TEST_F(ApplySets, RepeatsUnusableAndOwnSets) {
  ASSERT_TRUE(apply({}).ok());
  EXPECT_EQ(company.number("SELECT last_seq FROM sync_state"), 0);
  save_here("INSERT INTO payees (id, name) VALUES (1099511627777, 'Mine')");
  IncomingSet own;
  own.seq = 4;
  own.device = kHere;
  own.client_id = "o" + company.text("SELECT MIN(id) FROM sync_outbox");
  IncomingSet unusable = from_there(5, "owner", "[]");
  unusable.problem = kNotWhatServerSaysText;
  auto summary = apply({own, from_there(6, "owner", new_payee(2199023255553, "Acme")), unusable});
  ASSERT_TRUE(summary.ok()) << summary.error();
  EXPECT_EQ(summary->confirmed_sets, 1u);
  EXPECT_EQ(summary->applied_sets, 1u);
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM sync_outbox"), 0);
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM sync_received"), 2);  // the unusable one is not received
  auto again = apply({from_there(6, "owner", new_payee(2199023255553, "Acme"))});
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->applied_sets, 0u);
  EXPECT_NE(notes().find("Change 6 repeats change 6, already applied here, so it was skipped."), std::string::npos);
  EXPECT_EQ(company.number("SELECT last_seq FROM sync_state"), 6);
}

TEST_F(ApplySets, OneRefusedSetFailsTheBatchOrIsSkippedUnderASavepoint) {
  const auto bad = from_there(2, "owner", R"([{"t":"sync_outbox","k":[1],"a":"delete"}])");
  const std::vector<IncomingSet> sets{from_there(1, "owner", new_payee(2199023255553, "Acme")), bad,
                                      from_there(3, "owner", new_payee(2199023255554, "Bell"))};
  auto whole = apply(sets);
  ASSERT_FALSE(whole.ok());
  EXPECT_EQ(whole.error(), "A change to sync_outbox isn't something this version of Wendrosil shares.");
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM payees WHERE id > 2199023255552"), 0);
  auto isolated = apply(sets, true);
  ASSERT_TRUE(isolated.ok()) << isolated.error();
  EXPECT_EQ(isolated->applied_sets, 2u);
  EXPECT_EQ(notes(), "A change from Bo couldn't be applied here and was skipped: A change to sync_outbox isn't "
                     "something this version of Wendrosil shares.");
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM sync_received"), 3);
  // A set pointing to a row no set creates is rolled back on its own.
  auto dangling = apply({from_there(4, "owner", R"([{"t":"transactions","k":[2199023255600],"a":"insert",
      "v":{"id":2199023255600,"date":"2025-01-02","payee_id":2199023255999}}])")}, true);
  ASSERT_TRUE(dangling.ok()) << dangling.error();
  EXPECT_NE(notes().find("skipped: it would leave a row pointing to one that isn't there"), std::string::npos);
}

TEST_F(ApplySets, ClashingNamesMergeAndReferencesGetNumbered) {
  // Rows made here and already sent (not in the outbox any more).
  company.exec("UPDATE sync_state SET applying = 1; INSERT INTO payees (id, name) VALUES (1099511627777, 'Acme');"
               "INSERT INTO transactions (id, kind, date, reference) VALUES (1099511627900, 'invoice', "
               "'2025-01-01', '1001'), (1099511627901, 'invoice', '2025-01-01', '1001-2');"
               "UPDATE sync_state SET applying = 0");
  auto summary = apply({from_there(1, "owner", R"([
      {"t":"payees","k":[2199023255553],"a":"insert","v":{"id":2199023255553,"name":"ACME"}},
      {"t":"transactions","k":[2199023255600],"a":"insert","v":{"id":2199023255600,"kind":"invoice",
       "date":"2025-01-03","reference":"1001","payee_id":2199023255553}}])")});
  ASSERT_TRUE(summary.ok()) << summary.error();
  EXPECT_EQ(company.number("SELECT payee_id FROM transactions WHERE id = 2199023255600"), 1099511627777);
  EXPECT_EQ(company.text("SELECT reference FROM transactions WHERE id = 2199023255600"), "1001-3");
  EXPECT_EQ(company.number("SELECT to_id FROM sync_aliases WHERE from_id = 2199023255553"), 1099511627777);
  EXPECT_EQ(summary->fitted_values, 2u);
  EXPECT_EQ(notes(), "reference \"1001\" was already used, so this one is \"1001-2\". | "
                     "reference \"1001-2\" was already used, so this one is \"1001-3\".");
  // A later change to the merged payee under its incoming id lands on the local one.
  ASSERT_TRUE(apply({from_there(2, "owner", R"([{"t":"payees","k":[2199023255553],"a":"update",
      "v":{"id":2199023255553,"name":"Acme Ltd"}}])")}).ok());
  EXPECT_EQ(company.text("SELECT name FROM payees WHERE id = 1099511627777"), "Acme Ltd");
}

TEST(UniqueClashes, SuffixBasesAndClashColumns) {
  for (auto [value, base] : std::vector<std::pair<std::string, std::string>>{
           {"1001-3", "1001"}, {"Shop (5) (2)", "Shop (5)"}, {"Shop (5)", "Shop"}, {"A-B", "A-B"},
           {"x 99999999999", "x 99999999999"}})
    EXPECT_EQ(suffix_base(value), base) << value;
  EXPECT_EQ(unique_clash_columns("UNIQUE constraint failed: budgets.start_month, budgets.name"),
            (std::vector<std::string>{"start_month", "name"}));
  EXPECT_TRUE(unique_clash_columns("NOT NULL constraint failed: payees.name").empty());
}

TEST_F(ApplySets, ClosingDateAndReconciledLinesByRole) {
  company.exec("UPDATE sync_state SET applying = 1;"
               "INSERT INTO settings (key, value) VALUES ('closing_date', '2024-12-31');"
               "INSERT INTO reconciliations (id, account_id, statement_date, statement_balance) VALUES "
               "(1, 9001, '2025-02-01', 0);"
               "INSERT INTO transactions (id, date) VALUES (50, '2024-06-01'), (51, '2025-02-01');"
               "INSERT INTO splits (id, transaction_id, account_id, amount) VALUES (500, 50, 9001, 10), "
               "(501, 50, 9002, -10);"
               "INSERT INTO splits (id, transaction_id, account_id, amount, reconciliation_id) VALUES "
               "(510, 51, 9001, 20, 1), (511, 51, 9002, -20, NULL);"
               "UPDATE sync_state SET applying = 0");
  const std::string redate = R"([{"t":"transactions","k":[50],"a":"update","v":{"id":50,"date":"2024-07-01"}}])";
  const std::string close = R"([{"t":"settings","k":["closing_date"],"a":"update",
      "v":{"key":"closing_date","value":"2025-01-31"}}])";
  const std::string reconciled = R"([{"t":"splits","k":[510],"a":"update",
      "v":{"id":510,"transaction_id":51,"account_id":9001,"amount":25,"reconciliation_id":1}}])";
  auto summary = apply({from_there(1, "bookkeeper", redate), from_there(2, "bookkeeper", close),
                        from_there(3, "owner", reconciled)});
  ASSERT_TRUE(summary.ok()) << summary.error();
  EXPECT_EQ(notes(),
            "A change from Bo was skipped: it's dated in a closed period (the books are closed through 2024-12-31). | "
            "A change from Bo was skipped: only an owner, admin or accountant can change the closing date, and "
            "they're a bookkeeper. | "
            "A change from Bo was skipped: it would change a line that's already reconciled (undo that "
            "reconciliation first).");
  ASSERT_TRUE(apply({from_there(4, "accountant", redate), from_there(5, "owner", close)}).ok());
  EXPECT_EQ(company.text("SELECT date FROM transactions WHERE id = 50"), "2024-07-01");
  EXPECT_EQ(company.text("SELECT value FROM settings WHERE key = 'closing_date'"), "2025-01-31");
}

TEST_F(ApplySets, ProtectedNumbersAndAchSettingsFromABookkeeper) {
  company.exec("UPDATE sync_state SET applying = 1;"
               "INSERT INTO payees (id, name, tax_id, bank_account) VALUES (7, 'Vend', '11-111', "
               "'enc1:AAAA:6789'); UPDATE sync_state SET applying = 0");
  auto summary = apply({from_there(1, "bookkeeper", R"([
      {"t":"payees","k":[7],"a":"update","v":{"id":7,"name":"Vend","tax_id":"22-222","bank_account":"enc1:BBBB:6789"}},
      {"t":"ach_settings","k":[9001],"a":"insert","v":{"account_id":9001,"bank_name":"B","bank_routing":"1",
       "company_id":"c"}},
      {"t":"payees","k":[8],"a":"insert","v":{"id":8,"name":"New","bank_routing":"021"}}])")});
  ASSERT_TRUE(summary.ok()) << summary.error();
  EXPECT_EQ(company.text("SELECT tax_id || ' ' || bank_account FROM payees WHERE id = 7"), "11-111 enc1:AAAA:6789");
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM ach_settings"), 0);
  EXPECT_EQ(notes(),
            "Bo isn't an owner or admin, so their change to protected numbers (SSN, tax ID or bank account) was "
            "skipped; the rest was applied. | "
            "Bo isn't an owner or admin, so their change to the company's ACH settings was skipped. | "
            "Bo changed the bank details for New. Check them before the next payment.");
}

TEST_F(ApplySets, AReferenceIntoALocalTableIsNoBreak) {
  // Bank feed accounts are shared; the logins they name stay on each computer.
  company.exec("PRAGMA foreign_keys = OFF; DROP TABLE bank_feed_accounts;"
               "CREATE TABLE bank_feed_accounts (provider_account_id TEXT PRIMARY KEY, connection_id INTEGER NOT "
               "NULL REFERENCES bank_feeds (connection_id), account_id INTEGER, name TEXT NOT NULL, mask TEXT, "
               "start_date TEXT)");
  auto summary = apply({from_there(1, "owner", R"([{"t":"bank_feed_accounts","k":["p1"],"a":"insert",
      "v":{"provider_account_id":"p1","connection_id":77,"name":"Checking"}}])")});
  ASSERT_TRUE(summary.ok()) << summary.error();
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM bank_feed_accounts"), 1);
}

TEST_F(ApplySets, AnUnsentSetLeftPointingToADeletedPayeeIsTakenBack) {
  company.exec("UPDATE sync_state SET applying = 1; INSERT INTO payees (id, name) VALUES (7, 'Gone');"
               "UPDATE sync_state SET applying = 0");
  save_here("INSERT INTO transactions (id, kind, date, payee_id) VALUES (1099511627900, 'journal', '2025-03-01', 7);"
            "INSERT INTO splits (id, transaction_id, account_id, amount) VALUES (1099511627901, 1099511627900, "
            "9001, 5), (1099511627902, 1099511627900, 9002, -5)");
  auto summary = apply({from_there(1, "owner", R"([{"t":"payees","k":[7],"a":"delete"}])")}, false, "bookkeeper");
  ASSERT_TRUE(summary.ok()) << summary.error();
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM transactions WHERE id = 1099511627900"), 0);
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM sync_outbox"), 0);
  EXPECT_EQ(notes(), "A change made here was undone, because the other computers would skip it: it would leave a "
                     "row pointing to one that isn't there");
  EXPECT_EQ(company.text("SELECT action || ' ' || transaction_id FROM sync_undone"), "new 1099511627900");
  EXPECT_EQ(company.text("SELECT json_extract(entry, '$.splits[0].accountId') FROM sync_undone"), "9001");
}

TEST_F(ApplySets, BeforeAPushABookkeepersOwnClosingDateIsTakenBack) {
  save_here("INSERT INTO settings (key, value) VALUES ('closing_date', '2025-01-31')");
  save_here("INSERT INTO payees (id, name) VALUES (1099511627777, 'Kept')");
  auto summary = refuse_unsendable_sets(company.pool(), "bookkeeper", kHere);
  ASSERT_TRUE(summary.ok()) << summary.error();
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM settings WHERE key = 'closing_date'"), 0);
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM payees WHERE id = 1099511627777"), 1);
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM sync_outbox"), 1);
  EXPECT_EQ(notes(), "A change made here was undone, because the other computers would skip it: only an owner, "
                     "admin or accountant can change the closing date, and they're a bookkeeper.");
  // An owner's stays and is sent.
  save_here("INSERT INTO settings (key, value) VALUES ('closing_date', '2025-01-31')");
  ASSERT_TRUE(refuse_unsendable_sets(company.pool(), "owner", kHere).ok());
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM sync_outbox"), 2);
}

// A bookkeeper's own tax ID and ACH settings: kept back here before they go,
// as everywhere, with a note that speaks to them; the owner's computer, which
// never sees the numbers, is told what was kept back and by whom.
TEST_F(ApplySets, ABookkeepersKeptBackNumbersReachTheOwnerAsANote) {
  const std::string rows = "INSERT INTO payees (id, name, tax_id) VALUES (7, 'Vend', '11-111');"
                           "INSERT INTO accounts (id, code, name, type) VALUES (9001, 'X1', 'Bank', 'asset')";
  company.exec("UPDATE sync_state SET applying = 1; INSERT INTO payees (id, name, tax_id) VALUES (7, 'Vend', "
               "'11-111'); UPDATE sync_state SET applying = 0");
  save_here("UPDATE payees SET tax_id = '22-222', phone = '555' WHERE id = 7");
  save_here("INSERT INTO ach_settings (account_id, bank_name, bank_routing, company_id, immediate_origin, "
            "company_name) VALUES (9001, 'B', '021000021', '1234567890', '1234567890', 'Us')");
  for (int pass = 0; pass < 2; ++pass) ASSERT_TRUE(refuse_unsendable_sets(company.pool(), "bookkeeper", kHere).ok());
  EXPECT_EQ(company.text("SELECT tax_id || ' ' || phone FROM payees WHERE id = 7"), "11-111 555");
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM ach_settings"), 0);
  EXPECT_EQ(notes(),
            "You aren't an owner or admin, so your change to the tax ID of Vend was kept back; the rest was saved. "
            "The owner and admins will see a note of it. | "
            "You aren't an owner or admin, so your change to the company's ACH settings was kept back. The owner "
            "and admins will see a note of it.");
  // The numbers themselves never leave this computer.
  EXPECT_EQ(company.text("SELECT group_concat(COALESCE(row_values, '-'), ' ') FROM sync_outbox").find("22-222"),
            std::string::npos);

  auto owner = another_copy(0, rows);
  auto summary = apply_change_sets(owner->pool(), "owner", as_received_elsewhere(1, "bookkeeper", 0), 0, false);
  ASSERT_TRUE(summary.ok()) << summary.error();
  EXPECT_EQ(owner->text("SELECT tax_id || ' ' || phone FROM payees WHERE id = 7"), "11-111 555");
  EXPECT_EQ(owner->number("SELECT COUNT(*) FROM ach_settings"), 0);
  EXPECT_EQ(notes_in(*owner),
            "Bea (bea@example.com) isn't an owner or admin, so their change to the tax ID of Vend was kept back; "
            "the rest was applied. | "
            "Bea (bea@example.com) isn't an owner or admin, so their change to the company's ACH settings was "
            "skipped.");
}


// A bookkeeper's edit of a payee carries the payee's numbers as they were:
// when the owner changed one meanwhile, the edit is done again without
// touching it, and nobody is told of a change the bookkeeper never made.
TEST_F(ApplySets, ABookkeepersEditOfAPayeeLeavesANumberTheOwnerChangedMeanwhile) {
  company.exec("UPDATE sync_state SET applying = 1; INSERT INTO payees (id, name, tax_id) VALUES (7, 'Vend', "
               "'11-111'); UPDATE sync_state SET applying = 0");
  save_here("UPDATE payees SET phone = '555' WHERE id = 7");
  auto summary = apply({from_there(1, "owner", R"([{"t":"payees","k":[7],"a":"update",
      "v":{"id":7,"name":"Vend","tax_id":"33-333"}}])")}, false, "bookkeeper");
  ASSERT_TRUE(summary.ok()) << summary.error();
  EXPECT_EQ(company.text("SELECT tax_id || ' ' || phone FROM payees WHERE id = 7"), "33-333 555");
  EXPECT_EQ(notes(), "");
  EXPECT_EQ(company.text("SELECT COALESCE(json_extract(row_values, '$.tax_id'), '-') FROM sync_outbox"), "-");
}

// With isolate, each set's reference check looks only at the rows it wrote:
// their own references and, for a row gone or re-keyed, the rows pointing to
// it. Each case is one set after a payee 7 used by transaction 1099511627900.
TEST_F(ApplySets, EachSetsReferenceCheckFindsBreaksAroundTheRowsItWrote) {
  struct Case {
    const char* what;
    const char* changes;
    bool applied;
  };
  const Case cases[] = {
      {"a payee still used is deleted", R"([{"t":"payees","k":[7],"a":"delete"}])", false},
      {"a payee still used gets a new key",
       R"([{"t":"payees","k":[8],"ok":[7],"a":"update","v":{"id":8,"name":"Seven"}}])", false},
      {"a line points to a transaction no set made",
       R"([{"t":"splits","k":[2199023255700],"a":"insert","v":{"id":2199023255700,
           "transaction_id":2199023255701,"account_id":9001,"amount":5}}])", false},
      {"a transaction's payee is changed to one that isn't there",
       R"([{"t":"transactions","k":[1099511627900],"a":"update","v":{"id":1099511627900,"kind":"journal",
           "date":"2025-03-01","payee_id":99}}])", false},
      {"the payee goes with the transaction that used it",
       R"([{"t":"transactions","k":[1099511627900],"a":"delete"},{"t":"payees","k":[7],"a":"delete"}])", true},
      {"a payee re-keyed with its transaction moved along",
       R"([{"t":"payees","k":[8],"ok":[7],"a":"update","v":{"id":8,"name":"Seven"}},
           {"t":"transactions","k":[1099511627900],"a":"update","v":{"id":1099511627900,"kind":"journal",
           "date":"2025-03-01","payee_id":8}}])", true},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.what);
    testing_support::TestCompany fresh;
    fresh.exec("INSERT INTO accounts (id, code, name, type) VALUES (9001, 'X1', 'Bank', 'asset');"
               "INSERT INTO payees (id, name) VALUES (7, 'Seven');"
               "INSERT INTO transactions (id, kind, date, payee_id) VALUES (1099511627900, 'journal', "
               "'2025-03-01', 7)");
    auto summary = apply_change_sets(fresh.pool(), "owner",
                                     {from_there(1, "owner", one.changes), from_there(2, "owner", new_payee(9, "Nine"))},
                                     kHere, true);
    ASSERT_TRUE(summary.ok()) << summary.error();
    EXPECT_EQ(summary->applied_sets, one.applied ? 2u : 1u);
    EXPECT_EQ(fresh.number("SELECT COUNT(*) FROM payees WHERE id = 9"), 1);
    EXPECT_EQ(fresh.number("SELECT COUNT(*) FROM pragma_foreign_key_check"), 0);
    EXPECT_EQ(fresh.text("SELECT COALESCE(group_concat(detail), '') FROM sync_adjustments"),
              one.applied ? "" : "A change from Bo couldn't be applied here and was skipped: it would leave a row "
                                 "pointing to one that isn't there");
  }
}


// A payee entered here and merged into another computer's of the same name:
// replayed after every later pull, its insert must not overwrite the values
// the merged-into payee gets from elsewhere.
TEST_F(ApplySets, AMergedOwnInsertDoneAgainLeavesTheOtherRowsValues) {
  save_here("INSERT INTO payees (id, name) VALUES (1099511627777, 'ACME')");
  ASSERT_TRUE(apply({from_there(1, "owner", new_payee(2199023255553, "Acme"))}).ok());
  EXPECT_EQ(company.number("SELECT to_id FROM sync_aliases WHERE from_id = 1099511627777"), 2199023255553);
  ASSERT_TRUE(apply({from_there(2, "owner", R"([{"t":"payees","k":[2199023255553],"a":"update",
      "v":{"id":2199023255553,"name":"Acme","email":"a@example.com"}}])")}).ok());
  EXPECT_EQ(company.text("SELECT name || ' ' || email FROM payees WHERE id = 2199023255553"), "Acme a@example.com");
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM payees"), 1);
}


// A payee entered here, merged after a pull into another computer's of the
// same name, comes back as itself once that other payee is deleted: the
// other computers, getting it after the delete, make it as a new payee too.
TEST_F(ApplySets, AnUnsentPayeeMergedEarlierIsJudgedAfreshAtEveryPull) {
  save_here("INSERT INTO payees (id, name) VALUES (1099511627777, 'Bell')");
  ASSERT_TRUE(apply({from_there(1, "owner", new_payee(2199023255553, "Bell"))}).ok());
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM payees WHERE id = 1099511627777"), 0);
  ASSERT_TRUE(apply({from_there(2, "owner", R"([{"t":"payees","k":[2199023255553],"a":"delete"}])")}).ok());
  EXPECT_EQ(company.text("SELECT group_concat(id || ' ' || name) FROM payees"), "1099511627777 Bell");
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM sync_aliases"), 0);
}


// A payee entered and then changed here, merged after a pull into another
// computer's of the same name: the next pull takes both changes back and
// does them again without a clash, and the merged payee holds the change.
TEST_F(ApplySets, AnUnsentPayeeMergedAndChangedIsTakenBackWithoutAClash) {
  save_here("INSERT INTO payees (id, name) VALUES (1099511627777, 'Acme')");
  save_here("UPDATE payees SET email = 'a@example.com' WHERE id = 1099511627777");
  ASSERT_TRUE(apply({from_there(1, "owner", new_payee(2199023255553, "ACME"))}).ok());
  auto again = apply({from_there(2, "owner", new_payee(2199023255554, "Bell"))});
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(company.text("SELECT group_concat(id || ' ' || name || ' ' || COALESCE(email, '-'), ', ') FROM payees"),
            "2199023255553 Acme a@example.com, 2199023255554 Bell -");
}


// A payee entered and deleted here, merged after a pull into another
// computer's payee that an invoice uses: the delete would take that payee
// away, so the set is taken back, and the payee it landed on is put back.
TEST_F(ApplySets, ATakenBackDeleteOfAMergedPayeePutsBackTheRowItLandedOn) {
  save_here("INSERT INTO payees (id, name) VALUES (1099511627777, 'Acme')");
  save_here("DELETE FROM payees WHERE id = 1099511627777");
  auto summary = apply({from_there(1, "owner", R"([
      {"t":"payees","k":[2199023255553],"a":"insert","v":{"id":2199023255553,"name":"ACME"}},
      {"t":"transactions","k":[2199023255600],"a":"insert","v":{"id":2199023255600,"kind":"journal",
       "date":"2025-01-03","payee_id":2199023255553}}])")});
  ASSERT_TRUE(summary.ok()) << summary.error();
  EXPECT_EQ(company.text("SELECT group_concat(id || ' ' || name) FROM payees"), "2199023255553 ACME");
  EXPECT_EQ(notes(), "A change made here was undone, because the other computers would skip it: it would leave a "
                     "row pointing to one that isn't there");
}


// Rows by composite key, a key that changes, and the rows a Keep leaves of a
// replaced document, each as another computer's sets.
TEST_F(ApplySets, CompositeKeysKeyChangesAndKeepLists) {
  company.exec("UPDATE sync_state SET applying = 1;"
               "INSERT INTO transactions (id, kind, date) VALUES (1, 'invoice', '2025-01-01'), (2, 'payment', "
               "'2025-01-02');"
               "INSERT INTO splits (id, transaction_id, account_id, amount) VALUES (11, 1, 9003, 300), (12, 1, 9002, "
               "-100), (13, 1, 9002, -200), (21, 2, 9001, 50), (22, 2, 9003, -50);"
               "INSERT INTO settings (key, value) VALUES ('old_name', 'kept');"
               "UPDATE sync_state SET applying = 0");
  auto summary = apply({from_there(1, "owner", R"([
      {"t":"payment_applications","k":[2,1],"a":"insert","v":{"payment_id":2,"invoice_id":1,"amount":50}},
      {"t":"settings","k":["new_name"],"ok":["old_name"],"a":"update","v":{"key":"new_name","value":"kept"}},
      {"t":"splits","k":[12],"a":"update","v":{"id":12,"transaction_id":1,"account_id":9002,"amount":-300}},
      {"t":"splits","k":[13],"a":"delete"}])",
                                   R"([{"t":"splits","d":"transactions:1","k":[[11],[12]]},
                                       {"t":"payment_applications","d":"transactions:2","k":[[2,1]]},
                                       {"t":"settings","d":"settings:1","k":[]}])")});
  ASSERT_TRUE(summary.ok()) << summary.error();
  EXPECT_EQ(company.text("SELECT payment_id || '/' || invoice_id || ' ' || amount FROM payment_applications"),
            "2/1 50");
  EXPECT_EQ(company.text("SELECT group_concat(key || '=' || value) FROM settings WHERE value = 'kept'"),
            "new_name=kept");
  EXPECT_EQ(company.text("SELECT group_concat(id) FROM (SELECT id FROM splits WHERE transaction_id = 1 ORDER BY id)"),
            "11,12");
  // A later set: the amount changes under the same composite key, then the
  // payment's Keep no longer lists the application, which goes.
  ASSERT_TRUE(apply({from_there(2, "owner", R"([
      {"t":"payment_applications","k":[2,1],"a":"update","v":{"payment_id":2,"invoice_id":1,"amount":40}}])")})
                  .ok());
  EXPECT_EQ(company.number("SELECT amount FROM payment_applications WHERE payment_id = 2 AND invoice_id = 1"), 40);
  ASSERT_TRUE(apply({from_there(3, "owner", "[]", R"([{"t":"payment_applications","d":"transactions:2","k":[]}])")})
                  .ok());
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM payment_applications"), 0);
  EXPECT_EQ(notes(), "");
}

// The after-checks' notes, with amounts written as the screens read them.
TEST_F(ApplySets, OutOfBalanceAndOverAppliedDocumentsAreNoted) {
  struct Case {
    const char* what;
    const char* changes;
    const char* note;
  };
  const Case cases[] = {
      {"lines five cents short",
       R"([{"t":"transactions","k":[2199023255600],"a":"insert","v":{"id":2199023255600,"kind":"journal","date":"2025-01-02"}},
           {"t":"splits","k":[2199023255601],"a":"insert","v":{"id":2199023255601,"transaction_id":2199023255600,"account_id":9001,"amount":100}},
           {"t":"splits","k":[2199023255602],"a":"insert","v":{"id":2199023255602,"transaction_id":2199023255600,"account_id":9002,"amount":-105}}])",
       "After changes from another computer, transaction #2199023255600 is out of balance by -0.05. Open it, check "
       "its lines, and save it again."},
      {"an invoice paid half as much again",
       R"([{"t":"transactions","k":[2199023255600],"a":"insert","v":{"id":2199023255600,"kind":"invoice","date":"2025-01-02"}},
           {"t":"splits","k":[2199023255601],"a":"insert","v":{"id":2199023255601,"transaction_id":2199023255600,"account_id":9003,"amount":10000}},
           {"t":"splits","k":[2199023255602],"a":"insert","v":{"id":2199023255602,"transaction_id":2199023255600,"account_id":9002,"amount":-10000}},
           {"t":"transactions","k":[2199023255610],"a":"insert","v":{"id":2199023255610,"kind":"payment","date":"2025-01-03"}},
           {"t":"splits","k":[2199023255611],"a":"insert","v":{"id":2199023255611,"transaction_id":2199023255610,"account_id":9001,"amount":15000}},
           {"t":"splits","k":[2199023255612],"a":"insert","v":{"id":2199023255612,"transaction_id":2199023255610,"account_id":9003,"amount":-15000}},
           {"t":"payment_applications","k":[2199023255610,2199023255600],"a":"insert","v":{"payment_id":2199023255610,"invoice_id":2199023255600,"amount":15000}}])",
       "After changes from another computer, document #2199023255600 has 150.00 applied to it but totals 100.00. "
       "Check the payments applied to it."},
      {"a document without receivable or payable lines",
       R"([{"t":"transactions","k":[2199023255600],"a":"insert","v":{"id":2199023255600,"kind":"invoice","date":"2025-01-02"}},
           {"t":"splits","k":[2199023255601],"a":"insert","v":{"id":2199023255601,"transaction_id":2199023255600,"account_id":9001,"amount":100}},
           {"t":"splits","k":[2199023255602],"a":"insert","v":{"id":2199023255602,"transaction_id":2199023255600,"account_id":9002,"amount":-100}},
           {"t":"transactions","k":[2199023255610],"a":"insert","v":{"id":2199023255610,"kind":"payment","date":"2025-01-03"}},
           {"t":"splits","k":[2199023255611],"a":"insert","v":{"id":2199023255611,"transaction_id":2199023255610,"account_id":9001,"amount":500}},
           {"t":"splits","k":[2199023255612],"a":"insert","v":{"id":2199023255612,"transaction_id":2199023255610,"account_id":9002,"amount":-500}},
           {"t":"payment_applications","k":[2199023255610,2199023255600],"a":"insert","v":{"payment_id":2199023255610,"invoice_id":2199023255600,"amount":500}}])",
       ""},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.what);
    testing_support::TestCompany fresh;
    fresh.exec("INSERT INTO accounts (id, code, name, type) VALUES (9001, 'X1', 'Bank', 'asset'), (9002, 'X2', "
               "'Sales', 'income');"
               "INSERT INTO accounts (id, code, name, type, subtype) VALUES (9003, 'X3', 'Receivable', 'asset', "
               "'receivable')");
    auto summary = apply_change_sets(fresh.pool(), "owner", {from_there(1, "owner", one.changes)}, kHere, false);
    ASSERT_TRUE(summary.ok()) << summary.error();
    EXPECT_EQ(summary->noted_rows, 0u);  // the after-checks' notes are not counted
    EXPECT_EQ(fresh.text("SELECT COALESCE(group_concat(detail, ' | '), '') FROM sync_adjustments"), one.note);
  }
}


// A payee entered and deleted here, merged after a pull into another
// computer's: the delete lands on that payee. At the next pull it is put back
// before the other computers' sets go in, so a set using that payee applies,
// and the delete, now leaving that set's row without its payee, is taken back.
TEST_F(ApplySets, AnUnsentDeleteThatLandedOnAMergedRowIsUndoneBeforeTheNextSets) {
  save_here("INSERT INTO payees (id, name) VALUES (1099511627777, 'Acme')");
  save_here("DELETE FROM payees WHERE id = 1099511627777");
  ASSERT_TRUE(apply({from_there(1, "owner", new_payee(2199023255553, "ACME"))}).ok());
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM payees"), 0);
  auto summary = apply({from_there(2, "owner", R"([{"t":"transactions","k":[2199023255600],"a":"insert",
      "v":{"id":2199023255600,"kind":"journal","date":"2025-01-03","payee_id":2199023255553}}])")});
  ASSERT_TRUE(summary.ok()) << summary.error();
  EXPECT_EQ(company.text("SELECT group_concat(id || ' ' || name) FROM payees"), "2199023255553 ACME");
  EXPECT_EQ(company.number("SELECT payee_id FROM transactions WHERE id = 2199023255600"), 2199023255553);
  EXPECT_EQ(notes(), "A change made here was undone, because the other computers would skip it: it would leave a "
                     "row pointing to one that isn't there");
}


// A payee changed here while another computer deleted it and gave its name
// to a new payee: done again, the change makes the payee with a numbered
// name; at the next pull its old values can't go back under the taken name.
TEST_F(ApplySets, AnUnsentChangeWhoseOldNameIsTakenIsUndoneWithoutAClash) {
  company.exec("UPDATE sync_state SET applying = 1; INSERT INTO payees (id, name) VALUES (7, 'Acme');"
               "UPDATE sync_state SET applying = 0");
  save_here("UPDATE payees SET email = 'x@example.com' WHERE id = 7");
  ASSERT_TRUE(apply({from_there(1, "owner", R"([{"t":"payees","k":[7],"a":"delete"},
      {"t":"payees","k":[2199023255553],"a":"insert","v":{"id":2199023255553,"name":"Acme"}}])")}).ok());
  EXPECT_EQ(company.text("SELECT name FROM payees WHERE id = 7"), "Acme (2)");
  auto again = apply({from_there(2, "owner", new_payee(2199023255554, "Bell"))});
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(company.text("SELECT group_concat(id || ' ' || name || ' ' || COALESCE(email, '-'), ', ') FROM "
                         "(SELECT * FROM payees ORDER BY id)"),
            "7 Acme (2) x@example.com, 2199023255553 Acme -, 2199023255554 Bell -");
}


// A payee deleted here while another computer changed it: when the delete is
// finally taken back (a later set uses the payee), the payee comes back as
// the other computer left it, not as it was when it was deleted here.
TEST_F(ApplySets, ATakenBackDeleteBringsTheRowBackAsTheOthersLeftIt) {
  company.exec("UPDATE sync_state SET applying = 1; INSERT INTO payees (id, name) VALUES (7, 'Seven');"
               "UPDATE sync_state SET applying = 0");
  save_here("DELETE FROM payees WHERE id = 7");
  ASSERT_TRUE(apply({from_there(1, "owner", R"([{"t":"payees","k":[7],"a":"update",
      "v":{"id":7,"name":"Seven","email":"new@example.com"}}])")}).ok());
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM payees"), 0);
  auto summary = apply({from_there(2, "owner", R"([{"t":"transactions","k":[2199023255600],"a":"insert",
      "v":{"id":2199023255600,"kind":"journal","date":"2025-01-03","payee_id":7}}])")});
  ASSERT_TRUE(summary.ok()) << summary.error();
  EXPECT_EQ(company.text("SELECT name || ' ' || email FROM payees WHERE id = 7"), "Seven new@example.com");
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM sync_outbox"), 0);
}


// A line dropped here, then the whole journal deleted, its reconciled line
// with it: the delete is taken back, and the earlier set's Keep must still
// list the lines that set left, not the none the delete left (the other
// computers would then take those lines away, and so would the replay here).
TEST_F(ApplySets, AKeepListsTheLinesItsOwnSetLeftNotWhatALaterSetLeft) {
  company.exec("UPDATE sync_state SET applying = 1;"
               "INSERT INTO reconciliations (id, account_id, statement_date, statement_balance) VALUES "
               "(1, 9001, '2025-02-01', 0);"
               "INSERT INTO transactions (id, kind, date) VALUES (50, 'journal', '2025-01-10');"
               "INSERT INTO splits (id, transaction_id, account_id, amount, reconciliation_id) VALUES "
               "(501, 50, 9001, 30, 1), (502, 50, 9002, -10, NULL), (503, 50, 9003, -20, NULL);"
               "UPDATE sync_state SET applying = 0");
  save_here("DELETE FROM splits WHERE id = 503; UPDATE splits SET amount = -30 WHERE id = 502");
  save_here("DELETE FROM splits WHERE transaction_id = 50; DELETE FROM transactions WHERE id = 50");
  auto summary = refuse_unsendable_sets(company.pool(), "owner", kHere);
  ASSERT_TRUE(summary.ok()) << summary.error();
  EXPECT_EQ(company.text("SELECT group_concat(id || ' ' || amount) FROM (SELECT * FROM splits ORDER BY id)"),
            "501 30,502 -30");
  EXPECT_EQ(company.text("SELECT action || ' ' || transaction_id FROM sync_undone"), "deleted 50");
  auto lease = company.pool().acquire();
  ASSERT_TRUE(lease.ok());
  auto pending = pending_sets(lease->connection());
  ASSERT_TRUE(pending.ok()) << pending.error();
  ASSERT_EQ(pending->size(), 1u);
  ASSERT_EQ(pending->front().body.keep.size(), 1u);
  EXPECT_EQ(Json(pending->front().body.keep.front().k).dump(), "[[501],[502]]");
}

// Keep lists read back through later unsent sets: a line added, moved in
// from another document, or re-keyed after the set is left out of its Keep,
// and one deleted after it is listed.
TEST_F(ApplySets, KeepListsAreReadAsEachSetLeftItsDocument) {
  company.exec("UPDATE sync_state SET applying = 1;"
               "INSERT INTO transactions (id, kind, date) VALUES (50, 'journal', '2025-01-10'), "
               "(60, 'journal', '2025-01-10');"
               "INSERT INTO splits (id, transaction_id, account_id, amount) VALUES (501, 50, 9001, 10), "
               "(502, 50, 9002, -10), (503, 50, 9001, 3), (601, 60, 9001, 5), (602, 60, 9002, -5);"
               "UPDATE sync_state SET applying = 0");
  save_here("DELETE FROM splits WHERE id = 503");
  save_here("INSERT INTO splits (id, transaction_id, account_id, amount) VALUES (1099511627905, 50, 9001, 4)");
  save_here("UPDATE splits SET transaction_id = 50 WHERE id = 601");
  save_here("UPDATE splits SET id = 505 WHERE id = 502");
  save_here("DELETE FROM splits WHERE id = 501");
  auto lease = company.pool().acquire();
  ASSERT_TRUE(lease.ok());
  auto pending = pending_sets(lease->connection());
  ASSERT_TRUE(pending.ok()) << pending.error();
  std::vector<std::string> keeps;
  for (const PendingSet& set : *pending)
    for (const Keep& keep : set.body.keep) keeps.push_back(keep.d + " " + Json(keep.k).dump());
  EXPECT_EQ(keeps, (std::vector<std::string>{"transactions:50 [[501],[502]]", "transactions:50 [[505],[601],[1099511627905]]"}));
}


// A payee changed here while another computer deleted it: done again, the
// change makes the payee anew. At the next pull it must be gone while the
// others' sets go in, as it is on the other computers, so a new payee of the
// same name from elsewhere keeps its name and the change done again on top
// is the one that gets a numbered name.
TEST_F(ApplySets, AnUnsentChangeMadeAnewIsGoneWhileTheNextSetsGoIn) {
  company.exec("UPDATE sync_state SET applying = 1; INSERT INTO payees (id, name) VALUES (7, 'Acme');"
               "UPDATE sync_state SET applying = 0");
  save_here("UPDATE payees SET email = 'x@example.com' WHERE id = 7");
  ASSERT_TRUE(apply({from_there(1, "owner", R"([{"t":"payees","k":[7],"a":"delete"}])")}).ok());
  EXPECT_EQ(company.text("SELECT name || ' ' || email FROM payees WHERE id = 7"), "Acme x@example.com");
  auto summary = apply({from_there(2, "owner", new_payee(2199023255553, "ACME"))});
  ASSERT_TRUE(summary.ok()) << summary.error();
  EXPECT_EQ(company.text("SELECT group_concat(id || ' ' || name || ' ' || COALESCE(email, '-'), ', ') FROM "
                         "(SELECT * FROM payees ORDER BY id)"),
            "7 Acme (2) x@example.com, 2199023255553 ACME -");
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM sync_aliases"), 0);
}


// Changes made here before the role became View only: taken back before a
// push and when other computers' sets arrive, whatever they are.
TEST_F(ApplySets, AViewOnlyPersonsOwnChangesAreTakenBack) {
  const std::string note =
      "A change made here was undone, because the other computers would skip it: their role is View only.";
  save_here("INSERT INTO payees (id, name) VALUES (1099511627777, 'Mine')");
  ASSERT_TRUE(refuse_unsendable_sets(company.pool(), "view_only", kHere).ok());
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM payees"), 0);
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM sync_outbox"), 0);
  EXPECT_EQ(notes(), note);
  save_here("INSERT INTO transactions (id, kind, date) VALUES (1099511627900, 'journal', '2025-03-01');"
            "INSERT INTO splits (id, transaction_id, account_id, amount) VALUES (1099511627901, 1099511627900, "
            "9001, 5), (1099511627902, 1099511627900, 9002, -5)");
  auto summary = apply({from_there(1, "owner", new_payee(2199023255553, "Acme"))}, false, "view_only");
  ASSERT_TRUE(summary.ok()) << summary.error();
  EXPECT_EQ(company.text("SELECT group_concat(id) FROM transactions"), "");
  EXPECT_EQ(company.text("SELECT group_concat(name) FROM payees"), "Acme");
  EXPECT_EQ(company.text("SELECT action || ' ' || transaction_id FROM sync_undone"), "new 1099511627900");
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM sync_outbox"), 0);
}


// A closing date set here by a bookkeeper while the owner set one too: done
// again, the insert lands on the owner's row. Taken back before the push, it
// must leave the owner's date, not no date at all.
TEST_F(ApplySets, AnUnsentInsertThatLandedOnAnotherComputersRowPutsItBack) {
  save_here("INSERT INTO settings (key, value) VALUES ('closing_date', '2025-01-31')");
  ASSERT_TRUE(apply({from_there(1, "owner", R"([{"t":"settings","k":["closing_date"],"a":"insert",
      "v":{"key":"closing_date","value":"2025-02-28"}}])")}, false, "accountant").ok());
  EXPECT_EQ(company.text("SELECT value FROM settings WHERE key = 'closing_date'"), "2025-01-31");
  auto summary = refuse_unsendable_sets(company.pool(), "bookkeeper", kHere);
  ASSERT_TRUE(summary.ok()) << summary.error();
  EXPECT_EQ(company.text("SELECT value FROM settings WHERE key = 'closing_date'"), "2025-02-28");
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM sync_outbox"), 0);
}


// A line deleted here, then its whole journal: both taken back (the role
// became View only). Taking the later set back does it again and puts back
// the rows it names, and the journal's delete cascades to the line the
// earlier set deleted, which is back by then: that line must come back too.
TEST_F(ApplySets, ATakenBackDeleteKeepsTheRowsItCascadesTo) {
  company.exec("UPDATE sync_state SET applying = 1;"
               "INSERT INTO transactions (id, kind, date) VALUES (50, 'journal', '2025-01-10');"
               "INSERT INTO splits (id, transaction_id, account_id, amount) VALUES "
               "(501, 50, 9001, 30), (502, 50, 9002, -10), (503, 50, 9003, -20);"
               "UPDATE sync_state SET applying = 0");
  save_here("DELETE FROM splits WHERE id = 503; UPDATE splits SET amount = -30 WHERE id = 502");
  save_here("DELETE FROM splits WHERE transaction_id = 50; DELETE FROM transactions WHERE id = 50");
  auto summary = refuse_unsendable_sets(company.pool(), "view_only", kHere);
  ASSERT_TRUE(summary.ok()) << summary.error();
  EXPECT_EQ(company.text("SELECT group_concat(id || ' ' || amount) FROM (SELECT * FROM splits ORDER BY id)"),
            "501 30,502 -10,503 -20");
}


// An unsent invoice whose reference another computer's invoice took: done
// again at every pull, it is numbered and noted once, and keeps that number
// when it is sent.
TEST_F(ApplySets, AnUnsentInvoiceWhoseReferenceIsTakenIsNumberedAndNotedOnce) {
  save_here("INSERT INTO transactions (id, kind, date, reference) VALUES (1099511627900, 'invoice', '2025-03-01', "
            "'1001')");
  ASSERT_TRUE(apply({from_there(1, "owner", R"([{"t":"transactions","k":[2199023255600],"a":"insert",
      "v":{"id":2199023255600,"kind":"invoice","date":"2025-03-02","reference":"1001"}}])")}).ok());
  for (std::int64_t seq = 2; seq <= 3; ++seq) {
    auto summary = apply({from_there(seq, "owner", new_payee(2199023255550 + seq, "P" + std::to_string(seq)))});
    ASSERT_TRUE(summary.ok()) << summary.error();
    EXPECT_EQ(summary->fitted_values, 0u);
  }
  EXPECT_EQ(company.text("SELECT reference FROM transactions WHERE id = 1099511627900"), "1001-2");
  EXPECT_EQ(notes(), "reference \"1001\" was already used, so this one is \"1001-2\".");
  EXPECT_EQ(company.text("SELECT json_extract(row_values, '$.reference') FROM sync_outbox"), "1001-2");

  // A third computer that gets both invoices shows the same note.
  auto third = another_copy(3, "SELECT 1");
  auto first = apply_change_sets(third->pool(), "owner", {from_there(1, "owner", R"([{"t":"transactions",
      "k":[2199023255600],"a":"insert","v":{"id":2199023255600,"kind":"invoice","date":"2025-03-02",
      "reference":"1001"}}])")}, 3, false);
  ASSERT_TRUE(first.ok()) << first.error();
  auto renumbered = apply_change_sets(third->pool(), "owner", as_received_elsewhere(4, "owner", 3), 3, false);
  ASSERT_TRUE(renumbered.ok()) << renumbered.error();
  EXPECT_EQ(third->text("SELECT reference FROM transactions WHERE id = 1099511627900"), "1001-2");
  EXPECT_EQ(notes_in(*third), "reference \"1001\" was already used, so this one is \"1001-2\".");
}

}  // namespace
}  // namespace sync_apply
