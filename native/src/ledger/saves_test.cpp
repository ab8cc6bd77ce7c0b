// Saving the transactions of one user action in one write: an invoice with
// its customer's ship-to, the estimate it fills, a credit applied to it and
// a file; payments moved off an invoice whose total drops; a payee added in
// front; an entry with its reversal. A failure at any step, the last one
// included, leaves nothing of the save: no row, no application, no file.
#include "ledger/saves.hpp"

#include <filesystem>
#include <fstream>

#include "company/file_names.hpp"
#include "ledger/test_support.hpp"

namespace ledger {
namespace {

namespace fs = std::filesystem;
using namespace ledger_testing;

class SaveTransactions : public LedgerCompany {
 protected:
  lib::Answer save_all(json saves, json before = nullptr) {
    json args = {{"saves", std::move(saves)}};
    if (!before.is_null()) args["before"] = std::move(before);
    return call("save_transactions", std::move(args));
  }

  std::string failure(json saves, json before = nullptr) {
    auto answer = save_all(std::move(saves), std::move(before));
    return answer.ok ? "saved" : answer.value.get<std::string>();
  }

  // A file the user picked in a panel.
  std::string picked(const std::string& name) {
    fs::path path = company.path().parent_path() / "Downloads" / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << "%PDF-1.4 " << name;
    app->picked_paths.add(path.string());
    return path.string();
  }

  // The files stored in the company's attachments folder.
  std::int64_t stored_files() {
    const fs::path folder = company::attachments_folder(company.path());
    std::int64_t files = 0;
    if (fs::exists(folder))
      for (const auto& entry : fs::recursive_directory_iterator(folder)) files += entry.is_regular_file() ? 1 : 0;
    return files;
  }

  json invoice_input(std::int64_t total) {
    json input = txn("invoice", "2025-05-01", {line(kReceivable, total), line(kSales, -total)});
    input["payeeId"] = kAnn;
    input["reference"] = "1001";
    return input;
  }

  json credit_memo_input(std::int64_t total) {
    json input = txn("credit_memo", "2025-04-20", {line(kReceivable, -total), line(kSales, total)});
    input["payeeId"] = kAnn;
    return input;
  }
};

const json kSaved = {{"savedId", true}};

TEST_F(SaveTransactions, AnInvoiceWithItsPayeeEstimateCreditAndFileIsOneWrite) {
  company.exec("INSERT INTO estimates (id, number, payee_id, date, splits) VALUES (7, 'E-7', 1, '2025-04-01', '[]')");
  const std::int64_t credit = saved(credit_memo_input(100));
  // What the invoice form sends: the invoice with the customer's ship-to and
  // the estimate's mark as its writes and a picked file, then the open credit
  // saved again with an application to the new invoice.
  auto whole_save = [&] {
    return json::array(
        {{{"txn", invoice_input(500)},
          {"also",
           json::array({{{"sql", "UPDATE payees SET ship_address = $1 WHERE id = $2"}, {"params", {"1 Elm St", kAnn}}},
            {{"sql", "UPDATE estimates SET invoice_id = $1, status = 'accepted' WHERE id = $2"}, {"params", {kSaved, 7}}},
            {{"sql", "INSERT INTO estimate_events (estimate_id, kind, detail) VALUES ($1, 'invoiced', $2)"},
             {"params", {7, "1001"}}}})},
          {"attachments", json::array({{{"path", picked("order.pdf")}, {"emailWith", true}}})}},
         {{"id", credit},
          {"txn", credit_memo_input(100)},
          {"appliesToSaved", json::array({{{"save", 0}, {"amount", 100}}})}}});
  };
  auto nothing_saved = [&](const std::string& step) {
    EXPECT_EQ(count("transactions WHERE kind = 'invoice'"), 0) << step;
    EXPECT_EQ(count("payment_applications"), 0) << step;
    EXPECT_EQ(company.text("SELECT COALESCE(ship_address, '-') FROM payees WHERE id = 1"), "-") << step;
    EXPECT_EQ(company.text("SELECT COALESCE(invoice_id, '-') || status FROM estimates"), "-open") << step;
    EXPECT_EQ(count("estimate_events"), 0) << step;
    EXPECT_EQ(count("attachments"), 0) << step;
    EXPECT_EQ(stored_files(), 0) << step;
  };

  // Each step fails in turn, the credit's application (the last) included.
  struct Step {
    const char* name;
    const char* trigger;
  } steps[] = {
      {"ship-to", "BEFORE UPDATE OF ship_address ON payees"},
      {"estimate", "BEFORE UPDATE ON estimates"},
      {"estimate event", "BEFORE INSERT ON estimate_events"},
      {"file row", "BEFORE INSERT ON attachments"},
      {"credit applied", "BEFORE INSERT ON payment_applications"},
  };
  for (const auto& step : steps) {
    company.exec(std::string("CREATE TRIGGER injected_failure ") + step.trigger +
                 " BEGIN SELECT RAISE(ABORT, 'The disk is full.'); END");
    EXPECT_EQ(failure(whole_save()), "The disk is full.") << step.name;
    nothing_saved(step.name);
    company.exec("DROP TRIGGER injected_failure");
  }
  // A file that went between the pick and the save.
  json gone = whole_save();
  fs::remove(gone[0]["attachments"][0]["path"].get<std::string>());
  EXPECT_EQ(failure(gone).rfind("Couldn't read that file: ", 0), 0u);
  nothing_saved("missing file");
  // A credit applied beyond what is left of it: the store's own refusal.
  json too_much = whole_save();
  too_much[1]["appliesToSaved"][0]["amount"] = 101;
  EXPECT_EQ(failure(too_much), "You can't apply more than the credit's 1.00 total.");
  nothing_saved("credit beyond its total");

  auto answer = save_all(whole_save());
  ASSERT_TRUE(answer.ok) << answer.value;
  const auto invoice = answer.value[0].get<std::int64_t>();
  EXPECT_EQ(answer.value[1], credit);
  EXPECT_EQ(company.text("SELECT payment_id || '>' || invoice_id || ':' || amount FROM payment_applications"),
            std::to_string(credit) + ">" + std::to_string(invoice) + ":100");
  EXPECT_EQ(company.text("SELECT ship_address FROM payees WHERE id = 1"), "1 Elm St");
  EXPECT_EQ(company.number("SELECT invoice_id FROM estimates"), invoice);
  EXPECT_EQ(company.text("SELECT transaction_id || ':' || file_name || ':' || email_with FROM attachments"),
            std::to_string(invoice) + ":order.pdf:1");
  EXPECT_TRUE(fs::exists(company::attachments_folder(company.path()) / "Invoices/2025/05/2025-05-01 Ann 1001 5.00.pdf"));
}

TEST_F(SaveTransactions, PaymentsMovedOffAnInvoiceGoBeforeItsLowerTotal) {
  const auto invoice = ledger_testing::LedgerCompany::invoice(kAnn, "1001", 500);
  const auto older = saved(payment(kAnn, 300, json::array({apply(invoice, 300)})));
  const auto newer = saved(payment(kAnn, 200, json::array({apply(invoice, 200)})));
  // Alone, the lower total is refused while the payments still cover 500.
  EXPECT_EQ(refusal(invoice_input(350), invoice),
            "Payments of 5.00 are already applied to this invoice, so its total can't be less than that.");
  // With the newer payment taking 150 off first, the whole edit is one write.
  auto answer = save_all(json::array({json{{"id", newer}, {"txn", payment(kAnn, 200, json::array({apply(invoice, 50)}))}},
                                      json{{"id", invoice}, {"txn", invoice_input(350)}}}));
  ASSERT_TRUE(answer.ok) << answer.value;
  EXPECT_EQ(company.text("SELECT group_concat(payment_id || ':' || amount) FROM "
                         "(SELECT * FROM payment_applications ORDER BY payment_id)"),
            std::to_string(older) + ":300," + std::to_string(newer) + ":50");
}

TEST_F(SaveTransactions, WritesInFrontAndMarkersNamingTheCallsTransactions) {
  // A payee added as the expense naming it is saved, and an entry with its
  // reversal, whose memo names the entry.
  const json payee_first = json::array({{{"sql", "INSERT INTO payees (id, name) VALUES (50, 'Corner Cafe')"}}});
  json expense = txn("expense", "2025-05-02", {line(kChecking, -900), line(kSupplies, 900)});
  expense["payeeId"] = 50;
  json entry = txn("journal", "2025-05-31", {line(kSupplies, 400), line(kChecking, -400)});
  json reversal = txn("journal", "2025-06-01", {line(kSupplies, -400), line(kChecking, 400)});
  const json name_the_entry = json::array({{{"sql", "UPDATE transactions SET memo = 'Reverses #' || $1 WHERE id = $2"},
                                             {"params", json::array({json{{"savedOf", 1}}, kSaved})}}});
  auto answer = save_all(json::array({json{{"txn", expense}}, json{{"txn", entry}},
                                      json{{"txn", reversal}, {"also", name_the_entry}}}),
                         payee_first);
  ASSERT_TRUE(answer.ok) << answer.value;
  EXPECT_EQ(company.text("SELECT memo FROM transactions WHERE id = " + answer.value[2].dump()),
            "Reverses #" + answer.value[1].dump());
  EXPECT_EQ(count("transactions WHERE payee_id = 50"), 1);

  // A refusal of the last save takes the payee in front with it.
  json unbalanced = txn("journal", "2025-06-01", {line(kSupplies, -400), line(kChecking, 401)});
  const json another_payee = json::array({{{"sql", "INSERT INTO payees (id, name) VALUES (51, 'Deli')"}}});
  expense["payeeId"] = 51;
  EXPECT_EQ(failure(json::array({json{{"txn", expense}}, json{{"txn", unbalanced}}}), another_payee),
            "Debits and credits are out of balance by 1 cents.");
  EXPECT_EQ(count("payees WHERE id = 51"), 0);
  EXPECT_EQ(count("transactions"), 3);

  // Markers that name nothing saved, and what is refused before anything begins.
  auto one_entry = [&](const char* key, json value) { return json::array({json{{"txn", entry}, {key, value}}}); };
  auto write_naming = [](json marker) {
    return json::array({json{{"sql", "DELETE FROM payees WHERE id = $1"}, {"params", json::array({marker})}}});
  };
  EXPECT_EQ(failure(json::array({json{{"txn", entry}}}), write_naming(kSaved)),
            "A write names the saved transaction, but none was saved.");
  EXPECT_EQ(failure(one_entry("also", write_naming(json{{"savedOf", 1}}))),
            "A write names a transaction of this save that isn't saved yet.");
  EXPECT_EQ(failure(one_entry("appliesToSaved", json::array({json{{"save", 0}, {"amount", 1}}}))),
            "invalid args `saves` for command `save_transactions`: appliesToSaved names save 0, which isn't saved "
            "before this one");
  EXPECT_EQ(failure(one_entry("attachments", json::array({json{{"path", "/tmp/never picked.pdf"}}}))),
            "Choose the file again (Wendrosil only opens and saves files you pick or drop on it).");
  EXPECT_EQ(failure(one_entry("also", json::array({json{{"sql", "SELECT 1"}}}))),
            "Only single inserts, updates and deletes are saved together: SELECT 1");
  EXPECT_EQ(count("transactions"), 3);

  // A transaction the action removes goes in the same write, or stays with
  // the refusal of a save after it.
  const json expense_id = answer.value[0];
  auto replace = [&](json saves) {
    return call("save_transactions", {{"saves", std::move(saves)}, {"delete", json::array({expense_id})}});
  };
  EXPECT_EQ(replace(json::array({json{{"txn", unbalanced}}})).value, "Debits and credits are out of balance by 1 cents.");
  EXPECT_EQ(count("transactions WHERE id = " + expense_id.dump()), 1);
  EXPECT_TRUE(replace(json::array({json{{"txn", entry}}})).ok);
  EXPECT_EQ(count("transactions WHERE id = " + expense_id.dump()), 0);
  EXPECT_EQ(count("transactions"), 3);
}

}  // namespace
}  // namespace ledger
