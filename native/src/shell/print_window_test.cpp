/*
 * Checks the print command from its arguments to the job a printer receives, then the title and
 * page-foot helpers on their own. The command tests go through call_command with a recording
 * double in place of the window's printer, so no dialog or display is involved. The helper tests
 * build a PrintJob directly. The footer they store is process-wide and outlasts each case, so a
 * value must be stored before it is read back.
 */
#include "shell/print_window.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app_state/app_state.hpp"
#include "testing/printer_double.hpp"
#include "testing/test_app.hpp"

namespace {

using json = nlohmann::ordered_json;
using testing_support::call_command;
using testing_support::RecordingPrinterDouble;
using testing_support::TestApp;

// The footer is well formed, so the failure can only come from the app having no printer:
// print_window reads its arguments first and checks the printer second.
TEST(PrintWindowTest, WithoutANativeWindowTheCommandFails) {
  TestApp app;
  auto answer = call_command(*app, "print_window", {{"footer", "Run Tuesday"}});
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->ok);
  EXPECT_EQ(answer->value, json("current webview is not a WebviewWindow"));
}

TEST(PrintWindowTest, HandsTheJobToThePrinterDoubleAndAnswersNull) {
  TestApp app;
  RecordingPrinterDouble printer;
  // The app is given a plain pointer, so the double has to stay alive for every call made below.
  app->printer = &printer;

  auto plain = call_command(*app, "print_window", {{"landscape", nullptr}, {"coverPage", nullptr}});
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->ok);
  EXPECT_EQ(plain->value, json(nullptr));

  auto full = call_command(*app, "print_window",
                           {{"landscape", true}, {"title", "Profit & Loss- 2025-Q1"}, {"footer", "Run Tuesday"},
                            {"coverPage", true}});
  ASSERT_TRUE(full);
  EXPECT_TRUE(full->ok);

  // Stops the test here on a wrong count, since the checks below index both jobs.
  ASSERT_EQ(printer.jobs.size(), 2u);
  // Null or missing flags are portrait without a cover page.
  EXPECT_FALSE(printer.jobs[0].landscape);
  EXPECT_FALSE(printer.jobs[0].cover_page);
  EXPECT_EQ(printer.jobs[0].title, std::nullopt);
  // An absent footer stays absent in the job; it becomes an empty text only when
  // remember_print_footer stores it.
  EXPECT_EQ(printer.jobs[0].footer, std::nullopt);

  EXPECT_TRUE(printer.jobs[1].landscape);
  EXPECT_TRUE(printer.jobs[1].cover_page);
  EXPECT_EQ(printer.jobs[1].title, "Profit & Loss- 2025-Q1");
  EXPECT_EQ(printer.jobs[1].footer, "Run Tuesday");
}

TEST(PrintWindowTest, RefusalsReachThePageAsTheirOwnText) {
  TestApp app;
  RecordingPrinterDouble printer;
  printer.refusal = "The window is closing.";
  app->printer = &printer;
  auto refused = call_command(*app, "print_window", json::object());
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused->ok);
  EXPECT_EQ(refused->value, json("The window is closing."));

  // A malformed argument never reaches the printer.
  printer.refusal.reset();
  // A text is not a boolean, so reading the arguments fails before print_window looks at the
  // printer.
  auto malformed = call_command(*app, "print_window", {{"landscape", "yes"}});
  ASSERT_TRUE(malformed);
  EXPECT_FALSE(malformed->ok);
  EXPECT_TRUE(malformed->value.get<std::string>().starts_with("invalid args `landscape` for command `print_window`"))
      << malformed->value;
  // The list is not cleared between the calls, so this covers the refused job as well as the
  // malformed one.
  EXPECT_TRUE(printer.jobs.empty());
}

TEST(PrintWindowTest, JobTitleIsTrimmedAndBlankMeansNone) {
  struct Case {
    std::optional<std::string> title;
    std::optional<std::string> job_title;
  };
  for (const auto& c : std::vector<Case>{{std::nullopt, std::nullopt},
                                         {"", std::nullopt},
                                         {"   \t ", std::nullopt},
                                         {"  Profit & Loss- 2025-Q1 ", "Profit & Loss- 2025-Q1"}}) {
    // Only the ends are trimmed: the last case loses its outer blanks but keeps the spaces between
    // its words.
    app_state::PrintJob job;
    job.title = c.title;
    EXPECT_EQ(shell::print_job_title(job), c.job_title) << c.title.value_or("(none)");
  }
}

// What each page's foot shows after a job stored its footer.
TEST(PrintWindowTest, PageFootFollowsTheLatestJobsFooterAndCoverPage) {
  struct Case {
    std::optional<std::string> footer;
    bool cover_page;
    int page;
    int pages;
    std::string shown_footer;
    std::string page_text;
  };
  const std::vector<Case> cases = {
      {"Run Tuesday", false, 1, 3, "Run Tuesday", "Page 1 of 3"},
      {"  Run Tuesday\n", false, 3, 3, "Run Tuesday", "Page 3 of 3"},
      // A blank or missing footer draws neither the footer nor page numbers.
      {"   ", false, 2, 3, "", ""},
      {std::nullopt, false, 2, 3, "", ""},
      {std::nullopt, true, 2, 3, "", ""},
      // A cover page carries nothing; the pages after it count it.
      {"Run Tuesday", true, 1, 3, "", ""},
      {"Run Tuesday", true, 2, 3, "Run Tuesday", "Page 2 of 3"},
  };
  for (const auto& c : cases) {
    app_state::PrintJob job;
    job.footer = c.footer;
    job.cover_page = c.cover_page;
    // Replaces what the previous case stored: the blank footer in the third case must clear the
    // "Run Tuesday" left by the second, or page 2 would still show it.
    shell::remember_print_footer(job);
    auto foot = shell::page_foot(shell::current_print_footer(), c.page, c.pages);
    SCOPED_TRACE("footer '" + c.footer.value_or("(none)") + "', cover " + std::to_string(c.cover_page) + ", page " +
                 std::to_string(c.page));
    EXPECT_EQ(foot.footer, c.shown_footer);
    EXPECT_EQ(foot.page_text, c.page_text);
  }
}

}  // namespace
