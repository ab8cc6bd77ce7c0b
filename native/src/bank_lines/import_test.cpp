// Importing statement lines and undoing an import: chunked inserts, lines
// already there skipped, an import that adds nothing leaves no row, an
// impossible date or an amount beyond the books' range refuses the whole file,
// and undo withdraws only what is still waiting.
#include "bank_lines/import.hpp"

#include "bank_lines/test_support.hpp"

namespace bank_lines {
namespace {

using namespace bank_lines_testing;

// Results and refusals both come back as json, so one comparison checks either: an object with the
// counts, or the refusal's sentence as a string.
class BankImport : public BankLinesCompany {
 protected:
  json import(json lines, const std::string& file = "March.csv", std::int64_t account = kChecking) {
    return answer("import_bank_lines", {{"accountId", account}, {"lines", std::move(lines)}, {"fileName", file}});
  }

  // Line k gets the external id prefix + k and the amount -k. Two calls with the same prefix
  // therefore give the same ids, which is how the tests make duplicates, and a longer list repeats
  // the shorter one and adds only its tail.
  static json numbered_lines(int count, const std::string& prefix = "ofx:") {
    json lines = json::array();
    for (int k = 1; k <= count; ++k) lines.push_back(imported(prefix + std::to_string(k), -k));
    return lines;
  }
};

TEST_F(BankImport, StoresEveryLineAcrossChunksWithItsValues) {
  // 181 lines: two full statements of 90 and one of a single line.
  json lines = numbered_lines(181);
  // Index 180 is the line alone in the third statement, so its values show that a short last
  // statement binds its columns as a full one does.
  lines[180]["memo"] = "second text";
  lines[180]["checkNumber"] = "1204";
  lines[180]["payeeHint"] = "Paper Depot";
  lines[180]["categoryHint"] = "Office Supplies";
  // A null memo has to be taken like a missing one.
  lines[0]["memo"] = nullptr;
  EXPECT_EQ(import(lines), (json{{"added", 181}, {"skipped", 0}}));
  EXPECT_EQ(count("bank_lines WHERE status = 'new' AND account_id = 100"), 181);
  // The amounts run from -1 to -181, so the sum is -16471; a line lost or stored twice would
  // change it.
  EXPECT_EQ(company.number("SELECT SUM(amount) FROM bank_lines"), -(181 * 182 / 2));
  // In SQLite a NULL in a || chain makes the whole text NULL, so this also fails when any one of
  // the optional values was dropped.
  EXPECT_EQ(company.text("SELECT memo || '|' || check_number || '|' || payee_hint || '|' || category_hint || '|' || "
                         "description || '|' || date FROM bank_lines WHERE external_id = 'ofx:181'"),
            "second text|1204|Paper Depot|Office Supplies|COFFEE|2025-03-03");
  // Ids follow the order of the lines, and every line names its import.
  EXPECT_EQ(company.number("SELECT COUNT(*) FROM bank_lines a JOIN bank_lines b ON b.id > a.id "
                           "WHERE CAST(substr(b.external_id, 5) AS INTEGER) < CAST(substr(a.external_id, 5) AS INTEGER)"),
            0);
  EXPECT_EQ(company.text("SELECT file_name || '|' || line_count FROM bank_imports"), "March.csv|181");
  EXPECT_EQ(count("bank_lines WHERE import_id = (SELECT id FROM bank_imports)"), 181);
}

TEST_F(BankImport, LinesAlreadyThereAreSkippedAndAnEmptyImportLeavesNoRow) {
  // 91 lines is one more than a statement holds, so the counts have to be added up over two
  // statements, here and in the repeat where all are skipped.
  EXPECT_EQ(import(numbered_lines(91)), (json{{"added", 91}, {"skipped", 0}}));
  EXPECT_EQ(import(numbered_lines(91)), (json{{"added", 0}, {"skipped", 91}}));
  EXPECT_EQ(count("bank_imports"), 1);
  EXPECT_EQ(import(json::array()), (json{{"added", 0}, {"skipped", 0}}));
  EXPECT_EQ(count("bank_imports"), 1);

  // Twice in one file, and the same id in another account, are told apart
  // by account only.
  json twice = json::array({imported("csv:x#1", -5), imported("csv:x#1", -5), imported("ofx:1", -1)});
  // The second csv:x#1 is the one skipped. ofx:1 is already stored for the checking account but
  // counts as new here, which makes two added.
  EXPECT_EQ(import(twice, "Card.csv", kSavings), (json{{"added", 2}, {"skipped", 1}}));
  // The import row counts the lines stored, 2, and not the 3 sent.
  EXPECT_EQ(company.text("SELECT line_count FROM bank_imports WHERE account_id = 101"), "2");
}

TEST_F(BankImport, AnImpossibleDateRefusesTheWholeFile) {
  // In turn: a day February doesn't have, missing zero padding, another order of parts, empty
  // text, and a thirteenth month.
  for (const char* date : {"2025-02-30", "2025-1-5", "03/03/2025", "", "2025-13-01"}) {
    json lines = numbered_lines(3);
    lines[2]["date"] = date;
    EXPECT_EQ(import(lines), json("Line 3 has an impossible date (" + std::string(date) + "), so nothing was imported."))
        << date;
  }
  EXPECT_EQ(count("bank_lines"), 0);
  EXPECT_EQ(count("bank_imports"), 0);
}

TEST_F(BankImport, AnAmountBeyondTheBooksRangeRefusesTheWholeFile) {
  // One amount far above the range and one a single cent below it; both signs get the same
  // sentence.
  for (std::int64_t amount : {std::int64_t{1} << 62, -9007199254740992}) {
    json lines = numbered_lines(3);
    lines[1]["amount"] = amount;
    EXPECT_EQ(import(lines),
              json("Line 2's amount is too large (the most is 90,071,992,547,409.91), so nothing was imported."))
        << amount;
  }
  EXPECT_EQ(count("bank_lines"), 0);
  EXPECT_EQ(count("bank_imports"), 0);
  json edge = numbered_lines(1);
  // The last amount still inside the range, one cent nearer zero than the refused one, has to be
  // stored.
  edge[0]["amount"] = -9007199254740991;
  EXPECT_EQ(import(edge), (json{{"added", 1}, {"skipped", 0}}));
}

TEST_F(BankImport, UnreadableLinesAndClosedBooksChangeNothing) {
  json lines = numbered_lines(2);
  // The reader refuses this one, so the text is the dispatcher's wording for an unreadable
  // argument and carries no line number.
  lines[1].erase("externalId");
  EXPECT_EQ(import(lines), json("invalid args `lines` for command `import_bank_lines`: missing field `externalId`"));
  lines = numbered_lines(2);
  // Amounts are whole cents, and a fraction is refused instead of rounded.
  lines[0]["amount"] = 12.5;
  EXPECT_EQ(import(lines),
            json("invalid args `lines` for command `import_bank_lines`: invalid type: floating point `12.5`, expected i64"));
  // An account that isn't there: a sentence of its own, and no import row.
  EXPECT_EQ(import(numbered_lines(2), "x.csv", 999), json("That account doesn't exist."));
  // This step comes last because the app holds a read-only company from here on; the lines sent
  // next are valid in themselves and fail only for that reason.
  app->current_company.set(company.open_company(/*read_only=*/true));
  EXPECT_EQ(import(numbered_lines(2)), json(syncing::kReadOnlyText));
  EXPECT_EQ(count("bank_lines") + count("bank_imports"), 0);
}

TEST_F(BankImport, TheStatedBalanceIsStoredInTheSameWriteAsTheLines) {
  // The fixture's import() sends no balance, so these cases need a call of their own.
  auto import_with = [&](json lines, json balance) {
    return answer("import_bank_lines",
                  {{"accountId", kChecking}, {"lines", std::move(lines)}, {"fileName", "March.csv"}, {"balance", balance}});
  };
  auto stored_balance = [&] { return company.text("SELECT amount || '|' || as_of || '|' || source FROM bank_balances"); };
  // This balance names no source, and the stored row below shows that it falls back to "file".
  EXPECT_EQ(import_with(numbered_lines(2), {{"date", "2025-03-31"}, {"amount", 125000}}),
            (json{{"added", 2}, {"skipped", 0}}));
  EXPECT_EQ(stored_balance(), "125000|2025-03-31|file");
  // An older balance is kept out; one of the same day replaces it.
  EXPECT_EQ(import_with(numbered_lines(3), {{"date", "2025-03-01"}, {"amount", 1}, {"source", "download"}}),
            (json{{"added", 1}, {"skipped", 2}}));
  // Only the balance was ignored: the same call still added its one new line.
  EXPECT_EQ(stored_balance(), "125000|2025-03-31|file");
  // Just ofx:4 is new here, and a negative balance is as good as a positive one.
  import_with(numbered_lines(4), {{"date", "2025-03-31"}, {"amount", -7}, {"source", "download"}});
  EXPECT_EQ(stored_balance(), "-7|2025-03-31|download");

  // A balance that can't be right refuses the lines with it.
  EXPECT_EQ(import_with(numbered_lines(6), {{"date", "2025-02-30"}, {"amount", 1}}),
            json("The bank's balance has an impossible date (2025-02-30), so nothing was imported."));
  EXPECT_EQ(import_with(numbered_lines(6), {{"date", "2025-04-01"}, {"amount", std::int64_t{1} << 60}}),
            json("The bank's balance is too large (the most is 90,071,992,547,409.91), so nothing was imported."));
  EXPECT_EQ(import_with(numbered_lines(6), {{"date", "2025-04-01"}, {"amount", 1}, {"source", "guess"}}),
            json("invalid args `balance` for command `import_bank_lines`: unknown variant `guess`, expected `file` or "
                 "`download`"));

  // The balance is the import's last step: when storing it fails, the lines
  // it came with are gone too.
  company.exec("CREATE TRIGGER injected_failure BEFORE UPDATE ON bank_balances "
               "BEGIN SELECT RAISE(ABORT, 'The disk is full.'); END");
  // The day is later than the stored 2025-03-31, so the balance has to be written, and the trigger
  // stops the update of the existing row.
  EXPECT_EQ(import_with(numbered_lines(6), {{"date", "2025-04-01"}, {"amount", 9}}), json("The disk is full."));
  // The three imports that succeeded added 2, 1 and 1 lines; none of the refused ones left
  // anything.
  EXPECT_EQ(count("bank_lines"), 4);
  EXPECT_EQ(count("bank_imports"), 3);
  EXPECT_EQ(stored_balance(), "-7|2025-03-31|download");
}

TEST_F(BankImport, UndoWithdrawsOnlyTheLinesStillWaiting) {
  ASSERT_EQ(import(numbered_lines(5)), (json{{"added", 5}, {"skipped", 0}}));
  const auto import_id = company.number("SELECT id FROM bank_imports");
  // Any status other than 'new' counts as handled, so setting it directly leaves three lines to
  // withdraw and two to keep.
  company.exec("UPDATE bank_lines SET status = 'excluded' WHERE external_id IN ('ofx:1', 'ofx:2')");
  EXPECT_EQ(answer("undo_bank_import", {{"importId", import_id}}), (json{{"removed", 3}, {"kept", 2}}));
  // line_count goes on saying how many lines the import brought in, not how many are left.
  EXPECT_EQ(company.text("SELECT line_count FROM bank_imports"), "5");
  // Undoing twice is harmless: nothing is waiting any more, and the two handled lines still hold
  // the import row.
  EXPECT_EQ(answer("undo_bank_import", {{"importId", import_id}}), (json{{"removed", 0}, {"kept", 2}}));
  // An unknown import answers zeros instead of a refusal.
  EXPECT_EQ(answer("undo_bank_import", {{"importId", 12345}}), (json{{"removed", 0}, {"kept", 0}}));

  // ofx:1 and ofx:2 are still stored and would be skipped, so a new prefix is needed to have all
  // three added.
  ASSERT_EQ(import(numbered_lines(3, "csv:")), (json{{"added", 3}, {"skipped", 0}}));
  const auto second = company.number("SELECT MAX(id) FROM bank_imports");
  EXPECT_EQ(answer("undo_bank_import", {{"importId", second}}), (json{{"removed", 3}, {"kept", 0}}));
  // The second import lost its last line and its row with it; the row left is the first import's.
  EXPECT_EQ(count("bank_imports"), 1);
}

}  // namespace
}  // namespace bank_lines
