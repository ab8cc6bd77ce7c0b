// The company file's schema: the numbered scripts run in order on a fresh file, give the
// final shape and seed rows, and their rules (audit triggers, guards, constraints, cascades,
// the scripts that rewrite rows of older files) hold.
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "company/migrations.hpp"
#include "testing/temp_home.hpp"

namespace {

using json = nlohmann::ordered_json;
using Rows = std::vector<std::vector<std::optional<std::string>>>;

// Must rise with each new script, because migrate() skips versions above it unless told otherwise.
// The numbering test below compares the list with its own 74.
constexpr std::int64_t kLatest = 74;

// A company database as the migrator sees it: foreign keys on, default (non-defensive) flags.
class Db {
 public:
  explicit Db(const std::filesystem::path& file) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
      ADD_FAILURE() << "open failed: " << sqlite3_errmsg(db_);
    must("PRAGMA foreign_keys = ON");
  }
  // A failed open can still leave a handle that has to be closed, and sqlite3_close_v2 accepts a
  // null one too.
  ~Db() { sqlite3_close_v2(db_); }
  // The object owns its handle, and a copy would close the same one a second time.
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  // Runs one or more statements; answers the error text, or "" when they all ran.
  std::string exec(const std::string& sql) {
    char* error = nullptr;
    // sqlite3_exec stops at the first statement that fails. Those before it keep their effect
    // unless a surrounding transaction is rolled back, which is why migrate() wraps each script.
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return "";
    // The message is allocated by SQLite, so it is copied before sqlite3_free releases it.
    std::string text = error ? error : "unknown error";
    sqlite3_free(error);
    return text;
  }

  // For statements that are expected to work. ADD_FAILURE marks the test as failed without
  // returning from it, so this can be used in the constructor as well, where gtest's ASSERT macros
  // can't.
  void must(const std::string& sql) {
    const std::string error = exec(sql);
    if (!error.empty()) ADD_FAILURE() << error << "\nin: " << sql;
  }

  // Every row of a query, each column as text (NULL as nullopt).
  Rows rows(const std::string& sql) {
    Rows out;
    sqlite3_stmt* stmt = nullptr;
    // Only the first statement of the text is compiled here; use exec() for several at once.
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db_) << "\nin: " << sql;
      return out;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::vector<std::optional<std::string>> row;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        // The pointer is valid only until the next step or finalize, so the value is copied into
        // the row at once. SQLite converts numbers to text here, which is why the expected rows
        // hold "1" and not 1.
        const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        row.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      }
      out.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    return out;
  }

  // Gives nullopt both for a NULL value and for a query without rows, so a comparison with nullopt
  // alone doesn't show that the row still exists.
  std::optional<std::string> text(const std::string& sql) {
    auto all = rows(sql);
    if (all.empty() || all[0].empty()) return std::nullopt;
    return all[0][0];
  }

  // NULL and a missing row both read as 0. A comparison in SQL reads as 1 or 0, so a condition can
  // be checked by expecting 1; text that doesn't start with a number makes std::stoll throw.
  std::int64_t number(const std::string& sql) { return std::stoll(text(sql).value_or("0")); }

  // Applies the scripts with versions in (after, upto], each whole in its own transaction,
  // as the migrator does. Answers "" or the failing version with the error.
  std::string migrate(std::int64_t after, std::int64_t upto = kLatest) {
    // The lower bound is left out and the upper one included: migrate(0, 23) runs scripts 1 to 23
    // and a following migrate(23) runs 24 to 74. Between two such calls a test can insert rows in
    // the older shape.
    for (const auto& m : company::migrations()) {
      if (m.version <= after || m.version > upto) continue;
      std::string error = exec("BEGIN");
      if (error.empty()) error = exec(std::string(m.sql));
      // COMMIT is checked like the other steps, since deferred foreign keys are only enforced
      // there. Each step runs only when the one before it succeeded.
      if (error.empty()) error = exec("COMMIT");
      if (!error.empty()) {
        // The result is ignored on purpose: after some errors SQLite has already rolled back by
        // itself, and then this statement fails. Scripts committed earlier stay applied.
        exec("ROLLBACK");
        return "script " + std::to_string(m.version) + " (" + std::string(m.description) + "): " + error;
      }
    }
    return "";
  }

 private:
  sqlite3* db_ = nullptr;
};

std::filesystem::path fresh_file() {
  return testing_support::make_temp_dir("schema") / "company.wendrosil";
}

class SchemaTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so each one starts with its own fully migrated file.
  // A fatal failure here keeps the test body from running against a half-built schema.
  void SetUp() override { ASSERT_EQ(db.migrate(0), ""); }
  Db db{fresh_file()};

  // A fresh file already holds four rows written while the scripts ran, so a test of one change
  // compares this with a count taken just before it.
  std::int64_t audit_rows() { return db.number("SELECT COUNT(*) FROM audit_log"); }
  // Parses one JSON column of the newest audit row. A NULL column or an empty log gives JSON null.
  // The column name goes into the SQL as it is, so pass only literal names.
  json last_audit(const char* column) {
    auto value = db.text(std::string("SELECT ") + column + " FROM audit_log ORDER BY id DESC LIMIT 1");
    return value ? json::parse(*value) : json();
  }
};

TEST(SchemaMigrations, AreNumberedOneToSeventyFourWithDescriptions) {
  const auto& list = company::migrations();
  // Fatal, because the checks below index into the list and would read past the end of a shorter
  // one.
  ASSERT_EQ(list.size(), 74u);
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].version, static_cast<std::int64_t>(i + 1));
    EXPECT_FALSE(list[i].description.empty());
    // The description is a field of its own, so its marker line must no longer be part of the SQL.
    EXPECT_EQ(list[i].sql.find("-- description:"), std::string_view::npos) << list[i].version;
  }
  EXPECT_EQ(list.front().description, "core double-entry schema");
  // Index 58 is script 59, as the versions start at 1.
  EXPECT_EQ(list[58].description, "people's keys given the company's key, change sets received");
  EXPECT_EQ(list.back().description, "notes sent with unsent changes");
}

TEST_F(SchemaTest, FreshFileHasTheFinalShape) {
  auto count = [&](const std::string& where) {
    return db.number("SELECT COUNT(*) FROM sqlite_master WHERE " + where);
  };
  EXPECT_EQ(count("type = 'table' AND name <> 'sqlite_sequence'"), 63);
  // SQLite makes this table itself once a table is declared with AUTOINCREMENT, so it is counted
  // apart from the 63 the scripts create.
  EXPECT_EQ(count("type = 'table' AND name = 'sqlite_sequence'"), 1);
  EXPECT_EQ(count("type = 'view'"), 1);
  EXPECT_EQ(count("type = 'index'"), 76);
  // Indexes that SQLite adds for UNIQUE and PRIMARY KEY constraints have no SQL text. The 55 with
  // text and the 21 automatic ones make up the 76 above, so a new constraint can change two of
  // these numbers.
  EXPECT_EQ(count("type = 'index' AND sql IS NOT NULL"), 55);
  EXPECT_EQ(count("type = 'index' AND name LIKE 'sqlite\\_autoindex\\_%' ESCAPE '\\'"), 21);
  EXPECT_EQ(count("type = 'trigger'"), 97);
  // An underscore matches any character in LIKE, so it is escaped to match only itself. Triggers
  // on audit_log itself are left out, because they guard the log and don't write to it.
  EXPECT_EQ(count("type = 'trigger' AND name LIKE 'audit\\_%' ESCAPE '\\' AND tbl_name <> 'audit_log'"), 89);
  EXPECT_EQ(count("type = 'trigger' AND name LIKE 'sync\\_%' ESCAPE '\\'"), 0);
  // Every audit trigger carries the replay guard and the sync time.
  EXPECT_EQ(count("type = 'trigger' AND name LIKE 'audit\\_%' ESCAPE '\\' AND tbl_name <> 'audit_log'"
                  " AND sql LIKE '%SELECT replaying FROM sync_state%' AND sql LIKE '%SELECT audit_at FROM sync_state%'"),
            89);
  EXPECT_EQ(count("name = 'free_lines_done'"), 0);
  EXPECT_EQ(db.text("PRAGMA integrity_check"), "ok");
  EXPECT_TRUE(db.rows("PRAGMA foreign_key_check").empty());
}

TEST_F(SchemaTest, FreshFileHoldsTheSeedRows) {
  EXPECT_EQ(db.rows("SELECT id, name, user_name, address, email, phone, key_id, key_check FROM company"),
            (Rows{{"1", "My Company", "", std::nullopt, std::nullopt, std::nullopt,
                                     std::nullopt, std::nullopt}}));

  // Joins all accounts into one string so that a single comparison covers them. The ifnull calls
  // matter: joining with NULL gives NULL, and group_concat would silently leave that account out.
  // Ids 1, 2 and 6 are missing because a later script deletes these starter accounts when they are
  // unused.
  const std::string accounts =
      "SELECT group_concat(id || '|' || code || '|' || name || '|' || type || '|' || ifnull(subtype, '') || '|' ||"
      " ifnull(detail, '') || '|' || cost_of_sales, ';') FROM (SELECT * FROM accounts ORDER BY id)";
  EXPECT_EQ(db.text(accounts),
            "3|1100|Accounts Receivable|asset|receivable||0;4|1500|Equipment|asset||fixed_asset|0;"
            "5|2000|Accounts Payable|liability|payable||0;7|2200|Sales Tax Payable|liability|||0;"
            "8|3000|Owner's Equity|equity|||0;9|3100|Owner's Draw|equity|||0;10|3900|Retained Earnings|equity|||0;"
            "11|4000|Sales|income|||0;12|4900|Other Income|income|||0;13|5000|Cost of Goods Sold|expense|||1;"
            "14|6000|Advertising|expense|||0;15|6100|Bank Fees|expense|||0;16|6200|Insurance|expense|||0;"
            "17|6300|Office Supplies|expense|||0;18|6400|Rent|expense|||0;19|6500|Utilities|expense|||0;"
            "20|6600|Professional Fees|expense|||0;21|6900|Miscellaneous Expense|expense|||0");
  // All 18 accounts listed above must match, so this covers the remaining columns without adding
  // them to the string.
  EXPECT_EQ(db.number("SELECT COUNT(*) FROM accounts WHERE is_active = 1 AND parent_id IS NULL"
                      " AND description IS NULL AND opened_on IS NULL"),
            18);

  EXPECT_EQ(db.text("SELECT id || ',' || number FROM sync_device"), "1,0");
  // json_array writes NULL as null and leaves numbers unquoted, so one string pins all eight
  // columns of the single row.
  EXPECT_EQ(db.text("SELECT json_array(id, capture, applying, replaying, last_seq, snapshot_seq, account, audit_at)"
                    " FROM sync_state"),
            "[1,0,0,0,null,null,null,null]");

  // Scripts 24 and 52 ran after the audit triggers existed.
  EXPECT_EQ(db.text("SELECT group_concat(table_name || ':' || row_id || ':' || action || ':' ||"
                    " ifnull(txn_id, 'null') || ':' || user_name, ';') FROM (SELECT * FROM audit_log ORDER BY id)"),
            "accounts:1:delete:null:;accounts:2:delete:null:;accounts:6:delete:null:;accounts:4:update:null:");
  // The account itself is gone, but the log row of its deletion still holds its old values.
  EXPECT_EQ(db.text("SELECT json_extract(old_values, '$.name') FROM audit_log WHERE row_id = 2"), "Savings");
  EXPECT_EQ(db.text("SELECT json_array(json_extract(old_values, '$.detail'), json_extract(new_values, '$.detail'))"
                    " FROM audit_log WHERE action = 'update'"),
            "[null,\"fixed_asset\"]");

  // Tables outside this set must be empty. The loop also reaches sqlite_sequence, which gets a row
  // at the first insert into an AUTOINCREMENT table, so no seed row may go into such a table.
  const std::set<std::string> seeded = {"accounts", "company", "sync_device", "sync_state", "audit_log"};
  for (const auto& row : db.rows("SELECT name FROM sqlite_master WHERE type = 'table'")) {
    if (seeded.count(*row[0])) continue;
    EXPECT_EQ(db.number("SELECT COUNT(*) FROM \"" + *row[0] + "\""), 0) << *row[0];
  }
  EXPECT_TRUE(db.rows("SELECT * FROM unbalanced_transactions").empty());
}

// "shared" is an object of table names with their settings and "local" a plain array of names. The
// test checks the settings against the real columns, then that the two lists together cover the
// file's tables without overlap.
TEST_F(SchemaTest, RegistryNamesEveryTableOnceAndItsSharedTablesExist) {
  const json registry = json::parse(company::sync_tables_json());
  const auto& shared = registry.at("shared");
  const auto& local = registry.at("local");
  EXPECT_EQ(shared.size(), 49u);
  EXPECT_EQ(local.size(), 23u);

  int ids = 0, replaced = 0, docs = 0, skips = 0;
  for (const auto& [table, entry] : shared.items()) {
    // A missing flag counts as false, and a bool adds 0 or 1, so these sums are the numbers of
    // tables that set the flag.
    ids += entry.value("ids", false);
    replaced += entry.value("replaced", false);
    if (entry.contains("doc")) {
      ++docs;
      const std::string doc = entry["doc"];
      const auto dot = doc.find('.');
      // Without a dot, npos + 1 wraps to 0 and substr would return the whole text as a column
      // name, so the test stops here instead.
      ASSERT_NE(dot, std::string::npos) << table;
      EXPECT_EQ(db.number("SELECT COUNT(*) FROM pragma_table_info('" + table + "') WHERE name = '" +
                          doc.substr(dot + 1) + "'"),
                1)
          << table << " has no column " << doc;
    }
    skips += entry.contains("skip");
    EXPECT_GE(db.number("SELECT COUNT(*) FROM pragma_table_info('" + table + "') WHERE pk > 0"), 1)
        << table << " is missing or has no primary key";
  }
  EXPECT_EQ(ids, 36);
  EXPECT_EQ(replaced, 7);
  EXPECT_EQ(docs, 23);
  EXPECT_EQ(skips, 1);
  EXPECT_EQ(shared.at("company").at("skip"), json::array({"user_name"}));

  // Every table of the file is named in exactly one list; the migrator's own history table
  // and the derived tables made at open (cash basis, split and stock months) are the only
  // names the scripts don't make.
  std::set<std::string> named;
  // insert() reports whether the name was new, so a table named in both lists, or twice in the
  // local one, fails here.
  for (const auto& [table, entry] : shared.items()) EXPECT_TRUE(named.insert(table).second) << table;
  for (const auto& table : local) EXPECT_TRUE(named.insert(table.get<std::string>()).second) << table;
  for (const auto& row : db.rows("SELECT name FROM sqlite_master WHERE type = 'table'")) {
    // Each table found is struck off, so what remains is named but not created by the scripts. The
    // lists hold 49 + 23 = 72 names, the file has 63 tables and sqlite_sequence, and 72 - 64
    // leaves the 8 names below.
    EXPECT_EQ(named.erase(*row[0]), 1u) << *row[0] << " is in no list";
  }
  EXPECT_EQ(named, (std::set<std::string>{"_migration_history", "cash_basis_lines", "cash_basis_stale",
                                          "cash_basis_version", "split_months", "split_months_version",
                                          "stock_months", "stock_months_version"}));
}

TEST_F(SchemaTest, AuditRowsMaskTaxIdsSsnsAndBankNumbers) {
  db.must("INSERT INTO payees (id, name, tax_id, bank_account) VALUES (5, 'Acme', '12-3456789', NULL)");
  // The log keeps two dots and the last four characters: "12-3456789" becomes "••6789". NULL stays
  // null and isn't masked, so the log still shows that nothing was entered.
  EXPECT_EQ(last_audit("new_values").at("tax_id"), "••6789");
  EXPECT_TRUE(last_audit("new_values").at("bank_account").is_null());
  EXPECT_EQ(db.text("SELECT row_id || ':' || action FROM audit_log ORDER BY id DESC LIMIT 1"), "5:insert");

  // A value with the enc1 prefix goes through the same masking, and what shows is the four digits
  // after its last colon.
  db.must("UPDATE payees SET bank_account = 'enc1:c2VjcmV0:4321' WHERE id = 5");
  EXPECT_TRUE(last_audit("old_values").at("bank_account").is_null());
  EXPECT_EQ(last_audit("new_values").at("bank_account"), "••4321");
  // Masked fields stand last in their objects.
  const std::string raw = db.text("SELECT new_values FROM audit_log ORDER BY id DESC LIMIT 1").value_or("");
  EXPECT_TRUE(raw.starts_with("{\"id\":5,\"name\":\"Acme\","));
  EXPECT_TRUE(raw.ends_with(",\"custom_fields\":null,\"tax_id\":\"••6789\",\"bank_account\":\"••4321\"}")) << raw;

  // A new number with the same last digits is still a change worth recording.
  const auto before = audit_rows();
  // Both numbers mask to "••6789", so the old and new values in the log look alike. The extra row
  // shows that the trigger compares the stored columns and not their masked forms.
  db.must("UPDATE payees SET tax_id = '98-7656789' WHERE id = 5");
  EXPECT_EQ(audit_rows(), before + 1);

  db.must("INSERT INTO employees (payee_id, first_name, ssn, deposit_account, deposit2_account)"
          " VALUES (5, 'Ann', '123-45-6789', '000111222333', '99')");
  const json employee = last_audit("new_values");
  EXPECT_EQ(employee.at("ssn"), "••6789");
  EXPECT_EQ(employee.at("deposit_account"), "••2333");
  // A value shorter than four characters is shown whole after the dots.
  EXPECT_EQ(employee.at("deposit2_account"), "••99");
  // The pay rate is left out of the record altogether instead of being masked.
  EXPECT_FALSE(employee.contains("pay_rate"));

  db.must("INSERT INTO ach_settings (account_id, bank_name, bank_routing, company_id, immediate_origin,"
          " company_name, offset_account) VALUES (3, 'Bank', '021000021', '1123', '1123', 'Acme', '55556666')");
  EXPECT_EQ(last_audit("new_values").at("offset_account"), "••6666");

  db.must("INSERT INTO key_holders (kind, label, salt, wrapped_key) VALUES ('password', NULL, 'c2FsdA==', 'a2V5')");
  // Compares the whole object, so it also shows that neither the salt nor the wrapped key reaches
  // the log.
  EXPECT_EQ(last_audit("new_values"), json::parse(R"({"id":1,"kind":"password","label":null})"));
}

TEST_F(SchemaTest, AuditLogCannotBeChangedOrDeleted) {
  EXPECT_EQ(db.exec("UPDATE audit_log SET user_name = 'x'"), "The audit log cannot be changed.");
  EXPECT_EQ(db.exec("DELETE FROM audit_log"), "The audit log cannot be deleted.");
  // Still the four rows the scripts left, so neither refused statement removed anything.
  EXPECT_EQ(audit_rows(), 4);
  // ABORT undoes only the failing statement: earlier work of the transaction stays.
  db.must("BEGIN");
  db.must("INSERT INTO settings (key, value) VALUES ('theme', 'dark')");
  EXPECT_NE(db.exec("DELETE FROM audit_log WHERE id = 1"), "");
  db.must("COMMIT");
  EXPECT_EQ(db.text("SELECT value FROM settings WHERE key = 'theme'"), "dark");
  // The fifth row is the settings insert, which is audited like other changes and survived the
  // refused delete in the same transaction.
  EXPECT_EQ(audit_rows(), 5);
  // Settings are keyed by text, so row_id is null and the key has to be read from the recorded
  // values.
  EXPECT_EQ(db.text("SELECT ifnull(row_id, 'null') || ':' || json_extract(new_values, '$.key') FROM audit_log"
                    " ORDER BY id DESC LIMIT 1"),
            "null:theme");
}

TEST_F(SchemaTest, AuditUpdatesRecordOnlyChangesOfTheirFields) {
  db.must("INSERT INTO transactions (id, date, kind, memo) VALUES (10, '2025-01-05', 'expense', 'Paper')");
  db.must("INSERT INTO splits (id, transaction_id, account_id, amount) VALUES (1, 10, 17, 500), (2, 10, 3, -500)");
  auto rows = audit_rows();

  // Writing the value a column already has is no change, and ship_to isn't among the fields
  // watched on transactions, so neither update adds a row.
  db.must("UPDATE transactions SET memo = 'Paper' WHERE id = 10");
  db.must("UPDATE transactions SET ship_to = 'Dock 4' WHERE id = 10");
  EXPECT_EQ(audit_rows(), rows);

  // Two columns changed by one statement give one audit row, not two.
  db.must("UPDATE transactions SET voided_at = '2025-01-06T10:00:00.000Z', void_reason = 'Lost' WHERE id = 10");
  EXPECT_EQ(audit_rows(), rows + 1);
  EXPECT_TRUE(last_audit("old_values").at("voided_at").is_null());
  EXPECT_EQ(last_audit("new_values").at("void_reason"), "Lost");

  // Changing the user name isn't audited, so the count stays where it was. Later audit rows take
  // their user_name from here, which the check for "Ann" below relies on.
  db.must("UPDATE company SET user_name = 'Ann' WHERE id = 1");
  EXPECT_EQ(audit_rows(), rows + 1);
  db.must("UPDATE company SET name = 'Acme Books' WHERE id = 1");
  EXPECT_EQ(audit_rows(), rows + 2);
  // An exact match: the record holds just these four fields, without the id or the user name.
  EXPECT_EQ(last_audit("new_values"), json::parse(R"({"name":"Acme Books","address":null,"email":null,"phone":null})"));
  EXPECT_FALSE(last_audit("old_values").contains("user_name"));
  EXPECT_EQ(db.text("SELECT user_name FROM audit_log ORDER BY id DESC LIMIT 1"), "Ann");

  // Purchase orders compare ship_to without recording it.
  db.must("INSERT INTO payees (id, name, is_vendor) VALUES (7, 'Supplier', 1)");
  db.must("INSERT INTO purchase_orders (id, number, vendor_id, date) VALUES (1, 'PO-1', 7, '2025-02-01')");
  // Taken again because the two inserts above were audited as well.
  rows = audit_rows();
  db.must("UPDATE purchase_orders SET ship_to = 'Back door' WHERE id = 1");
  EXPECT_EQ(audit_rows(), rows + 1);
  EXPECT_EQ(last_audit("old_values"), last_audit("new_values"));

  // The two splits go with their transaction, and each is logged under transaction 10. Audit ids
  // have run from 1 without gaps, so the count equals the highest id, and id > rows + 1 picks out
  // only what this delete wrote. Sorting by table name keeps the result independent of the order
  // in which the cascade runs.
  db.must("DELETE FROM transactions WHERE id = 10");
  EXPECT_EQ(db.text("SELECT group_concat(table_name || ':' || txn_id, ',') FROM"
                    " (SELECT * FROM audit_log WHERE action = 'delete' AND id > " + std::to_string(rows + 1) +
                    " ORDER BY table_name, id)"),
            "splits:10,splits:10,transactions:10");
}

TEST_F(SchemaTest, AuditFollowsTheSyncState) {
  db.must("INSERT INTO transactions (id, date) VALUES (1, '2025-01-01'), (2, '2025-01-02')");
  // While replaying is set, the audit triggers write nothing. The count is taken after the switch,
  // so only the split insert is measured.
  db.must("UPDATE sync_state SET replaying = 1");
  const auto rows = audit_rows();
  db.must("INSERT INTO splits (transaction_id, account_id, amount) VALUES (1, 17, 100)");
  EXPECT_EQ(audit_rows(), rows);

  // With replaying off again the triggers write, and a set audit_at takes the place of the current
  // time.
  db.must("UPDATE sync_state SET replaying = 0, audit_at = '2024-12-31T23:59:58.123Z'");
  // The payment is transaction 2 and the invoice transaction 1. The last number of the expected
  // text is 2, so the application is logged under the payment.
  db.must("INSERT INTO payment_applications (payment_id, invoice_id, amount) VALUES (2, 1, 100)");
  EXPECT_EQ(db.text("SELECT at || ' ' || row_id || ' ' || txn_id FROM audit_log ORDER BY id DESC LIMIT 1"),
            "2024-12-31T23:59:58.123Z 1 2");
}

TEST_F(SchemaTest, UnbalancedTransactionsListsEveryImbalance) {
  db.must("INSERT INTO transactions (id, date) VALUES (1, '2025-03-01'), (2, '2025-03-02')");
  // Transaction 1 adds up to 1000 - 1000 = 0 and isn't listed; transaction 2 gives 700 - 500 =
  // 200. Both inserts succeed, so the tables accept an imbalance and the view is what reveals it.
  db.must("INSERT INTO splits (transaction_id, account_id, amount) VALUES (1, 17, 1000), (1, 3, -1000),"
          " (2, 17, 700), (2, 3, -500)");
  EXPECT_EQ(db.rows("SELECT transaction_id, imbalance FROM unbalanced_transactions"),
            (Rows{{"2", "200"}}));
}

TEST_F(SchemaTest, ConstraintsRefuseWhatTheBooksCannotHold) {
  db.must("INSERT INTO payees (name) VALUES ('Acme Supply')");
  db.must("INSERT INTO products (name) VALUES ('Mat')");
  db.must("INSERT INTO tax_rates (name, rate_ppm, account_id) VALUES ('State', 72500, 7)");
  // These rows already prove a rule: two bills may share the reference B-7, and a bill may reuse
  // an invoice's 1001. Only a second invoice with 1001 is refused below.
  db.must("INSERT INTO transactions (id, date, kind, reference) VALUES (1, '2025-01-01', 'invoice', '1001'),"
          " (2, '2025-01-01', 'bill', 'B-7'), (3, '2025-01-01', 'bill', 'B-7'), (4, '2025-01-01', 'bill', '1001')");

  struct Case {
    const char* sql;
    bool accepted;
  };
  // The cases run in order on one file and accepted rows stay. The second "Plan" budget is refused
  // because the first was kept, even though both have NULL for project and option, which a plain
  // UNIQUE constraint would treat as different. The name cases differ from the stored rows only in
  // letter case. Account 7 can't be deleted because the tax rate above uses it.
  const Case cases[] = {
      {"INSERT INTO payees (name) VALUES ('ACME supply')", false},
      {"INSERT INTO products (name) VALUES ('mat')", false},
      {"INSERT INTO tax_rates (name, rate_ppm, account_id) VALUES ('STATE', 1, 7)", false},
      {"INSERT INTO transactions (date, kind, reference) VALUES ('2025-01-02', 'invoice', '1001')", false},
      {"INSERT INTO transactions (date, kind, reference) VALUES ('2025-01-02', 'invoice', '1002')", true},
      {"INSERT INTO transactions (date) VALUES ('1/2/2025')", false},
      {"INSERT INTO splits (transaction_id, account_id, amount, unit_price) VALUES (1, 11, 0, 0)", true},
      {"INSERT INTO splits (transaction_id, account_id, amount, unit_price) VALUES (1, 11, 0, NULL)", false},
      {"INSERT INTO splits (transaction_id, account_id, amount, unit_price) VALUES (1, 11, 0, 5)", false},
      {"INSERT INTO splits (transaction_id, account_id, amount) VALUES (1, 999, 5)", false},
      {"INSERT INTO accounts (name, type) VALUES ('Petty cash', 'cash')", false},
      {"INSERT INTO tracking_categories (position, name) VALUES (3, 'Region')", false},
      {"INSERT INTO budgets (name, start_month, project_id, option_id) VALUES ('Plan', '2025-01', NULL, NULL)", true},
      {"INSERT INTO budgets (name, start_month) VALUES ('Plan', '2025-01')", false},
      {"INSERT INTO purchase_orders (number, vendor_id, date) VALUES ('  ', 1, '2025-01-01')", false},
      {"INSERT INTO time_entries (date, person_id, minutes, billable) VALUES ('2025-01-01', 1, 30, 1)", false},
      {"INSERT INTO time_entries (date, person_id, minutes) VALUES ('2025-01-01', 1, 0)", false},
      {"DELETE FROM accounts WHERE id = 7", false},
  };
  // Checks only whether a statement is refused, not by which rule, so a new case should break a
  // single rule and be valid otherwise.
  for (const auto& c : cases) EXPECT_EQ(db.exec(c.sql).empty(), c.accepted) << c.sql;
}

TEST_F(SchemaTest, DeletionsCascadeClearOrRefuseAsDeclared) {
  db.must("INSERT INTO payees (id, name) VALUES (1, 'Customer')");
  db.must("INSERT INTO transactions (id, date, kind, reference, payee_id) VALUES"
          " (1, '2025-01-01', 'invoice', '1001', 1), (2, '2025-01-05', 'payment', NULL, 1),"
          " (3, '2025-01-02', 'expense', NULL, NULL)");
  // Split 1 belongs to the expense but also names invoice 1 as the one that billed it, so it has
  // two links to transactions that react differently to a deletion.
  db.must("INSERT INTO splits (id, transaction_id, account_id, amount, billable_customer_id, billed_invoice_id)"
          " VALUES (1, 3, 17, 100, 1, 1), (2, 3, 3, -100, NULL, NULL)");
  db.must("INSERT INTO payment_applications (payment_id, invoice_id, amount) VALUES (2, 1, 100)");
  db.must("INSERT INTO estimates (id, number, payee_id, date, splits, invoice_id) VALUES (1, 'E1', 1, '2025-01-01', '[]', 1)");

  // The payment application still names the invoice, and the transactions still name the payee, so
  // both deletions are refused.
  EXPECT_NE(db.exec("DELETE FROM transactions WHERE id = 1"), "");
  EXPECT_NE(db.exec("DELETE FROM payees WHERE id = 1"), "");
  // Removing the payment takes its application along, which frees the invoice to be deleted next.
  // The order of these steps is what the test is about.
  db.must("DELETE FROM transactions WHERE id = 2");
  EXPECT_EQ(db.number("SELECT COUNT(*) FROM payment_applications"), 0);
  db.must("DELETE FROM transactions WHERE id = 1");
  // Deleting the invoice only clears the link; the split stays with its own expense until that is
  // deleted below.
  EXPECT_EQ(db.text("SELECT billed_invoice_id FROM splits WHERE id = 1"), std::nullopt);
  EXPECT_EQ(db.text("SELECT invoice_id FROM estimates WHERE id = 1"), std::nullopt);
  db.must("DELETE FROM transactions WHERE id = 3");
  EXPECT_EQ(db.number("SELECT COUNT(*) FROM splits"), 0);

  // A payee's own details go with it.
  db.must("INSERT INTO payees (id, name, is_employee) VALUES (2, 'Worker', 1)");
  db.must("INSERT INTO payee_notes (id, payee_id, body) VALUES (1, 2, 'Hi')");
  db.must("INSERT INTO payee_notes (id, payee_id, parent_id, body) VALUES (2, 2, 1, 'Reply')");
  db.must("INSERT INTO employees (payee_id) VALUES (2)");
  db.must("INSERT INTO employee_pay_items (payee_id, kind, name) VALUES (2, 'hourly', 'Regular')");
  // Only the first note is deleted by name. Its reply goes with it, so the count drops to 0 and
  // not to 1.
  db.must("DELETE FROM payee_notes WHERE id = 1");
  EXPECT_EQ(db.number("SELECT COUNT(*) FROM payee_notes"), 0);
  db.must("DELETE FROM payees WHERE id = 2");
  // Counts can't be negative, so a sum of 0 means that both tables are empty.
  EXPECT_EQ(db.number("SELECT COUNT(*) FROM employees") + db.number("SELECT COUNT(*) FROM employee_pay_items"), 0);
}

TEST_F(SchemaTest, BankLinesRecordWhenTheyWereHandled) {
  db.must("INSERT INTO bank_lines (id, account_id, external_id, date, amount, description)"
          " VALUES (1, 3, 'fit-1', '2025-01-01', -500, 'Coffee')");
  // The same line imported again is refused, so reading a statement twice doesn't double it.
  EXPECT_NE(db.exec("INSERT INTO bank_lines (account_id, external_id, date, amount, description)"
                    " VALUES (3, 'fit-1', '2025-01-01', -500, 'Coffee')"),
            "");
  db.must("UPDATE bank_lines SET status = 'excluded' WHERE id = 1");
  const auto handled = db.text("SELECT handled_at FROM bank_lines WHERE id = 1");
  ASSERT_TRUE(handled.has_value());
  // Compares seconds in UTC on both sides and allows five of them to pass between the update and
  // this query.
  EXPECT_EQ(db.number("SELECT abs(strftime('%s', 'now') - strftime('%s', '" + *handled + "')) <= 5"), 1);
  // Puts a time in place that can't be mistaken for the current one. If writing the same status
  // again stamped the line anew, the 2020 date would be lost.
  db.must("UPDATE bank_lines SET handled_at = '2020-01-01 00:00:00' WHERE id = 1");
  db.must("UPDATE bank_lines SET status = 'excluded' WHERE id = 1");
  EXPECT_EQ(db.text("SELECT handled_at FROM bank_lines WHERE id = 1"), "2020-01-01 00:00:00");
  // A line set back to "new" counts as not handled, so its time is cleared.
  db.must("UPDATE bank_lines SET status = 'new' WHERE id = 1");
  EXPECT_EQ(db.text("SELECT handled_at FROM bank_lines WHERE id = 1"), std::nullopt);
}

TEST_F(SchemaTest, PayRunGoesWithItsLastPaycheck) {
  db.must("INSERT INTO transactions (id, date, kind) VALUES (1, '2025-01-15', 'paycheck'),"
          " (2, '2025-01-15', 'paycheck'), (3, '2025-01-31', 'paycheck')");
  db.must("INSERT INTO pay_runs (id, pay_date) VALUES (1, '2025-01-15'), (2, '2025-01-31')");
  // Run 1 has two paychecks and run 2 has one, so the first deletion below leaves run 1 with a
  // paycheck and the second leaves it with none.
  db.must("INSERT INTO paychecks (transaction_id, pay_run_id) VALUES (1, 1), (2, 1), (3, 2)");
  db.must("DELETE FROM paychecks WHERE transaction_id = 1");
  EXPECT_EQ(db.number("SELECT COUNT(*) FROM pay_runs WHERE id = 1"), 1);
  // This time the paycheck goes through the cascade from its transaction, and the run must still
  // notice that its last one is gone.
  db.must("DELETE FROM transactions WHERE id = 2");
  EXPECT_EQ(db.number("SELECT COUNT(*) FROM pay_runs WHERE id = 1"), 0);
  // In the other direction, deleting a run removes its paychecks but leaves their transactions in
  // the books.
  db.must("DELETE FROM pay_runs WHERE id = 2");
  EXPECT_EQ(db.number("SELECT COUNT(*) FROM paychecks"), 0);
  EXPECT_EQ(db.number("SELECT COUNT(*) FROM transactions WHERE id = 3"), 1);
}

TEST_F(SchemaTest, ProductCostsKeepTheirHistoryByLocalDay) {
  // Days are counted in local time here, so the expected day has to be asked for with 'localtime'
  // too; near midnight the UTC day can be another one.
  const std::string today = *db.text("SELECT date('now', 'localtime')");
  db.must("INSERT INTO products (id, name, cost) VALUES (1, 'Mat', 500)");
  EXPECT_EQ(db.text("SELECT cost_checked_on FROM products WHERE id = 1"), today);
  db.must("UPDATE products SET cost = 600 WHERE id = 1");
  // One row per product and day: the 600 replaces the 500 recorded by the insert earlier the same
  // day.
  EXPECT_EQ(db.rows("SELECT effective_from, cost FROM product_costs WHERE product_id = 1"),
            (Rows{{today, "600"}}));

  // A cost written with its own date first adds no further row, but still counts as checked.
  db.must("UPDATE products SET cost_checked_on = '2000-01-01' WHERE id = 1");
  db.must("INSERT OR REPLACE INTO product_costs (product_id, effective_from, cost) VALUES (1, '" + today + "', 700)");
  const auto audit_before = audit_rows();
  db.must("UPDATE products SET cost = 700 WHERE id = 1");
  EXPECT_EQ(db.number("SELECT COUNT(*) FROM product_costs"), 1);
  EXPECT_EQ(db.text("SELECT cost_checked_on FROM products WHERE id = 1"), today);
  EXPECT_EQ(audit_rows(), audit_before + 1);  // the cost change; the checked day is not audited

  db.must("UPDATE products SET cost = NULL WHERE id = 1");
  // Clearing the cost is recorded too, as a row for today whose cost is NULL, and doesn't remove
  // the history.
  EXPECT_EQ(db.rows("SELECT cost FROM product_costs WHERE product_id = 1"), (Rows{{std::nullopt}}));

  db.must("INSERT INTO products (id, name, kind) VALUES (2, 'Sheet', 'material')");
  db.must("INSERT INTO product_components (product_id, material_id, quantity) VALUES (1, 2, 2.1)");
  // A product can't be listed as its own material, and a material that another product uses can't
  // be deleted. Deleting the product that uses it takes the component and cost rows along.
  EXPECT_NE(db.exec("INSERT INTO product_components (product_id, material_id, quantity) VALUES (1, 1, 1)"), "");
  EXPECT_NE(db.exec("DELETE FROM products WHERE id = 2"), "");
  db.must("DELETE FROM products WHERE id = 1");
  EXPECT_EQ(db.number("SELECT COUNT(*) FROM product_components") + db.number("SELECT COUNT(*) FROM product_costs"), 0);
}

// Files already in use reach the later scripts with rows of their own.
class SchemaUpgradeTest : public ::testing::Test {
 protected:
  // Left without a schema: each test runs the scripts up to a version it chooses, inserts rows as
  // they looked then, and runs the rest.
  Db db{fresh_file()};
};

TEST_F(SchemaUpgradeTest, StarterBankAccountsGoOnlyWhereUnused) {
  ASSERT_EQ(db.migrate(0, 23), "");
  db.must("INSERT INTO transactions (id, date) VALUES (1, '2024-05-01')");
  db.must("INSERT INTO splits (transaction_id, account_id, amount) VALUES (1, 1, 100), (1, 8, -100)");
  // Account 6 is used only inside the JSON template of a recurring entry, where no foreign key can
  // see it. It must be kept just like account 1, which has a split; only account 2 is unused and
  // goes.
  db.must("INSERT INTO recurring (name, kind, template, frequency, start_date, next_date)"
          " VALUES ('Card fee', 'expense', '{\"lines\":[{\"accountId\":6}]}', 'monthly', '2024-05-01', '2024-06-01')");
  ASSERT_EQ(db.migrate(23), "");
  EXPECT_EQ(db.text("SELECT group_concat(id) FROM (SELECT id FROM accounts WHERE id IN (1, 2, 6) ORDER BY id)"), "1,6");
  EXPECT_EQ(db.text("SELECT detail FROM accounts WHERE id = 1"), "checking");
  // Script 33: only unused bank and card accounts get an opening day.
  EXPECT_EQ(db.text("SELECT opened_on FROM accounts WHERE id = 1"), std::nullopt);
  // A NULL opened_on would make the comparison NULL, which number() reads as 0, so this also fails
  // when no day was set.
  EXPECT_EQ(db.number("SELECT opened_on = date(created_at) FROM accounts WHERE id = 6"), 1);
}

TEST_F(SchemaUpgradeTest, EarlierRowsAreCarriedIntoNewShapes) {
  ASSERT_EQ(db.migrate(0, 22), "");
  // Older lines have no import of their own, so they are grouped by account and minute. Lines a
  // and b share 10:00 and become one import of 2 that starts at 10:00:05, c falls into 10:01, and
  // d belongs to another account.
  db.must("INSERT INTO bank_lines (account_id, external_id, date, amount, description, imported_at) VALUES"
          " (1, 'a', '2024-01-01', 1, 'x', '2024-02-01 10:00:05'), (1, 'b', '2024-01-02', 2, 'y', '2024-02-01 10:00:40'),"
          " (1, 'c', '2024-01-03', 3, 'z', '2024-02-01 10:01:00'), (2, 'd', '2024-01-04', 4, 'w', '2024-02-01 10:00:10')");
  // Stops at 40 so that the payment and the estimate below can still be inserted in their older
  // shape.
  ASSERT_EQ(db.migrate(22, 40), "");
  EXPECT_EQ(db.rows("SELECT account_id, file_name, line_count, imported_at FROM bank_imports ORDER BY account_id, imported_at"),
            (Rows{{"1", "Earlier import", "2", "2024-02-01 10:00:05"},
                                    {"1", "Earlier import", "1", "2024-02-01 10:01:00"},
                                    {"2", "Earlier import", "1", "2024-02-01 10:00:10"}}));
  EXPECT_EQ(db.number("SELECT COUNT(DISTINCT import_id) FROM bank_lines WHERE external_id IN ('a', 'b')"), 1);

  db.must("INSERT INTO transactions (id, date, kind) VALUES (1, '2024-03-01', 'bill')");
  db.must("INSERT INTO scheduled_payments (id, bill_id, pay_from_account_id, pay_date, amount, method)"
          " VALUES (7, 1, 1, '2024-03-10', 500, 'check')");
  db.must("INSERT INTO estimates (id, number, date, splits, created_at) VALUES (1, 'E-1', '2024-03-01', '[]', '2024-03-01 09:30:00')");
  ASSERT_EQ(db.migrate(40), "");
  // An existing payment becomes a group of its own, numbered by its own id.
  EXPECT_EQ(db.text("SELECT group_id || ':' || method FROM scheduled_payments WHERE id = 7"), "7:check");
  // The new shape must also accept a method beyond the "check" of the old row; an empty text from
  // exec() means the update went through.
  EXPECT_EQ(db.exec("UPDATE scheduled_payments SET method = 'bill_pay' WHERE id = 7"), "");
  // The estimate gets a "created" event, with its stored time rewritten from "2024-03-01 09:30:00"
  // to the form with T, milliseconds and Z.
  EXPECT_EQ(db.text("SELECT kind || ' ' || at FROM estimate_events WHERE estimate_id = 1"),
            "created 2024-03-01T09:30:00.000Z");
}

TEST_F(SchemaUpgradeTest, PayeeNameSpacesCollapseUnlessTheyWouldClash) {
  ASSERT_EQ(db.migrate(0, 49), "");
  // Names are compared without regard to case, so "Doe,  Jane" keeps its two spaces because "doe,
  // jane" exists. The sixteen spaces check that a long run shrinks to one and isn't merely halved.
  // Of the twins, the first becomes "Twin A" and the second then has to stay as it is.
  db.must("INSERT INTO payees (id, name) VALUES (1, 'Smith,  John'), (2, 'Doe,  Jane'), (3, 'doe, jane'),"
          " (4, 'Wide" + std::string(16, ' ') + "Gap'), (5, 'Twin  A'), (6, 'Twin   A')");
  ASSERT_EQ(db.migrate(49), "");
  EXPECT_EQ(db.text("SELECT group_concat(name, '|') FROM (SELECT name FROM payees ORDER BY id)"),
            "Smith, John|Doe,  Jane|doe, jane|Wide Gap|Twin A|Twin   A");
}

TEST_F(SchemaUpgradeTest, DownloadedLinesPutTheMerchantFirst) {
  ASSERT_EQ(db.migrate(0, 57), "");
  db.must("INSERT INTO bank_lines (id, account_id, external_id, date, amount, description) VALUES"
          " (1, 3, 'plaid:1', '2025-01-01', -1, 'POS 4411 SQ *BLUE CAFE; Merchant name: Blue Cafe '),"
          " (2, 3, 'plaid:2', '2025-01-01', -1, '; Merchant name: Blue Cafe'),"
          " (3, 3, 'plaid:3', '2025-01-01', -1, 'BLUE CAFE; Merchant name: Blue Cafe'),"
          " (4, 3, 'ofx:4', '2025-01-01', -1, 'BANK; Merchant name: Blue Cafe'),"
          " (5, 3, 'plaid:5', '2025-01-01', -1, 'BANK; Merchant name:   ')");
  ASSERT_EQ(db.migrate(57), "");
  EXPECT_EQ(db.text("SELECT group_concat(description, '|') FROM (SELECT description FROM bank_lines ORDER BY id)"),
            "Blue Cafe · POS 4411 SQ *BLUE CAFE|Blue Cafe|Blue Cafe|BANK; Merchant name: Blue Cafe|"
            "BANK; Merchant name:   ");
}

TEST_F(SchemaUpgradeTest, FeedAccountsKeepTheirRowsAndAcceptLoginsKeptElsewhere) {
  ASSERT_EQ(db.migrate(0, 72), "");
  // The high id keeps clear of the starter accounts, which the scripts have already numbered.
  db.must("INSERT INTO accounts (id, name, type, subtype) VALUES (500, 'Feed Checking', 'asset', 'bank')");
  db.must("INSERT INTO bank_feeds (connection_id, institution) VALUES (5, 'First Bank')");
  db.must("INSERT INTO bank_feed_accounts (provider_account_id, connection_id, account_id, name, mask, start_date)"
          " VALUES ('p1', 5, 500, 'Checking', '4821', '2025-01-01')");
  // The login of a row synced from another computer is on that computer only.
  EXPECT_NE(db.exec("INSERT INTO bank_feed_accounts (provider_account_id, connection_id, name) VALUES ('p2', 9, 'Card')"), "");
  // The remaining scripts must carry the existing row over with its values. After them the insert
  // just refused is accepted below, with the same connection 9 that has no bank_feeds row.
  ASSERT_EQ(db.migrate(72), "");
  EXPECT_EQ(db.rows("SELECT provider_account_id, connection_id, account_id, name, mask, start_date FROM bank_feed_accounts"),
            (Rows{{"p1", "5", "500", "Checking", "4821", "2025-01-01"}}));
  db.must("INSERT INTO bank_feed_accounts (provider_account_id, connection_id, name) VALUES ('p2', 9, 'Card')");
  // Still one bank account per account in the books.
  EXPECT_NE(db.exec("INSERT INTO bank_feed_accounts (provider_account_id, connection_id, account_id, name)"
                    " VALUES ('p3', 9, 500, 'Savings')"),
            "");
  // Deleting the account in the books only clears the link; the feed's row itself is meant to
  // stay.
  db.must("DELETE FROM accounts WHERE id = 500");
  EXPECT_EQ(db.text("SELECT account_id FROM bank_feed_accounts WHERE provider_account_id = 'p1'"), std::nullopt);
}

TEST_F(SchemaUpgradeTest, CostHistoryIsBuiltFromTheAuditLog) {
  ASSERT_EQ(db.migrate(0, 47), "");
  // Covers three cases: a cost that changes, a product without a cost, and one deleted before the
  // history is built.
  db.must("INSERT INTO products (id, name, cost) VALUES (1, 'Mat', 500), (2, 'Rug', NULL), (3, 'Gone', 100)");
  db.must("UPDATE products SET cost = 550 WHERE id = 1");
  db.must("DELETE FROM products WHERE id = 3");
  ASSERT_EQ(db.migrate(47), "");
  const std::string today = *db.text("SELECT date('now', 'localtime')");
  // The 500 and the 550 fall on the same day, so only the later one is kept. The rug never had a
  // cost and the third product no longer exists, so neither gets a row.
  EXPECT_EQ(db.rows("SELECT product_id, effective_from, cost FROM product_costs ORDER BY product_id"),
            (Rows{{"1", today, "550"}}));
}

}  // namespace
