/*
 * Tests the two e-mail commands and the helpers under them: the PDF file name, saving the page as
 * a PDF, splitting recipients, the xdg-email command line, and the checks compose_email makes
 * before it opens a message. Commands run through call_command on a TestApp, with a recording
 * printer in place of the window. The tests ending in _WithStandInMailApp register a mail
 * application first, and the other compose tests rely on there being none. The fixture lays out
 * one permitted file in each folder that compose_email accepts.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "company/company_paths.hpp"
#include "lib/files.hpp"
#include "mail/compose_email.hpp"
#include "mail/save_page_pdf.hpp"
#include "platform/email_app.hpp"
#include "testing/mail_app.hpp"
#include "testing/printer_double.hpp"
#include "testing/test_app.hpp"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using testing_support::call_command;
using testing_support::RecordingPrinterDouble;
using testing_support::TestApp;

// The cases expect every trailing ".pdf" to go before a single one is added, in lower case only:
// "report.PDF" keeps its ending and gains another. A name made of nothing but endings still comes
// out as ".pdf". Each character that isn't kept, and the invalid byte \xff, becomes one
// underscore.
TEST(PdfFileName, KeepsLettersAndDigitsOfAnyScriptAndEndsInOnePdf) {
  const std::pair<std::string, std::string> cases[] = {
      {"Acme Inc. Invoice 1001/2.pdf.pdf", "Acme Inc. Invoice 1001_2.pdf"},
      {"report.PDF", "report.PDF.pdf"},
      {"Café Ünal 東京 Invoice #7", "Café Ünal 東京 Invoice #7.pdf"},
      {"हिन्दी बिल", "हिन्दी बिल.pdf"},
      {"Smith & Sons: Q-1001", "Smith _ Sons_ Q-1001.pdf"},
      {"../../etc/passwd", ".._.._etc_passwd.pdf"},
      {"tab\there\nnew", "tab_here_new.pdf"},
      {std::string("bad \xff byte"), "bad _ byte.pdf"},
      {".pdf.pdf", ".pdf"},
  };
  for (const auto& [given, expected] : cases) EXPECT_EQ(mail::pdf_file_name(given), expected) << given;
}

TEST(SavePagePdf, HandsTheCachePathToTheWindowAndAnswersIt) {
  TestApp app;
  RecordingPrinterDouble printer;
  // The app holds a plain pointer to the local double, which the test must keep alive for its
  // calls.
  app->printer = &printer;
  const fs::path folder = *app->folders.cache / "email";
  const fs::path expected = folder / "Acme Inc. Invoice 1001_2.pdf";

  auto first = call_command(*app, "save_page_pdf", {{"fileName", "Acme Inc. Invoice 1001/2.pdf.pdf"}});
  ASSERT_TRUE(first && first->ok) << first->value;
  EXPECT_EQ(first->value, json(expected.string()));
  EXPECT_TRUE(fs::is_directory(folder));

  // The earlier PDF of that name goes at once, so the page can't take it for the new one.
  std::ofstream(expected) << "%PDF-1.4 an earlier invoice";
  // This name has no ".pdf" to strip where the first had two, yet both lead to the same path, so
  // the file written just above is the one in the way.
  auto again = call_command(*app, "save_page_pdf", {{"fileName", "Acme Inc. Invoice 1001/2"}});
  ASSERT_TRUE(again && again->ok) << again->value;
  EXPECT_FALSE(fs::exists(expected));
  // Both calls reach the printer as PDF requests with the full path, and neither is recorded as a
  // print job.
  EXPECT_EQ(printer.pdfs, (std::vector<fs::path>{expected, expected}));
  EXPECT_TRUE(printer.jobs.empty());

  // A refusal from the printer must come back as the command's own answer, word for word.
  printer.refusal = "The window is closing.";
  EXPECT_EQ(call_command(*app, "save_page_pdf", {{"fileName", "x"}})->value, "The window is closing.");
}

// No printer is set on this app. The command has to fail before it creates the "email" folder,
// which is why the folder's absence is checked as well as the text.
TEST(SavePagePdf, BrowserModeHasNoWindowAndTouchesNothing) {
  TestApp app;
  auto answer = call_command(*app, "save_page_pdf", {{"fileName", "Invoice 1001"}});
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->ok);
  EXPECT_EQ(answer->value, "current webview is not a WebviewWindow");
  EXPECT_FALSE(fs::exists(*app->folders.cache / "email"));
}

// Only commas separate, so a display name and its angle brackets stay together. In the last case
// the comma is the final character: the loop runs once more at start == size, finds an empty part
// and drops it.
TEST(ComposeEmail, RecipientsAreTheNonBlankPartsOfTo) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {",a@x.com, ,b@y.com", {"a@x.com", "b@y.com"}},
      {"a@x.com", {"a@x.com"}},
      {"", {}},
      {" , ,, ", {}},
      {" Ann <ann@x.com> ,", {"Ann <ann@x.com>"}},
  };
  for (const auto& [to, expected] : cases) EXPECT_EQ(mail::recipients_of(to), expected) << to;
}

// The whole vector is compared, so order counts too. Shell characters such as "$(rm -rf ~)" and
// the newline stay literal inside one element, and an address that begins with a dash still
// follows its own "--to".
TEST(ComposeEmail, TheCommandLineForTheDesktopCarriesEachValueAsOneArgument) {
  platform::EmailDraft draft{{"a@x.com", "-b@y.com"}, "Invoice 1001 from Acme & Co", "Hi;\n$(rm -rf ~)", {"/c/x y.pdf"}};
  EXPECT_EQ(platform::email_command(draft),
            (std::vector<std::string>{"xdg-email", "--utf8", "--subject", "Invoice 1001 from Acme & Co", "--body",
                                      "Hi;\n$(rm -rf ~)", "--to", "a@x.com", "--to", "-b@y.com", "--attach",
                                      "/c/x y.pdf"}));
  // xdg-email refuses empty values: an empty subject or body is left out.
  EXPECT_EQ(platform::email_command({{}, "", "", {"/c/x.pdf"}}),
            (std::vector<std::string>{"xdg-email", "--utf8", "--attach", "/c/x.pdf"}));
}

// Gives each test a PDF in the cache's "email" folder and a file in the open company's
// attachments, both real files on disk because the permission check begins by asking for a regular
// file.
class ComposeEmailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    email_folder = *app->folders.cache / "email";
    fs::create_directories(email_folder);
    pdf = email_folder / "Acme Inc. Invoice 1001.pdf";
    std::ofstream(pdf) << "%PDF-1.4";
    company_path = app.root() / "books" / "Acme.wendrosil";
    app_state::OpenCompany open;
    // The path is the only field of the open company that the attachment check reads.
    open.path = company_path.string();
    app->current_company.set(open);
    // Placed one folder deeper, so the tests also cover files nested below the attachments folder.
    attachment = company::attachments_folder(company_path) / "invoices" / "terms.pdf";
    fs::create_directories(attachment.parent_path());
    std::ofstream(attachment) << "terms";
  }

  // The recipients include empty parts on purpose, so a message that arrives also shows they were
  // dropped.
  std::optional<app_state::Answer> compose(const std::string& attachment_path, json more = nullptr) {
    return call_command(*app, "compose_email",
                        {{"to", ",a@x.com, ,b@y.com"}, {"subject", "Invoice 1001 from Acme"},
                         {"body", "Hi Acme,\n\nInvoice 1001 is attached."}, {"html", "<p>Hi</p>"},
                         {"attachment", attachment_path}, {"more", std::move(more)}});
  }

  TestApp app;
  fs::path email_folder, pdf, company_path, attachment;
};

TEST_F(ComposeEmailTest, OnlyTheDocumentsPdfAndTheCompanysAttachmentsMayGo) {
  const fs::path outside = app.root() / "private.txt";
  std::ofstream(outside) << "secret";
  const fs::path link = email_folder / "looks-inside.pdf";
  // The link sits in a permitted folder and its target is a regular file, so only resolving the
  // link before comparing folders gets it refused.
  fs::create_symlink(outside, link);
  // A neighbour of the company file: sharing the books folder with it isn't enough to be let
  // through.
  const fs::path sibling = app.root() / "books" / "Acme attachments-not" / "x.pdf";
  fs::create_directories(sibling.parent_path());
  std::ofstream(sibling) << "x";

  for (const fs::path& refused : {outside, link, sibling, email_folder / ".." / ".." / "private.txt",
                                  email_folder / "missing.pdf", email_folder}) {
    // The file check comes before the search for an e-mail app, so this answer is expected
    // although none is registered. A file wrongly let through would show as the no-app text
    // instead.
    auto as_attachment = compose(refused.string());
    EXPECT_EQ(as_attachment->value, mail::kOnlyDocumentFilesText) << refused;
    // Two permitted files come first, so the refusal shows that the check goes through the whole
    // list and not just its start.
    auto as_more = compose(pdf.string(), json::array({attachment.string(), refused.string()}));
    EXPECT_EQ(as_more->value, mail::kOnlyDocumentFilesText) << refused;
  }
}

// With a mail app ready to take the message, so that a line break let through
// shows as a message that reached it.
TEST_F(ComposeEmailTest, LineBreaksInRecipientsOrSubjectAreRefused_WithStandInMailApp) {
  testing_support::StandInMailApp mail_app;
  bool any_opened = false;
  for (const auto& [to, subject] : {std::pair{"a@x.com\r\nBcc: spy@z.com", "Invoice 1001"},
                                    std::pair{"a@x.com", "Invoice 1001\nBcc: spy@z.com"},
                                    std::pair{"a@x.com\rb@y.com", "Invoice 1001"}}) {
    auto answer = call_command(*app, "compose_email",
                               {{"to", to}, {"subject", subject}, {"body", "Line one\nLine two"}, {"html", ""},
                                {"attachment", pdf.string()}, {"more", nullptr}});
    ASSERT_TRUE(answer);
    // Remembered across the cases, since a failed EXPECT doesn't end the loop and the message is
    // looked for only after it.
    any_opened = any_opened || answer->ok;
    EXPECT_EQ(answer->value, json(mail::kLineBreakInHeaderText)) << to << " / " << subject;
  }
  // A message let through is shown as the mail app got it (the app starts a
  // moment after the command answers, so it is waited for only then).
  if (auto reached = any_opened ? mail_app.wait_for_message() : std::nullopt) {
    std::string recipients;
    for (const auto& address : reached->to) recipients += "[" + address + "]";
    ADD_FAILURE() << "the mail app got a message to " << recipients << " about [" << reached->subject << "]";
  }
}

// Both files are permitted and the header fields have no line breaks, so the command gets as far
// as looking for an app.
TEST_F(ComposeEmailTest, WithoutAnEmailAppTheUserIsToldToChooseOne) {
  // The test's own XDG folders name no mailto handler, and neither does the system.
  auto answer = compose(pdf.string(), json::array({attachment.string()}));
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->ok);
  EXPECT_EQ(answer->value, mail::kNoEmailAppText);
}

// A stand-in mail application registered as the desktop's mailto handler in
// the test's XDG folders gets the message: this runs the real xdg-email.
TEST_F(ComposeEmailTest, OpensTheMessageInTheRegisteredEmailApp_WithStandInMailApp) {
  // Must exist before compose runs, because the command looks for an e-mail app before it opens
  // the draft.
  testing_support::StandInMailApp mail_app;
  auto answer = compose(pdf.string(), json::array({attachment.string()}));
  ASSERT_TRUE(answer && answer->ok) << answer->value;
  EXPECT_EQ(answer->value, json(nullptr));

  auto message = mail_app.wait_for_message();
  ASSERT_TRUE(message) << "the stand-in mail app got nothing";
  EXPECT_EQ(message->to, (std::vector<std::string>{"a@x.com", "b@y.com"}));
  EXPECT_EQ(message->subject, "Invoice 1001 from Acme");
  // The body went in with bare \n and arrives with CRLF, the line break that mailto links use.
  EXPECT_EQ(message->body, "Hi Acme,\r\n\r\nInvoice 1001 is attached.");
  // The main attachment comes first and the files from "more" follow, the order in which
  // compose_email adds them to the draft.
  EXPECT_EQ(message->attachments, (std::vector<std::string>{pdf.string(), attachment.string()}));
}

}  // namespace
