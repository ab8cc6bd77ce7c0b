// The capture triggers and id guards: which exist for each sharing state, their
// exact text, what they record in sync_outbox, and the installer's rewrite
// rules (only when something differs; all or nothing).
#include "sync/capture.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "testing/company_fixture.hpp"
#include "writes/write_path.hpp"

namespace syncing {
namespace {

using json = nlohmann::ordered_json;

// Each test gets its own company file. `share` puts it in a sharing state, and the other helpers
// read back the triggers or the outbox.
class SyncCapture : public ::testing::Test {
 protected:
  // Sets both inputs of the installer, then runs it as an open would. A capture of 0 or 1 turns
  // recording off or on, and computer 0 means no id guards.
  void share(int capture, int computer) {
    company.exec("UPDATE sync_state SET capture = " + std::to_string(capture) +
                 "; UPDATE sync_device SET number = " + std::to_string(computer));
    auto installed = install_capture_triggers(company.pool());
    ASSERT_TRUE(installed) << installed.error();
  }

  // `also` is pasted after the WHERE clause, so it has to begin with " AND".
  std::int64_t sync_triggers(const std::string& also = "") {
    return company.number(
        "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'sync\\_%' "
        "ESCAPE '\\'" + also);
  }

  std::string trigger_sql(const std::string& name) {
    return company.text("SELECT sql FROM sqlite_master WHERE name = '" + name + "'");
  }

  // SQLite raises this number when the schema changes, so an equal value before and after shows
  // that no trigger was dropped or created.
  std::int64_t schema_version() { return company.number("PRAGMA schema_version"); }

  // The outbox rows as objects, oldest first.
  json outbox() {
    auto lease = company.pool().acquire();
    // row_values and old_values come back as JSON text inside the row, so tests parse them a
    // second time. The order by id is the order in which the triggers fired.
    auto rows = lease->connection().prepare(
        "SELECT set_id, table_name, row_key, old_key, doc, action, row_values, old_values "
        "FROM sync_outbox ORDER BY id");
    json all = json::array();
    while (*rows->step()) all.push_back(rows->row_json());
    return all;
  }

  // Runs SQL inside one write of the write path; answers its failure text.
  std::string in_write(const std::string& sql) {
    // This goes through begin_write and commit_write because they open and close the change set
    // the triggers look up; a plain exec would record rows without a set. If the SQL fails, the
    // function leaves before the commit.
    auto write = writes::begin_write(company.pool());
    if (!write) return write.error();
    if (auto status = write->connection().exec(sql); !status) return status.error();
    auto committed = writes::commit_write(std::move(*write), wake);
    return committed ? "" : committed.error();
  }

  testing_support::TestCompany company;
  app_state::SyncWake wake;
};

TEST_F(SyncCapture, TriggerSetFollowsCaptureAndComputerNumber) {
  struct Case {
    int capture, computer;
    // Three capture triggers for each of 49 shared tables make 147, and 36 of those tables take
    // ids. Adding a table to the registry changes these numbers.
    std::int64_t capture_triggers, id_guards;
  };
  // The cases share one file, so each install starts from the triggers of the one before. The last
  // case repeats the first to show that everything is taken away again.
  for (const Case& c : {Case{0, 0, 0, 0}, Case{0, 3, 0, 36}, Case{1, 0, 147, 0},
                        Case{1, 3, 147, 36}, Case{0, 0, 0, 0}}) {
    share(c.capture, c.computer);
    SCOPED_TRACE("capture " + std::to_string(c.capture) + ", computer " +
                 std::to_string(c.computer));
    // The ending tells the two kinds apart: guards end in _id, capture triggers in _insert,
    // _update or _delete.
    EXPECT_EQ(sync_triggers(" AND name NOT LIKE '%\\_id' ESCAPE '\\'"), c.capture_triggers);
    EXPECT_EQ(sync_triggers(" AND name LIKE '%\\_id' ESCAPE '\\'"), c.id_guards);
  }
}

TEST_F(SyncCapture, TriggersHaveTheirExactText) {
  share(1, 3);
  // A single text key. It shows the update's extra condition, which compares the shared columns of
  // both rows, and the CASE that fills old_key.
  EXPECT_EQ(trigger_sql("sync_settings_update"),
            "CREATE TRIGGER sync_settings_update AFTER UPDATE ON \"settings\"\n"
            "WHEN (SELECT applying FROM sync_state WHERE id = 1) = 0 AND json_object('key', "
            "OLD.\"key\", 'value', OLD.\"value\") IS NOT json_object('key', NEW.\"key\", 'value', "
            "NEW.\"value\")\n"
            "BEGIN\n"
            "INSERT INTO sync_outbox (set_id, stamp, table_name, row_key, old_key, doc, action, "
            "row_values, old_values)\n"
            "VALUES ((SELECT id FROM sync_sets WHERE open = 1), strftime('%Y-%m-%dT%H:%M:%fZ', "
            "'now'), 'settings', json_array(NEW.\"key\"), CASE WHEN json_array(OLD.\"key\") IS NOT "
            "json_array(NEW.\"key\") THEN json_array(OLD.\"key\") END, 'settings:' || NEW.\"key\", "
            "'update', json_object('key', NEW.\"key\", 'value', NEW.\"value\"), "
            "json_object('key', OLD.\"key\", 'value', OLD.\"value\"));\n"
            "END");
  // A composite key with a document of its own: the match belongs to its bank line, and the
  // table's own name with the key array is only the fallback. A delete reads everything from OLD.
  EXPECT_EQ(trigger_sql("sync_bank_line_matches_delete"),
            "CREATE TRIGGER sync_bank_line_matches_delete AFTER DELETE ON \"bank_line_matches\"\n"
            "WHEN (SELECT applying FROM sync_state WHERE id = 1) = 0\n"
            "BEGIN\n"
            "INSERT INTO sync_outbox (set_id, stamp, table_name, row_key, old_key, doc, action, "
            "row_values, old_values)\n"
            "VALUES ((SELECT id FROM sync_sets WHERE open = 1), strftime('%Y-%m-%dT%H:%M:%fZ', "
            "'now'), 'bank_line_matches', json_array(OLD.\"bank_line_id\", "
            "OLD.\"transaction_id\"), NULL, COALESCE('bank_lines:' || OLD.\"bank_line_id\", "
            "'bank_line_matches:' || json_array(OLD.\"bank_line_id\", OLD.\"transaction_id\")), "
            "'delete', NULL, json_object('bank_line_id', OLD.\"bank_line_id\", 'transaction_id', "
            "OLD.\"transaction_id\"));\n"
            "END");
  // The column list leaves out user_name, which the registry skips for this table, so a new column
  // of the company table shows up here as a changed text.
  EXPECT_EQ(trigger_sql("sync_company_insert"),
            "CREATE TRIGGER sync_company_insert AFTER INSERT ON \"company\"\n"
            "WHEN (SELECT applying FROM sync_state WHERE id = 1) = 0\n"
            "BEGIN\n"
            "INSERT INTO sync_outbox (set_id, stamp, table_name, row_key, old_key, doc, action, "
            "row_values, old_values)\n"
            "VALUES ((SELECT id FROM sync_sets WHERE open = 1), strftime('%Y-%m-%dT%H:%M:%fZ', "
            "'now'), 'company', json_array(NEW.\"id\"), NULL, 'company:' || NEW.\"id\", 'insert', "
            "json_object('id', NEW.\"id\", 'name', NEW.\"name\", 'address', NEW.\"address\", "
            "'email', NEW.\"email\", 'phone', NEW.\"phone\", 'key_id', NEW.\"key_id\", "
            "'key_check', NEW.\"key_check\"), NULL);\n"
            "END");
  // For computer 3 the bounds are 3 × 2^40 + 1 and 4 × 2^40 - 1, so neighbouring computers' ranges
  // never meet.
  EXPECT_EQ(trigger_sql("sync_accounts_id"),
            "CREATE TRIGGER sync_accounts_id AFTER INSERT ON \"accounts\"\n"
            "WHEN NEW.id NOT BETWEEN 3298534883329 AND 4398046511103 AND (SELECT applying FROM "
            "sync_state WHERE id = 1) = 0\n"
            "BEGIN SELECT RAISE(ABORT, 'New accounts rows need an ID from this computer''s range "
            "(sync::new_id).'); END");
}

TEST_F(SyncCapture, InstallIsIdempotentAndDropsStrangers) {
  share(1, 0);
  // A trigger this installer didn't make, and one of its own with other text.
  company.exec(
      "CREATE TRIGGER sync_stranger AFTER INSERT ON settings BEGIN SELECT 1; END;"
      "DROP TRIGGER sync_payees_delete;"
      "CREATE TRIGGER sync_payees_delete AFTER DELETE ON payees BEGIN SELECT 1; END;");
  // One differing text is enough to have the whole set replaced, which also removes the stranger.
  share(1, 0);
  EXPECT_EQ(sync_triggers(), 147);
  EXPECT_EQ(sync_triggers(" AND name = 'sync_stranger'"), 0);
  // The quoted action word occurs in the generated text but not in the replacement made above, so
  // finding it proves the trigger was rewritten.
  EXPECT_NE(trigger_sql("sync_payees_delete").find("'delete'"), std::string::npos);

  const auto version = schema_version();
  // The same state again: the installer should only read and compare.
  share(1, 0);
  EXPECT_EQ(schema_version(), version) << "an install with nothing to change wrote the schema";

  // With capture off and computer 0 nothing is wanted, so the installer's list is empty and the
  // drop is all that happens.
  share(0, 0);
  EXPECT_EQ(sync_triggers(), 0);
}

TEST_F(SyncCapture, MissingSharedTableFailsAndKeepsTheTriggers) {
  share(1, 2);
  const auto version = schema_version();
  // Foreign keys are switched off so that references to or from the table can't get in the way of
  // the drop.
  company.exec("PRAGMA foreign_keys = OFF; DROP TABLE time_entries; PRAGMA foreign_keys = ON");
  // Counted after the drop, because SQLite removes a table's own triggers along with it.
  const auto before = sync_triggers();
  // With capture off a working install would drop the capture triggers. An unchanged count
  // therefore shows that the failure came before any of them was touched.
  company.exec("UPDATE sync_state SET capture = 0");
  auto installed = install_capture_triggers(company.pool());
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), "sync-tables.json lists time_entries, which isn't in this company file.");
  EXPECT_EQ(sync_triggers(), before);
  EXPECT_GT(schema_version(), version);  // only the drop itself
}

TEST_F(SyncCapture, EveryChangeOfASharedTableLandsInTheOutboxUnderItsSet) {
  share(1, 0);
  // The first write makes three changes and the second three more, so the outbox should hold six
  // rows in two sets.
  ASSERT_EQ(in_write("INSERT INTO payees (id, name) VALUES (7, 'Ann');"
                     "UPDATE payees SET email = 'ann@example.com' WHERE id = 7;"
                     "INSERT INTO settings (key, value) VALUES ('closing_date', '2024-12-31');"),
            "");
  // The second statement has no WHERE; it adds a single row to the outbox because just one setting
  // changes its value.
  ASSERT_EQ(in_write("UPDATE settings SET key = 'lock_date' WHERE key = 'closing_date';"
                     "UPDATE settings SET value = '2025-01-31';"
                     "DELETE FROM payees WHERE id = 7;"),
            "");
  json rows = outbox();
  ASSERT_EQ(rows.size(), 6u) << rows.dump(1);
  // Set numbers are compared with the first one found, so the test doesn't depend on where
  // numbering starts.
  const std::int64_t first_set = rows[0]["set_id"];
  for (int i : {0, 1, 2}) EXPECT_EQ(rows[i]["set_id"], first_set);
  for (int i : {3, 4, 5}) EXPECT_EQ(rows[i]["set_id"], first_set + 1);
  // Both sets are closed, so a later change outside a write can't fall into one of them.
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM sync_sets WHERE open = 0"), 2);

  EXPECT_EQ(rows[0]["action"], "insert");
  EXPECT_EQ(rows[0]["row_key"], "[7]");
  EXPECT_EQ(rows[0]["doc"], "payees:7");
  EXPECT_TRUE(rows[0]["old_values"].is_null());
  // The outbox keeps the values as text, hence the second parse.
  EXPECT_EQ(json::parse(rows[1]["row_values"].get<std::string>())["email"], "ann@example.com");
  EXPECT_TRUE(json::parse(rows[1]["old_values"].get<std::string>())["email"].is_null());
  EXPECT_TRUE(rows[1]["old_key"].is_null());
  EXPECT_EQ(rows[2]["doc"], "settings:closing_date");
  // A key change names the old key; a plain change doesn't.
  EXPECT_EQ(rows[3]["row_key"], "[\"lock_date\"]");
  EXPECT_EQ(rows[3]["old_key"], "[\"closing_date\"]");
  EXPECT_TRUE(rows[4]["old_key"].is_null());
  EXPECT_EQ(rows[5]["action"], "delete");
  EXPECT_TRUE(rows[5]["row_values"].is_null());
  // The deleted row's last values are kept in full, including the email set by the earlier update.
  EXPECT_EQ(json::parse(rows[5]["old_values"].get<std::string>())["email"], "ann@example.com");
}

TEST_F(SyncCapture, DocumentsSkippedColumnsAndApplying) {
  share(1, 0);
  // Outside a write: no set.
  company.exec(
      "INSERT INTO transactions (id, date) VALUES (42, '2025-01-02');"
      "INSERT INTO splits (id, transaction_id, account_id, amount) VALUES (900, 42, 3, 100);");
  // Touches only a skipped column, so both sides of the trigger's condition are equal and nothing
  // is recorded.
  company.exec("UPDATE company SET user_name = 'Someone Else' WHERE id = 1");
  company.exec("UPDATE company SET name = 'Renamed Books' WHERE id = 1");
  // The flag is raised around the insert, and the triggers ignore payee 8.
  company.exec("UPDATE sync_state SET applying = 1;"
               "INSERT INTO payees (id, name) VALUES (8, 'Applied');"
               "UPDATE sync_state SET applying = 0;");
  json rows = outbox();
  // One row each for the transaction, its split and the company's new name; the user_name change
  // and the applied payee are missing.
  ASSERT_EQ(rows.size(), 3u) << rows.dump(1);
  EXPECT_TRUE(rows[0]["set_id"].is_null());
  EXPECT_EQ(rows[1]["table_name"], "splits");
  // A split is filed under its transaction through transaction_id, not under its own id 900.
  EXPECT_EQ(rows[1]["doc"], "transactions:42");
  EXPECT_EQ(rows[2]["table_name"], "company");
  EXPECT_EQ(rows[2]["doc"], "company:1");
  const json values = json::parse(rows[2]["row_values"].get<std::string>());
  EXPECT_EQ(values["name"], "Renamed Books");
  // A skipped column is absent from the values altogether, not written as null.
  EXPECT_FALSE(values.contains("user_name"));
}

TEST_F(SyncCapture, IdGuardRefusesIdsOutsideThisComputersRange) {
  share(0, 2);
  // Inserts directly on a connection, without the write path: the guard is part of the file and
  // applies to this route as well.
  auto connection = company.connect();
  ASSERT_TRUE(connection);
  auto refused = connection->exec("INSERT INTO payees (id, name) VALUES (5, 'Bob')");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "New payees rows need an ID from this computer's range (sync::new_id).");
  // ABORT undid the insert, although the guard runs after the row went in.
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM payees WHERE id = 5"), 0);

  // The first ID of the range is allowed, as BETWEEN includes both ends.
  const std::int64_t own = id_range(2).first;
  EXPECT_TRUE(connection->exec("INSERT INTO payees (id, name) VALUES (" + std::to_string(own) +
                               ", 'Own')"));
  // The same ID 5 that was refused above now goes in, because the guard also stands aside while
  // `applying` is set.
  EXPECT_TRUE(connection->exec("UPDATE sync_state SET applying = 1;"
                               "INSERT INTO payees (id, name) VALUES (5, 'Bob');"
                               "UPDATE sync_state SET applying = 0;"));
  // Tables without ids (settings) have no guard.
  EXPECT_TRUE(connection->exec("INSERT INTO settings (key, value) VALUES ('a', 'b')"));
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM sync_outbox"), 0);  // capture is off
}

}  // namespace
}  // namespace syncing
