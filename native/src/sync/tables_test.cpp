// The shared-table registry: the embedded file's content and order, and the
// reader's rules for a broken file.
#include "sync/tables.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "schema/migrations.hpp"
#include "testing/company_fixture.hpp"

namespace syncing {
namespace {

// Pins the totals of the embedded registry, so adding a table or changing one of its properties
// means updating the numbers here too.
TEST(SyncTables, EmbeddedRegistryHasItsSharedTablesAndProperties) {
  const auto& tables = sync_tables();
  EXPECT_EQ(tables.size(), 49u);
  int ids = 0, replaced = 0, docs = 0, skips = 0;
  for (const auto& [name, entry] : tables) {
    // A bool adds 0 or 1, so each sum is the number of tables with that property.
    ids += entry.ids;
    replaced += entry.replaced;
    docs += entry.doc.has_value();
    skips += !entry.skip.empty();
  }
  EXPECT_EQ(ids, 36);
  EXPECT_EQ(replaced, 7);
  EXPECT_EQ(docs, 23);
  EXPECT_EQ(skips, 1);
  EXPECT_EQ(tables.at("company").skip, std::vector<std::string>{"user_name"});
  EXPECT_EQ(tables.at("budget_lines").doc, "budgets.budget_id");
  EXPECT_TRUE(tables.at("budget_lines").replaced);

  // These tables are shared but have no properties, which must read as an entry full of defaults
  // and not as null.
  for (const char* plain : {"ach_settings", "bank_balances", "bank_feed_accounts", "settings"}) {
    const SharedTable* entry = find_shared_table(plain);
    ASSERT_NE(entry, nullptr) << plain;
    EXPECT_FALSE(entry->ids || entry->replaced || entry->doc || !entry->skip.empty()) << plain;
  }
  // Null for three different reasons: the capital letter doesn't match, the table isn't shared,
  // and the name isn't in the registry.
  EXPECT_EQ(find_shared_table("Accounts"), nullptr);
  EXPECT_EQ(find_shared_table("audit_log"), nullptr);
  EXPECT_EQ(find_shared_table("no_such_table"), nullptr);
  EXPECT_EQ(&sync_tables(), &tables);  // parsed once
}

TEST(SyncTables, WalkIsInByteOrderOfTheNames) {
  std::vector<std::string> names;
  for (const auto& [name, entry] : sync_tables()) names.push_back(name);
  // Compares places in the walk and not the strings themselves, so the test sees the map's real
  // order.
  auto before = [&](const std::string& a, const std::string& b) {
    auto at = [&](const std::string& n) { return std::find(names.begin(), names.end(), n); };
    return at(a) < at(b);
  };
  // The pairs are chosen where an underscore meets a letter. In bytes "_" (0x5F) comes before the
  // small letters (from 0x61), so "bank_line_matches" precedes "bank_lines", and "pay_runs"
  // precedes "paycheck_lines".
  EXPECT_TRUE(before("bank_line_matches", "bank_lines"));
  EXPECT_TRUE(before("pay_runs", "paycheck_lines"));
  EXPECT_TRUE(before("paycheck_lines", "paychecks"));
  EXPECT_TRUE(before("paychecks", "payee_attachments"));
  EXPECT_TRUE(before("projects", "purchase_order_lines"));
}

// Every table of a company file is named exactly once, shared or local, and
// every shared table exists in it.
TEST(SyncTables, CoverEveryTableOfACompanyFile) {
  // Declared before the connection, so it is destroyed after it.
  testing_support::TestCompany company;
  auto connection = company.connect();
  ASSERT_TRUE(connection) << connection.error();
  auto statement = connection->prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
  ASSERT_TRUE(statement);
  std::set<std::string> in_file;
  while (*statement->step()) in_file.insert(statement->column_text(0));

  auto registry = nlohmann::ordered_json::parse(schema::sync_tables_json());
  // Read from the raw JSON, because the reader doesn't keep the local names.
  std::set<std::string> local(registry["local"].begin(), registry["local"].end());
  for (const auto& name : in_file) {
    const bool shared = find_shared_table(name) != nullptr;
    // Two bools that must differ: the check fails for a table named in both lists as well as for
    // one named in neither.
    EXPECT_NE(shared, local.contains(name)) << name;
  }
  // The other direction: a registry name with no table in the file would pass the loop above
  // unnoticed.
  for (const auto& [name, entry] : sync_tables()) EXPECT_TRUE(in_file.contains(name)) << name;
}

// Each case breaks one rule and compares the whole failure text, so rewording a message in the
// reader breaks this test.
TEST(SyncTables, ReaderRefusesABrokenFile) {
  struct Case {
    const char* text;
    const char* failure;  // empty: accepted
  };
  const Case cases[] = {
      {R"({"shared": {}, "local": []})", ""},
      {R"({"local": []})", "missing field `shared`"},
      {R"({"shared": {}})", "missing field `local`"},
      {R"({"shared": {}, "local": [], "local": []})", "duplicate field `local`"},
      {R"({"shared": {"t": {"ids": true, "ids": false}}, "local": []})", "duplicate field `ids`"},
      {R"({"shared": {"t": {"doc": "a.b", "doc": null}}, "local": []})", "duplicate field `doc`"},
      // Unknown keys are ignored, also when repeated.
      {R"({"shared": {"t": {"note": 1, "note": 2}}, "local": [], "x": 1, "x": 2})", ""},
      {R"({"shared": {"t": {"ids": 1}}, "local": []})", "invalid type at t.ids, expected a boolean"},
      {R"({"shared": {"t": {"skip": [1]}}, "local": []})",
       "invalid type at t.skip, expected a sequence of strings"},
      {R"({"shared": [], "local": []})", "invalid type at shared, expected a map"},
      {R"({"shared": {}, "local": [3]})", "invalid type at local, expected a sequence of strings"},
  };
  for (const auto& c : cases) {
    auto read = read_sync_tables(c.text);
    // An empty expected text marks a case that must be read without a failure.
    if (*c.failure == '\0') {
      EXPECT_TRUE(read) << c.text << ": " << read.error();
    } else {
      // Asserts, so the error text is compared only when there is a failure to take it from.
      ASSERT_FALSE(read) << c.text;
      EXPECT_EQ(read.error(), c.failure) << c.text;
    }
  }
  // The wording of a syntax error comes from the JSON library, so only the failure itself is
  // checked.
  EXPECT_FALSE(read_sync_tables("{not json"));
}

// The unknown key "other" holds an array, which shows that the value of an ignored key isn't
// checked either.
TEST(SyncTables, NullDocMeansTheRowItself) {
  auto read = read_sync_tables(R"({"shared": {"t": {"doc": null, "other": [1]}}, "local": []})");
  ASSERT_TRUE(read) << read.error();
  EXPECT_FALSE(read->at("t").doc.has_value());
}

}  // namespace
}  // namespace syncing
