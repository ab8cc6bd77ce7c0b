#include "shell/print_job.hpp"

#include <cairo-pdf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/print_window.hpp"
#include "testing/build_paths.hpp"
#include "testing/pdf.hpp"
#include "testing/program.hpp"
#include "testing/temp_home.hpp"

namespace {

using testing_support::open_pdf;
using testing_support::page_text;
using testing_support::read_text;
using testing_support::run_program;

// The box around every word of the page that is part of the given text.
std::vector<poppler::rectf> word_boxes(const poppler::page& page, const std::string& words) {
  std::vector<poppler::rectf> boxes;
  for (auto& box : page.text_list()) {
    auto bytes = box.text().to_utf8();
    std::string word(bytes.begin(), bytes.end());
    if (!word.empty() && words.find(word) != std::string::npos) boxes.push_back(box.bbox());
  }
  return boxes;
}

TEST(PageFooterTest, CoverPageIsBareAndLaterPagesCarryFooterAndNumberAtTheFoot) {
  const double width = 612, height = 792;  // letter, in points
  auto pdf = testing_support::make_temp_dir("footer") / "pages.pdf";
  cairo_surface_t* surface = cairo_pdf_surface_create(pdf.c_str(), width, height);
  cairo_t* cr = cairo_create(surface);
  const lib::PrintFooter footer{"Run Tuesday", true};
  for (int page = 1; page <= 3; ++page) {
    auto foot = lib::page_foot(footer, page, 3);
    shell::draw_page_footer(cr, width, height, foot.footer, foot.page_text);
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);

  auto document = open_pdf(pdf);
  ASSERT_TRUE(document);
  ASSERT_EQ(document->pages(), 3);
  std::unique_ptr<poppler::page> cover(document->create_page(0));
  EXPECT_EQ(page_text(*cover).find_first_not_of(" \n\f"), std::string::npos) << page_text(*cover);

  for (int page = 2; page <= 3; ++page) {
    std::unique_ptr<poppler::page> printed(document->create_page(page - 1));
    std::string text = page_text(*printed);
    std::string number = "Page " + std::to_string(page) + " of 3";
    EXPECT_NE(text.find("Run Tuesday"), std::string::npos) << text;
    EXPECT_NE(text.find(number), std::string::npos) << text;

    // Both sit in the band 18 to 32 pt above the bottom edge, inside the side
    // insets: the footer about the middle, the number against the right inset.
    auto footer_words = word_boxes(*printed, "Run Tuesday");
    auto number_words = word_boxes(*printed, number);
    ASSERT_EQ(footer_words.size(), 2u);
    ASSERT_EQ(number_words.size(), 4u);
    for (const auto& box : footer_words) {
      EXPECT_GE(box.top(), height - 32 - 1);
      EXPECT_LE(box.bottom(), height - 18 + 1);
    }
    double footer_middle = (footer_words.front().left() + footer_words.back().right()) / 2;
    EXPECT_NEAR(footer_middle, width / 2, 3);
    EXPECT_NEAR(number_words.back().right(), width - 36, 3);
    EXPECT_GE(number_words.back().top(), height - 32 - 1);
  }
}

// The real window under a virtual display prints its page through the whole
// job; the print dialog, which needs a person, is replaced by exporting to a
// file (--print-to), so this runs on the export double of the dialog.
TEST(PrintWindowJobTest, WindowPrintsItsPageWithFooterThroughTheExportDouble) {
  // The printout goes into the application's cache folder, where the page may
  // ask for its size while it waits for it.
  auto cache = std::filesystem::path(std::getenv("XDG_CACHE_HOME")) / "app.wendrosil.desktop";
  std::filesystem::create_directories(cache);
  auto printout = cache / "printout.pdf";
  auto script =
      "const call = async (name, args) => {"
      "  const response = await fetch('/ipc/' + encodeURIComponent(name), {method: 'POST',"
      "    headers: {'Content-Type': 'application/json'}, body: JSON.stringify(args)});"
      "  return response.status + ' ' + await response.text();"
      "};"
      "const answer = await call('print_window', {landscape: true, footer: 'Run Tuesday',"
      "  title: 'Profit & Loss- 2025-Q1'});"
      "for (let i = 0; i < 300; i++) {"
      "  if ((await call('file_size', {path: " +
      nlohmann::json(printout.string()).dump() +
      "})) !== '200 0') return answer;"
      "  await new Promise((done) => setTimeout(done, 100));"
      "}"
      "return 'no printout; print_window answered ' + answer;";
  auto output = testing_support::make_temp_dir("print") / "output.txt";
  int status = run_program({"timeout", "120", "xvfb-run", "-a", "dbus-run-session", "--", testing_support::program_path(), "--print-to",
                            printout.string(), "--eval-after-boot", script},
                           output);
  ASSERT_EQ(status, 0) << read_text(output);
  // The session's own services print to the same output; the script's answer is one line of it.
  EXPECT_NE(("\n" + read_text(output)).find("\n200 null\n"), std::string::npos) << read_text(output);

  auto document = open_pdf(printout);
  ASSERT_TRUE(document);
  ASSERT_GE(document->pages(), 1);
  std::unique_ptr<poppler::page> first(document->create_page(0));
  auto size = first->page_rect();
  EXPECT_GT(size.width(), size.height()) << "landscape";
  std::string text = page_text(*first);
  EXPECT_NE(text.find("Run Tuesday"), std::string::npos) << text;
  EXPECT_NE(text.find("Page 1 of " + std::to_string(document->pages())), std::string::npos) << text;
  // The page's own words came through too, not only the foot.
  EXPECT_GT(std::count_if(text.begin(), text.end(), [](unsigned char c) { return std::isalpha(c); }), 40) << text;

  // The web view's own printout was a temporary file.
  for (const auto& entry : std::filesystem::directory_iterator(cache))
    EXPECT_FALSE(entry.path().filename().string().starts_with("print-")) << entry.path();
}

}  // namespace
