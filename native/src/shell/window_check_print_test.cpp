// A check printed from the Print checks dialog in the real desktop window
// (WebKitGTK under a virtual display). The print dialog, which needs a
// person, is replaced by its export double (--print-to); the printout is
// read back with poppler to find the check's fields where the voucher layout
// puts them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/pdf.hpp"
#include "testing/temp_home.hpp"
#include "testing/window_script.hpp"

namespace {

constexpr double kPointsPerInch = 72;

// The box of the first run of words that spells `words`, joined.
std::optional<poppler::rectf> phrase_box(const poppler::page& page, const std::string& words) {
  auto boxes = page.text_list();
  for (size_t i = 0; i < boxes.size(); ++i) {
    std::string joined;
    poppler::rectf box = boxes[i].bbox();
    for (size_t j = i; j < boxes.size() && joined.size() < words.size(); ++j) {
      auto bytes = boxes[j].text().to_utf8();
      if (!joined.empty()) joined += ' ';
      joined += std::string(bytes.begin(), bytes.end());
      box = j == i ? box : poppler::rectf(box.left(), std::min(box.top(), boxes[j].bbox().top()),
                                         boxes[j].bbox().right() - box.left(), box.height());
      if (joined == words) return box;
    }
  }
  return std::nullopt;
}

TEST(WindowCheckPrintTest, CheckPrintsOnLetterWithItsFieldsAtTheLayoutsPositions) {
  auto folder = testing_support::make_temp_dir("check-print");
  auto cache = std::filesystem::path(std::getenv("XDG_CACHE_HOME")) / "app.wendrosil.desktop";
  std::filesystem::create_directories(cache);
  auto printout = cache / "check.pdf";
  std::filesystem::remove(printout);

  auto script = folder / "script.js";
  {
    std::ifstream in(testing_support::window_testdata("check_print.js"));
    std::stringstream body;
    body << in.rdbuf();
    std::ofstream out(script);
    out << "const PRINTOUT = " << nlohmann::json(printout.string()).dump() << ";\n" << body.str();
  }
  auto run = testing_support::run_window_script(folder, script, "--print-to '" + printout.string() + "'");
  ASSERT_TRUE(run.ran) << "the window or its script failed:\n" << run.log;
  ASSERT_FALSE(run.answer.is_discarded()) << run.log;
  EXPECT_EQ(run.answer["banner"], "1 check is waiting to print ($1,234.56).");
  EXPECT_EQ(run.answer["question"], "Did check 1001 to Vern Supply print correctly?");
  ASSERT_GT(run.answer["printout"].get<int>(), 0) << run.answer.dump();

  auto document = testing_support::open_pdf(printout);
  ASSERT_TRUE(document);
  ASSERT_EQ(document->pages(), 1);
  std::unique_ptr<poppler::page> page(document->create_page(0));
  auto size = page->page_rect();
  EXPECT_NEAR(size.width(), 612, 0.5);
  EXPECT_NEAR(size.height(), 792, 0.5);

  // Each field's text starts (or, right-aligned, ends) where the layout puts
  // its box, and its line sits at the box's top.
  struct Field {
    std::string words;
    double left_in;    // left edge of the box, or its right edge when right-aligned
    double top_in;
    bool right_aligned;
  };
  const std::vector<Field> fields = {
      {"Vern Supply", 0.95, 1.2, false},
      {"**1,234.56", 6.8 + 1.3, 1.2, true},
      {"One thousand two hundred thirty-four and 56/100", 0.45, 1.56, false},
      {"03/14/2025", 6.65, 0.72, false},
  };
  for (const auto& field : fields) {
    auto box = phrase_box(*page, field.words);
    ASSERT_TRUE(box) << field.words << " not found in:\n" << testing_support::page_text(*page);
    double x = field.right_aligned ? box->right() : box->left();
    EXPECT_NEAR(x, field.left_in * kPointsPerInch, 2) << field.words;
    EXPECT_NEAR(box->top(), field.top_in * kPointsPerInch, 2) << field.words;
  }
}

}  // namespace
