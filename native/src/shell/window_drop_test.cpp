// A drop on the real desktop window (WebKitGTK under a virtual display),
// sent in-process through the window's test hook: the dropped files are
// registered before the page hears of the drop, and the page gets the drag's
// events with the paths, a name that isn't text refused.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/documents.hpp"
#include "testing/temp_home.hpp"
#include "testing/window_script.hpp"

namespace {

// Runs a script of testdata in the window after constants naming files of
// the folder as dropped URIs ("const NAME = 'file://…\\r\\n';"); answers
// what the script returned, or an empty object after a failed assertion.
nlohmann::json run_drop_script(const std::filesystem::path& folder, const std::string& script_name,
                               const std::vector<std::pair<std::string, std::string>>& uris) {
  auto script_file = folder / script_name;
  {
    std::ofstream script(script_file);
    for (const auto& [name, file] : uris)
      script << "const " << name << " = 'file://" << folder.string() << "/" << file << "\\r\\n';\n";
    script << std::ifstream(testing_support::window_testdata(script_name)).rdbuf();
  }
  auto run = testing_support::run_window_script(folder, script_file, "--drop-test");
  EXPECT_TRUE(run.ran) << "the window or its script failed:\n" << run.log;
  EXPECT_FALSE(run.answer.is_discarded()) << run.log;
  return run.ran && !run.answer.is_discarded() ? run.answer : nlohmann::json::object();
}

TEST(WindowDropTest, DroppedFilesAreRegisteredBeforeThePageHearsOfThem) {
  auto folder = testing_support::make_temp_dir("drop");
  auto pdf = folder / "Dropped statement.pdf";
  testing_support::write_text_pdf(pdf, {{"DROPPED STATEMENT"}});
  std::string uri_list = "file://" + folder.string() + "/Dropped%20statement.pdf\\r\\nfile:///tmp/bad%FF.pdf\\r\\n";

  std::string script =
      "for (let i = 0; i < 200 && !window.__wendrosilDrag; i++) await new Promise((r) => setTimeout(r, 50));"
      "const seen = [];"
      "const page = window.__wendrosilDrag;"
      "window.__wendrosilDrag = (drag) => { seen.push(drag); page(drag); };"
      "window.webkit.messageHandlers.wendrosilTestDrop.postMessage('" + uri_list + "');"
      "for (let i = 0; i < 200 && !seen.some((d) => d.type === 'drop'); i++) await new Promise((r) => setTimeout(r, 50));"
      "const drop = seen.find((d) => d.type === 'drop');"
      "const read = await fetch('/ipc/pdf_text', {method: 'POST', headers: {'Content-Type': 'application/json'},"
      "  body: JSON.stringify({path: drop ? drop.paths[0] : ''})});"
      "await new Promise((r) => setTimeout(r, 200));"
      "const toast = document.querySelector('.toast-error .toast-message');"
      "return JSON.stringify({seen, status: read.status, text: await read.json(), toast: toast ? toast.textContent : null});";
  auto script_file = folder / "drop.js";
  std::ofstream(script_file) << script;

  auto run = testing_support::run_window_script(folder, script_file, "--drop-test");
  ASSERT_TRUE(run.ran) << "the window or its script failed:\n" << run.log;
  const auto& seen = run.answer;
  std::string answer = seen.dump();
  ASSERT_FALSE(seen.is_discarded()) << run.log;

  EXPECT_EQ(seen["seen"], nlohmann::json::parse(R"([{"type":"enter"},{"type":"over"},{"type":"drop","paths":[")" +
                                                pdf.string() +
                                                R"("],"refused":"That file's name can't be used here. Rename it and choose it again."}])"));
  EXPECT_EQ(seen["status"], 200);
  EXPECT_NE(seen["text"].get<std::string>().find("DROPPED STATEMENT"), std::string::npos) << answer;
  EXPECT_EQ(seen["toast"], "That file's name can't be used here. Rename it and choose it again.") << answer;
}

// With a transaction form open, the form's attachments panel is the top drop
// target: the dropped file waits there to be stored with the transaction.
TEST(WindowDropTest, FilesDroppedOnAnOpenFormWaitInItsAttachments) {
  auto folder = testing_support::make_temp_dir("drop-form");
  auto pdf = folder / "Receipt 12.pdf";
  testing_support::write_text_pdf(pdf, {{"RECEIPT"}});
  auto seen = run_drop_script(folder, "drop_on_form.js", {{"DROPPED_URIS", "Receipt%2012.pdf"}});
  if (seen.empty()) return;
  EXPECT_EQ(seen["heading"], "New transfer");
  EXPECT_EQ(seen["overLabel"], "Drop to attach");
  EXPECT_EQ(seen["pending"], nlohmann::json::array({"Receipt 12.pdf"})) << seen.dump();
  EXPECT_TRUE(seen["error"].is_null()) << seen.dump();
}

// An invoice PDF dropped on a new invoice is read: a banner offers to fill
// the invoice from it, and filling leaves the original unattached.
TEST(WindowDropTest, AnInvoiceDroppedOnANewInvoiceFillsItFromTheBanner) {
  auto folder = testing_support::make_temp_dir("drop-invoice");
  testing_support::write_text_pdf(folder / "Birch 1044.pdf", {{"Bill To: Birch Cafe", "Invoice # 1044", "Date: 05/14/2025",
                                                              "Description Qty Rate Amount", "Catering platter 2 10.72 21.44",
                                                              "Total $21.44"}});
  auto seen = run_drop_script(folder, "drop_invoice.js", {{"DROPPED_URIS", "Birch%201044.pdf"}});
  if (seen.empty()) return;
  EXPECT_EQ(seen["overLabel"], "Drop to attach");
  EXPECT_EQ(seen["banner"], "Birch 1044.pdf looks like an invoice (Birch Cafe · 1044 · 1 line · 21.44).") << seen.dump();
  EXPECT_EQ(seen["fillLabel"], "Fill in this invoice from it");
  EXPECT_EQ(seen["filled"], "Filled customer, number, date, 1 line from Birch 1044.pdf. Check before saving.") << seen.dump();
  EXPECT_EQ(seen["number"], "1044");
  EXPECT_EQ(seen["customer"], "Birch Cafe");
  EXPECT_EQ(seen["description"], "Catering platter");
  EXPECT_EQ(seen["pending"], nlohmann::json::array()) << seen.dump();
}

// On the reconcile page the statement is the drop target: a file that isn't
// a PDF or photo is refused in a sentence, and a statement PDF is attached
// and read, its ending date and balance filling the empty fields.
TEST(WindowDropTest, AStatementDroppedOnTheReconcilePageIsAttachedAndRead) {
  auto folder = testing_support::make_temp_dir("drop-reconcile");
  auto pdf = folder / "April statement.pdf";
  testing_support::write_text_pdf(pdf, {{"Account ending XXXX4821", "Statement period 04/01/2025 to 04/30/2025",
                                         "Previous Balance    $0.00", "Ending Balance    $1,234.56"}});
  std::ofstream(folder / "April.csv") << "Date,Amount\n";
  auto seen = run_drop_script(folder, "drop_on_reconcile.js",
                              {{"REFUSED_URIS", "April.csv"}, {"STATEMENT_URIS", "April%20statement.pdf"}});
  if (seen.empty()) return;
  EXPECT_EQ(seen["heading"], "Reconcile: Reserve") << seen.dump();
  EXPECT_EQ(seen["overLabel"], "Drop the statement to attach and read it");
  EXPECT_EQ(seen["refused"], "Drop a PDF or photo of the statement.");
  EXPECT_EQ(seen["attached"], "April statement.pdf");
  EXPECT_EQ(seen["banner"], "Read account ••4821, ending 04/30/2025, balance 1,234.56. Check them against the statement.")
      << seen.dump();
  EXPECT_EQ(seen["date"], "04/30/2025");
  EXPECT_EQ(seen["ending"], "1,234.56");
}

}  // namespace
