// The e-mail road in the real window under a virtual display: the page is
// saved as a PDF in the cache's "email" folder with no dialog, the page waits
// for it as the e-mail flow does, and the message goes to the mailto handler,
// here a stand-in mail application registered in the test's XDG folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "testing/build_paths.hpp"
#include "testing/mail_app.hpp"
#include "testing/pdf.hpp"
#include "testing/program.hpp"
#include "testing/temp_home.hpp"
#include "testing/window_script.hpp"

namespace {

namespace fs = std::filesystem;

// Run in the page once it booted: the document takes the page's place, then the
// commands run as the page's e-mail flow calls them. Answers the two command
// answers on two lines.
const char* kEmailScript = R"JS(
// Whatever the page shows meanwhile (the welcome dialog, say) stays hidden.
document.body.innerHTML = '<style>body > :not(article) { display: none !important; }</style>' +
  '<article><h1>Invoice 1001</h1><p>Bill to Acme Inc.</p><p>Total $21.44</p></article>';
const call = async (name, args) => {
  const response = await fetch('/ipc/' + encodeURIComponent(name), {method: 'POST',
    headers: {'Content-Type': 'application/json'}, body: JSON.stringify(args)});
  return [response.status, await response.json()];
};
const [savedStatus, path] = await call('save_page_pdf', {fileName: 'Acme Inc. Invoice 1001/2.pdf.pdf'});
if (savedStatus !== 200) return 'save_page_pdf ' + JSON.stringify(path);
let last = -1;
for (let i = 0; i < 80; i++) {
  await new Promise((done) => setTimeout(done, 250));
  const [, size] = await call('file_size', {path});
  if (size > 0 && size === last) break;
  last = size;
}
const [composedStatus, composed] = await call('compose_email', {to: ',a@x.com, ,b@y.com',
  subject: 'Invoice 1001 from Acme Inc.', body: 'Hi Acme Inc.,\n\nInvoice 1001 is attached.',
  html: '<p>Hi Acme Inc.,</p>', attachment: path, more: null});
return 'saved ' + path + '\ncomposed ' + composedStatus + ' ' + JSON.stringify(composed);
)JS";

TEST(EmailWindowTest, EmailsThePageAsAPdfToTheMailtoHandler_WithStandInMailApp) {
  testing_support::StandInMailApp mail_app;
  const fs::path email_folder = fs::path(std::getenv("XDG_CACHE_HOME")) / "app.wendrosil.desktop" / "email";
  const fs::path pdf = email_folder / "Acme Inc. Invoice 1001_2.pdf";

  auto output = testing_support::make_temp_dir("email") / "output.txt";
  int status = testing_support::run_program(
      {"timeout", "120", "xvfb-run", "-a", "dbus-run-session", "--", testing_support::program_path(), "--eval-after-boot", kEmailScript},
      output);
  const std::string printed = "\n" + testing_support::read_text(output);
  ASSERT_EQ(status, 0) << printed;
  EXPECT_NE(printed.find("\nsaved " + pdf.string() + "\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("\ncomposed 200 null"), std::string::npos) << printed;

  // Poppler reads the document back from the PDF.
  auto document = testing_support::open_pdf(pdf);
  ASSERT_TRUE(document);
  ASSERT_GE(document->pages(), 1);
  std::unique_ptr<poppler::page> first(document->create_page(0));
  const std::string text = testing_support::page_text(*first);
  for (const char* words : {"Invoice 1001", "Acme Inc.", "21.44"}) EXPECT_NE(text.find(words), std::string::npos) << text;
  EXPECT_LT(first->page_rect().width(), first->page_rect().height()) << "portrait";
  // Only the finished PDF is left: the temporary file was renamed over it.
  for (const auto& entry : fs::directory_iterator(email_folder)) EXPECT_EQ(entry.path(), pdf);

  auto message = mail_app.wait_for_message();
  ASSERT_TRUE(message) << "the stand-in mail app got nothing";
  EXPECT_EQ(message->to, (std::vector<std::string>{"a@x.com", "b@y.com"}));
  EXPECT_EQ(message->subject, "Invoice 1001 from Acme Inc.");
  EXPECT_EQ(message->attachments, (std::vector<std::string>{pdf.string()}));
}

// The same road from a real printed invoice: the invoice is opened from the
// invoice list, its printed page from the form's "Print / PDF", and "Email"
// pressed there; the customer's e-mail field holds the two addresses among
// empty parts.
TEST(EmailWindowTest, EmailOnAPrintedInvoiceAttachesItsPdf_WithStandInMailApp) {
  testing_support::StandInMailApp mail_app;
  const fs::path email_folder = fs::path(std::getenv("XDG_CACHE_HOME")) / "app.wendrosil.desktop" / "email";
  fs::remove_all(email_folder);

  auto folder = testing_support::make_temp_dir("email-invoice");
  auto run = testing_support::run_window_script(folder, testing_support::window_testdata("email_invoice.js"));
  ASSERT_TRUE(run.ran) << "the window or its script failed:\n" << run.log;
  ASSERT_FALSE(run.answer.is_discarded()) << run.log;
  const std::string company = run.answer.value("company", "");
  EXPECT_EQ(run.answer["printed"], "Invoice");
  EXPECT_EQ(run.answer["result"], "Opened a message to a@x.com, b@y.com in your email app.") << run.answer.dump();

  // "{company} Invoice 1001/2" names the PDF; the slash can't be in a file name.
  const fs::path pdf = email_folder / (company + " Invoice 1001_2.pdf");
  auto document = testing_support::open_pdf(pdf);
  ASSERT_TRUE(document) << pdf;
  std::unique_ptr<poppler::page> first(document->create_page(0));
  const std::string text = testing_support::page_text(*first);
  for (const char* words : {"Invoice #1001/2", "Birch Cafe", "Catering platter", "$21.44"})
    EXPECT_NE(text.find(words), std::string::npos) << words << " not in:\n" << text;
  EXPECT_EQ(text.find("Email"), std::string::npos) << "the toolbar stays off the PDF:\n" << text;

  auto message = mail_app.wait_for_message();
  ASSERT_TRUE(message) << "the stand-in mail app got nothing";
  EXPECT_EQ(message->to, (std::vector<std::string>{"a@x.com", "b@y.com"}));
  EXPECT_EQ(message->subject, "Invoice 1001/2 from " + company);
  EXPECT_NE(message->body.find("Invoice 1001/2 is attached."), std::string::npos) << message->body;
  EXPECT_EQ(message->attachments, (std::vector<std::string>{pdf.string()}));
}

}  // namespace
