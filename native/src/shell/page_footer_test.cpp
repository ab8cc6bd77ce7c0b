// The footer the print job draws on every page but the cover, read back
// from the PDF it makes.
#include "shell/print_job.hpp"

#include <cairo-pdf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "shell/print_window.hpp"
#include "testing/pdf.hpp"
#include "testing/temp_home.hpp"

namespace {

using testing_support::open_pdf;
using testing_support::page_text;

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
  const shell::PrintFooter footer{"Run Tuesday", true};
  for (int page = 1; page <= 3; ++page) {
    auto foot = shell::page_foot(footer, page, 3);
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

}  // namespace
