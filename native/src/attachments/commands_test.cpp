// The attachment commands through the dispatcher, on a real company file.
#include "attachments/commands.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app_state/app_state.hpp"
#include "testing/open_company_test.hpp"

namespace {

namespace fs = std::filesystem;
// The answer to a path that isn't among the app's picked paths.
constexpr const char* kNotPicked = "Choose the file again (Wendrosil only opens and saves files you pick or drop on it).";

// Opens a real company file with one bill and one expense, and gives the tests files that count as
// picked. Stored files are looked up on disk under `folder`, rows through SQL.
class AttachmentCommandsTest : public testing_support::OpenCompanyTest {
 protected:
  void SetUp() override {
    // Resolved first, so the paths built from it hold no links and can be compared as text with
    // the ones the commands return.
    root = fs::canonical(app.root());
    open_company_at(root / "Books" / "Acme.wendrosil");
    folder = root / "Books" / "Acme attachments";
    // Amounts are in cents, so 8620 shows as 86.20 in a file name. The bill has a payee and a
    // reference. The expense has neither, and its 86.20 is spread over two splits, 5000 + 3620, to
    // show that the name takes the total and not one line.
    exec("INSERT INTO accounts (id, name, type) VALUES (1, 'Business Checking', 'asset'), (2, 'Supplies', 'expense');"
         "INSERT INTO payees (id, name, is_vendor) VALUES (5, 'Acme Supply', 1);"
         "INSERT INTO transactions (id, date, kind, payee_id, reference) VALUES (10, '2025-03-14', 'bill', 5, 'INV-1042');"
         "INSERT INTO splits (transaction_id, account_id, amount) VALUES (10, 2, 8620), (10, 1, -8620);"
         "INSERT INTO transactions (id, date, kind) VALUES (11, '2025-03-14', 'expense');"
         "INSERT INTO splits (transaction_id, account_id, amount) VALUES (11, 2, 5000), (11, 2, 3620), (11, 1, -8620);");
  }

  // A file the user picked.
  std::string picked(const std::string& name, const std::string& bytes = "%PDF-1.4 scan") {
    // Picking the same name again overwrites the earlier file, which is how a test offers
    // different bytes under one name.
    fs::path path = root / "Downloads" / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    // Without this the commands answer kNotPicked, even for a file that exists.
    app->picked_paths.add(path.string());
    return path.string();
  }

  // Changes the open company in place. It is dereferenced without a check, so a company must be
  // open when this is called.
  void set_company_flags(bool read_only, bool view_only) {
    app->current_company.with([&](auto& open) {
      open->read_only = read_only;
      open->view_only = view_only;
      return 0;
    });
  }

  fs::path root, folder;
};

TEST_F(AttachmentCommandsTest, TransactionFilesAreNamedAfterTheTransaction) {
  auto added = ok("add_attachment", {{"transactionId", 10}, {"path", picked("Scan.PDF")}});
  // Compared as text, so the order of the keys counts too. The size is the 13 bytes of picked()'s
  // default contents.
  EXPECT_EQ(added.dump(), R"({"id":)" + std::to_string(added["id"].get<std::int64_t>()) +
                              R"(,"transaction_id":10,"file_name":"Scan.PDF","size":13})");
  // The row keeps the picked name "Scan.PDF", while the stored name is made from the transaction
  // and its extension is in lower case.
  EXPECT_TRUE(fs::exists(folder / "Bills/2025/03/2025-03-14 Acme Supply INV-1042 86.20.pdf"));

  ok("add_attachment", {{"transactionId", 11}, {"path", picked("receipt.pdf")}});
  // With no payee or reference, the kind stands in for the name.
  EXPECT_TRUE(fs::exists(folder / "Expenses/2025/03/2025-03-14 Expense 86.20.pdf"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE table_name = 'attachments' AND action = 'insert'"), 2);

  // The same file twice: one stored file, two rows naming it.
  ok("add_attachment", {{"transactionId", 11}, {"path", picked("receipt.pdf")}});
  // The first name is taken, but the file there holds the same bytes, so it is used again instead
  // of making a " (2)".
  EXPECT_EQ(count("SELECT COUNT(DISTINCT stored_name) FROM attachments WHERE transaction_id = 11"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM attachments WHERE transaction_id = 11"), 2);
}

TEST_F(AttachmentCommandsTest, RefusalsLeaveNoFileAndNoRow) {
  std::string path = picked("bill.pdf");
  EXPECT_EQ(refused("add_attachment", {{"transactionId", 10}, {"path", (root / "never picked.pdf").string()}}), kNotPicked);
  // From here on the path is a picked one, so each refusal comes from the unknown id and not from
  // the file.
  EXPECT_EQ(refused("add_attachment", {{"transactionId", 99}, {"path", path}}), "Save the transaction before attaching files.");
  EXPECT_EQ(refused("add_payee_attachment", {{"payeeId", 99}, {"path", path}}), "That contact no longer exists.");
  EXPECT_EQ(refused("attach_statement", {{"reconciliationId", 99}, {"path", path}}), "That reconciliation no longer exists.");
  EXPECT_EQ(refused("open_attachment", {{"id", 99}}), "That attachment no longer exists.");
  EXPECT_EQ(refused("open_payee_attachment", {{"id", 99}}), "That attachment no longer exists.");
  EXPECT_EQ(refused("open_statement", {{"reconciliationId", 99}}), "No statement is attached to that reconciliation.");
  EXPECT_EQ(refused("show_attachments_folder"), "This company has no attachments yet.");
  // Storing a file creates the folder, so its absence shows that every refusal came before that
  // step.
  EXPECT_FALSE(fs::exists(folder));
  // Removing a row that isn't there succeeds with null, unlike opening one.
  EXPECT_EQ(ok("remove_attachment", {{"id", 99}}), nullptr);
  EXPECT_EQ(ok("remove_payee_attachment", {{"id", 99}}), nullptr);
}

// A view-only member or a read-only view stores no file and changes no row.
TEST_F(AttachmentCommandsTest, TheWriteGateComesBeforeAnyCopy) {
  std::string path = picked("bill.pdf");
  // Leaves one real row behind, so that the refused removal below has something it could have
  // deleted.
  auto id = ok("add_attachment", {{"transactionId", 10}, {"path", path}})["id"];
  // With the folder gone, any copy made despite the gate would create it again and show up in the
  // check after the loop.
  fs::remove_all(folder);
  struct Gate {
    bool read_only, view_only;
    const char* text;
  } gates[] = {
      {false, true, "You can view this company's books but not change them: your role is View only. The owner or an admin can change it in Settings → People."},
      {true, false, "These books are open read-only, so nothing can be changed here."},
  };
  // The reconciliation exists, so attach_statement can only be refused by the gate, not for a
  // missing row.
  exec("INSERT INTO reconciliations (id, account_id, statement_date, statement_balance) VALUES (3, 1, '2025-01-31', 0)");
  for (const auto& gate : gates) {
    set_company_flags(gate.read_only, gate.view_only);
    EXPECT_EQ(refused("add_attachment", {{"transactionId", 10}, {"path", path}}), gate.text);
    EXPECT_EQ(refused("add_payee_attachment", {{"payeeId", 5}, {"path", path}}), gate.text);
    EXPECT_EQ(refused("attach_statement", {{"reconciliationId", 3}, {"path", path}}), gate.text);
    EXPECT_EQ(refused("remove_attachment", {{"id", id}}), gate.text);
    // No contact attachment has been added. Without the gate this would succeed with null, so the
    // refusal shows that the gate comes before the row is looked up.
    EXPECT_EQ(refused("remove_payee_attachment", {{"id", 1}}), gate.text);
  }
  EXPECT_FALSE(fs::exists(folder));
  // Still the row added before the gates: none added, none removed.
  EXPECT_EQ(count("SELECT COUNT(*) FROM attachments"), 1);

  // With no company open, the commands that only read are refused as well.
  app->current_company.set(std::nullopt);
  for (const char* command : {"open_attachment", "remove_attachment", "open_payee_attachment", "remove_payee_attachment"})
    EXPECT_EQ(refused(command, {{"id", 1}}), "No company file is open.");
  EXPECT_EQ(refused("email_attachment_paths", {{"transactionId", 10}}), "No company file is open.");
}

TEST_F(AttachmentCommandsTest, EmailPathsLeaveOutUntickedAndMissingFiles) {
  // All three share one base name. a.pdf and b.png differ by extension, so neither needs a number;
  // c.pdf meets a.pdf's name with other bytes and is stored with " (2)".
  auto first = ok("add_attachment", {{"transactionId", 10}, {"path", picked("a.pdf", "a")}})["id"];
  auto second = ok("add_attachment", {{"transactionId", 10}, {"path", picked("b.png", "b")}})["id"];
  ok("add_attachment", {{"transactionId", 10}, {"path", picked("c.pdf", "c")}});
  // New rows start unticked, so nothing is sent until email_with is set.
  EXPECT_EQ(ok("email_attachment_paths", {{"transactionId", 10}}), nlohmann::ordered_json::array());
  exec("UPDATE attachments SET email_with = 1 WHERE id IN (" + first.dump() + ", " + second.dump() + ")");
  // This is b.png's stored file. It is ticked but missing, so it must be left out without failing
  // the whole call.
  fs::remove(folder / "Bills/2025/03/2025-03-14 Acme Supply INV-1042 86.20.png");
  auto paths = ok("email_attachment_paths", {{"transactionId", 10}});
  // Of the three, b is missing and c was never ticked, which leaves a.pdf.
  EXPECT_EQ(paths, nlohmann::ordered_json::array({(folder / "Bills/2025/03/2025-03-14 Acme Supply INV-1042 86.20.pdf").string()}));

  // Deleting the transaction takes its rows but leaves the files.
  exec("DELETE FROM transactions WHERE id = 10");
  EXPECT_EQ(count("SELECT COUNT(*) FROM attachments"), 0);
  EXPECT_TRUE(fs::exists(folder / "Bills/2025/03/2025-03-14 Acme Supply INV-1042 86.20.pdf"));
}

TEST_F(AttachmentCommandsTest, PayeeFilesGoUnderTheirRoleAndName) {
  // Contact 6 is both employee and vendor, and the employee folder wins. Contact 7 has no role and
  // goes under Contacts.
  exec("INSERT INTO payees (id, name, is_employee, is_vendor) VALUES (6, 'Pat: Lee', 1, 1);"
       "INSERT INTO payees (id, name) VALUES (7, 'Walk-in');");
  auto id = ok("add_payee_attachment", {{"payeeId", 5}, {"path", picked("W9 Acme.pdf")}});
  // The answer is the bare id, not an object as add_attachment gives.
  ASSERT_TRUE(id.is_number_integer());
  ok("add_payee_attachment", {{"payeeId", 6}, {"path", picked("W-4.pdf")}});
  ok("add_payee_attachment", {{"payeeId", 7}, {"path", picked(".profile")}});
  EXPECT_TRUE(fs::exists(folder / "Vendors/Acme Supply/W9 Acme.pdf"));
  // The colon in "Pat: Lee" becomes a dash, so the name can serve as a folder.
  EXPECT_TRUE(fs::exists(folder / "Employees/Pat- Lee/W-4.pdf"));
  // The leading dot of ".profile" is dropped, so the stored file isn't a hidden one.
  EXPECT_TRUE(fs::exists(folder / "Contacts/Walk-in/profile"));
  // Counted before the removal below, so these are the three additions.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE table_name = 'payee_attachments'"), 3);
  EXPECT_EQ(ok("remove_payee_attachment", {{"id", id}}), nullptr);
  EXPECT_TRUE(fs::exists(folder / "Vendors/Acme Supply/W9 Acme.pdf"));
}

TEST_F(AttachmentCommandsTest, NoFileIsWrittenThroughALinkInsideTheFolder) {
  // Bills/2025 leads elsewhere: a copy through it would land outside the
  // attachments folder, where the read side would refuse to open it.
  const fs::path elsewhere = root / "elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directories(folder / "Bills");
  fs::create_directory_symlink(elsewhere, folder / "Bills" / "2025");
  // "Bills" is an ordinary folder and opens. For "2025" mkdirat finds the name taken, and the open
  // with O_NOFOLLOW then fails on the link, so the message names the path down to that piece.
  EXPECT_EQ(refused("add_attachment", {{"transactionId", 10}, {"path", picked("Scan.pdf")}}),
            "Couldn't save the attachment: Bills/2025 in the attachments folder isn't a folder of its own (it may be "
            "a link to another place).");
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_EQ(count("SELECT COUNT(*) FROM attachments"), 0);

  // A link in the file's own place is passed over like a taken name, even
  // when the file it leads to holds the same bytes.
  fs::create_directories(folder / "Expenses/2025/03");
  const std::string bytes = "%PDF-1.4 scan";
  std::ofstream(elsewhere / "receipt.pdf", std::ios::binary) << bytes;
  fs::create_symlink(elsewhere / "receipt.pdf", folder / "Expenses/2025/03/2025-03-14 Expense 86.20.pdf");
  ok("add_attachment", {{"transactionId", 11}, {"path", picked("receipt.pdf", bytes)}});
  // The exclusive create reports the link's name as taken. holds() looks at the link itself, not
  // at the file behind it, so the equal bytes don't count and the next number is tried.
  EXPECT_EQ(rows("SELECT stored_name FROM attachments")[0]["stored_name"],
            "Expenses/2025/03/2025-03-14 Expense 86.20 (2).pdf");
}

TEST_F(AttachmentCommandsTest, NamesAreCutToTheFileSystemsLimitInBytes) {
  // Sixty CJK characters of payee and thirty of reference are 270 bytes;
  // a 300-character contact is a 300-byte folder name.
  std::string payee, reference;
  // Each of these characters takes three bytes in UTF-8: 60 × 3 = 180 and 30 × 3 = 90. A limit
  // counted in characters would let the name through too long.
  for (int i = 0; i < 60; ++i) payee += "\u6771";
  for (int i = 0; i < 30; ++i) reference += "\u8acb";
  exec("INSERT INTO payees (id, name, is_vendor) VALUES (8, '" + payee + "', 1), (9, '" + std::string(300, 'c') +
       "', 1);"
       "INSERT INTO transactions (id, date, kind, payee_id, reference) VALUES (12, '2025-03-14', 'bill', 8, '" +
       reference + "');");
  ok("add_attachment", {{"transactionId", 12}, {"path", picked("bill.pdf")}});
  ok("add_payee_attachment", {{"payeeId", 9}, {"path", picked("W9.pdf")}});
  // A picked file whose name is 255 bytes, then another file of that name:
  // its " (2)" must fit as well.
  const std::string long_name = std::string(251, 'n') + ".pdf";
  ok("add_payee_attachment", {{"payeeId", 9}, {"path", picked(long_name, "one")}});
  // Same name but other bytes, so the file stored just before can't be used again and a number is
  // needed.
  ok("add_payee_attachment", {{"payeeId", 9}, {"path", picked(long_name, "two")}});

  // The checks by index below count on the rows coming table by table in the order they were
  // added: the bill first, the second long name last.
  auto names = rows("SELECT stored_name FROM attachments UNION ALL SELECT stored_name FROM payee_attachments");
  ASSERT_EQ(names.size(), 4u);
  for (const auto& row : names) {
    const std::string stored = row["stored_name"].get<std::string>();
    EXPECT_TRUE(fs::exists(folder / stored)) << stored;
    // The limit holds for each folder or file name by itself, not for the whole path.
    for (const auto& piece : fs::path(stored)) EXPECT_LE(piece.string().size(), 255u) << stored;
    // Cut on whole characters: every name is still text.
    EXPECT_TRUE(g_utf8_validate(stored.data(), static_cast<gssize>(stored.size()), nullptr)) << stored;
  }
  // The base is what gets cut, so ".pdf" must still end the name.
  EXPECT_EQ(names[0]["stored_name"].get<std::string>().rfind(".pdf"), names[0]["stored_name"].get<std::string>().size() - 4);
  // The 300-byte contact name is cut to 255. In the file name " (2)" and ".pdf" take 8 bytes,
  // which leaves 255 − 8 = 247 for the base.
  EXPECT_EQ(names[3]["stored_name"], "Vendors/" + std::string(255, 'c') + "/" + std::string(247, 'n') + " (2).pdf");
}

TEST_F(AttachmentCommandsTest, StatementsAreNamedAfterDateAccountAndDigits) {
  // Three cases: digits with spaces round them, which are trimmed; an account whose name already
  // ends in its digits, which aren't repeated; and a date too short to give a month.
  exec("UPDATE accounts SET account_last4 = ' 1234 ' WHERE id = 1;"
       "INSERT INTO accounts (id, name, type, account_last4) VALUES (703, 'Checking 1234', 'asset', '1234');"
       "INSERT INTO reconciliations (id, account_id, statement_date, statement_balance) VALUES"
       " (1, 1, '2025-01-31', 0), (2, 703, '2025-01-31', 0), (4, 1, '2025', 0);");
  ok("attach_statement", {{"reconciliationId", 1}, {"path", picked("Statement.PDF")}});
  ok("attach_statement", {{"reconciliationId", 2}, {"path", picked("other.pdf", "other")}});
  ok("attach_statement", {{"reconciliationId", 4}, {"path", picked("short.pdf", "short")}});
  EXPECT_TRUE(fs::exists(folder / "Statements/2025/01/2025-01-31 Business Checking \u2022\u20221234.pdf"));
  EXPECT_TRUE(fs::exists(folder / "Statements/2025/01/2025-01-31 Checking 1234.pdf"));
  // "2025" has no month, so the file goes straight into Statements, with the date as it stands at
  // the front of its name.
  EXPECT_TRUE(fs::exists(folder / "Statements/2025 Business Checking \u2022\u20221234.pdf"));
  // The row keeps the picked name with its capitals beside the stored path, which is relative to
  // the attachments folder.
  EXPECT_EQ(count("SELECT COUNT(*) FROM reconciliations WHERE statement_file_name = 'Statement.PDF' AND "
                  "statement_stored_name = 'Statements/2025/01/2025-01-31 Business Checking ••1234.pdf'"),
            1);
}

}  // namespace
