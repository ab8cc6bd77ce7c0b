// Recording an ACH file: the batch row and the claim of every payment in it
// are kept together or not at all, and only protected contents are stored.
#include "ledger/ach.hpp"

#include "cipher/keys.hpp"
#include "secure/protected_values.hpp"
#include "testing/ledger_test_support.hpp"

namespace ledger {
namespace {

using namespace ledger_testing;

// Each test starts from three saved bill payments of 1000, each paying a bill of its own. Two of
// them, first and second, have a waiting mark in ach_payments; unmarked has no row there, so a
// batch naming it finds nothing to claim.
class RecordAchBatch : public LedgerCompany {
 protected:
  void SetUp() override {
    LedgerCompany::SetUp();
    for (auto* id : {&first, &second, &unmarked}) *id = saved(bill_payment(1000, json::array({apply(bill(1000), 1000)})));
    company.exec("INSERT INTO ach_payments (payment_id) VALUES (" + std::to_string(first) + "), (" +
                 std::to_string(second) + ")");
  }

  // A default batch already carries contents in the "enc1:" form, so it can be stored in a company
  // without a key. The total stays 2000 whichever payments a case passes, because the cases vary
  // only the ids and the contents.
  static json batch(json payment_ids, const std::string& contents = "enc1:c2VhbGVk:6789") {
    return {{"accountId", kChecking}, {"effectiveDate", "2025-05-12"}, {"total", 2000},
            {"paymentIds", std::move(payment_ids)}, {"fileName", "ACH 2025-05-12.ach"}, {"contents", contents}};
  }

  app_state::Answer record(json input) { return call("record_ach_batch", {{"batch", std::move(input)}}); }

  // Each mark's payment and its file ("-" while waiting).
  std::string marks() {
    return company.text("SELECT group_concat(payment_id || ':' || IFNULL(batch_id, '-'), ' ') "
                        "FROM (SELECT * FROM ach_payments ORDER BY payment_id)");
  }

  std::int64_t first = 0, second = 0, unmarked = 0;
};

TEST_F(RecordAchBatch, RecordsTheFileAndClaimsItsPayments) {
  auto answer = record(batch({first, second}));
  ASSERT_TRUE(answer.ok) << answer.value;
  ASSERT_TRUE(answer.value.is_number_integer());
  const auto id = std::to_string(answer.value.get<std::int64_t>());
  // The 2 in the third column isn't in the input: entry_count is taken from the number of payment
  // ids. The contents come back unchanged because text already in protected form isn't protected a
  // second time.
  EXPECT_EQ(company.text("SELECT account_id || '|' || effective_date || '|' || entry_count || '|' || total || '|' || "
                         "file_name || '|' || contents FROM ach_batches WHERE id = " + id),
            "100|2025-05-12|2|2000|ACH 2025-05-12.ach|enc1:c2VhbGVk:6789");
  EXPECT_EQ(marks(), std::to_string(first) + ":" + id + " " + std::to_string(second) + ":" + id);
  // The audit log keeps every column but the contents.
  EXPECT_EQ(count("audit_log WHERE table_name = 'ach_batches' AND new_values LIKE '%enc1%'"), 0);
}

TEST_F(RecordAchBatch, ARefusalKeepsNeitherTheFileNorAnyClaim) {
  company.exec("INSERT INTO ach_batches (id, account_id, effective_date, entry_count, total, file_name, contents) "
               "VALUES (7, 100, '2025-05-01', 1, 1000, 'old.ach', 'enc1:x:1'); "
               "UPDATE ach_payments SET batch_id = 7 WHERE payment_id = " + std::to_string(second));
  // From here the marks read "first:- second:7": one payment waiting, one held by the older file.
  // Every case must leave exactly this.
  const std::string before = marks();
  json missing_contents = batch({first});
  missing_contents.erase("contents");
  struct Case {
    json input;
    std::string refusal;
  };
  // A payment named twice is refused because its first claim fills batch_id, so the second UPDATE
  // changes 0 rows. The space before "enc1:" makes that text count as plain. Empty contents are
  // tested before protection, so they get their own message and not the one about protecting
  // first.
  const Case cases[] = {
      // The first payment is claimed in the write before the second is refused.
      {batch({first, second}), kAchPaymentTakenText},
      {batch({first, unmarked}), kAchPaymentTakenText},
      {batch({first, first}), kAchPaymentTakenText},
      // This company isn't protected: a plain text can't be stored.
      {batch({first}, "101000015 12345678 JANE ROE"), secure::kProtectFirstText},
      {batch({first}, " enc1:c2VhbGVk"), secure::kProtectFirstText},
      {batch({first}, ""), kAchFileEmptyText},
      {missing_contents, "invalid args `batch` for command `record_ach_batch`: missing field `contents`"},
      {batch({1.5}), "invalid args `batch` for command `record_ach_batch`: invalid type: floating point `1.5`, "
                     "expected i64"},
  };
  for (const auto& c : cases) {
    auto answer = record(c.input);
    EXPECT_FALSE(answer.ok) << c.input.dump();
    EXPECT_EQ(answer.value, json(c.refusal)) << c.input.dump();
    // The one row left is the older file 7. The batch row is inserted before any claim, so a count
    // of 2 would mean a refused write was kept.
    EXPECT_EQ(count("ach_batches"), 1) << c.input.dump();
    EXPECT_EQ(marks(), before) << c.input.dump();
  }
}

TEST_F(RecordAchBatch, APlainTextIsStoredProtectedWithTheCompanysKeyOnlyWhileItIsHere) {
  const cipher::Key key = cipher::random_key();
  // Giving the company row a key id and check, without handing the key to the app, makes the
  // company protected but locked here.
  company.exec("UPDATE company SET key_id = 'kid-ach', key_check = '" + cipher::make_key_check(key) + "'");
  const std::string file = "101 021000021 12345678 JANE ROE";

  // Locked on this computer: refused, nothing kept.
  auto locked = record(batch({first}, file));
  EXPECT_EQ(locked.value, json(secure::kLockedValuesText));
  EXPECT_EQ(count("ach_batches"), 0);

  // Now the app holds the key under the same id as the company row, and the same plain text is
  // accepted.
  app->secure_state.set(cipher::CompanyKey{"kid-ach", key});
  auto answer = record(batch({first}, file));
  ASSERT_TRUE(answer.ok) << answer.value;
  const std::string stored =
      company.text("SELECT contents FROM ach_batches WHERE id = " + std::to_string(answer.value.get<std::int64_t>()));
  EXPECT_TRUE(stored.starts_with("enc1:")) << stored;
  EXPECT_EQ(stored.find("12345678"), std::string::npos);
  // Opening the stored text with the key must give back the exact file, since it is kept to be
  // saved again.
  EXPECT_EQ(secure::open_protected_value(key, stored), file);
}

}  // namespace
}  // namespace ledger
