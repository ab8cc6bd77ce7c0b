#include "ocr/words.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using ocr::assemble_text;
using ocr::RecognizedWord;

TEST(WordOrderTest, LinesGroupAgainstTheirFirstWord) {
  // "b" is within half the larger height of "a"; "c" is close to "b" but
  // further than that from "a", so it starts a line of its own.
  std::vector<RecognizedWord> words{
      {"c", 0.856, 0.5, 0.02}, {"b", 0.866, 0.3, 0.02}, {"a", 0.875, 0.1, 0.02}, {"bottom", 0.1, 0.0, 0.02}};
  EXPECT_EQ(assemble_text(words), "a   b\nc\nbottom");
}

TEST(WordOrderTest, SameHeightWordsReadLeftToRightWithThreeSpaces) {
  std::vector<RecognizedWord> words{{"43.57", 0.5, 0.8, 0.03}, {"TOTAL", 0.5, 0.1, 0.03}, {"x", 0.5, 0.4, 0.03}};
  EXPECT_EQ(assemble_text(words), "TOTAL   x   43.57");
  EXPECT_EQ(assemble_text({}), "");
}

TEST(WordOrderTest, NaNAndSignedZeroFollowTotalOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A NaN height takes the other word's height; a NaN centre never joins a line.
  EXPECT_EQ(assemble_text({{"a", 0.5, 0.1, nan}, {"b", 0.505, 0.2, 0.02}}), "a   b");
  EXPECT_EQ(assemble_text({{"n", nan, 0.0, 0.02}, {"a", 0.5, 0.1, 0.02}}), "n\na");  // +NaN sorts above +inf
  EXPECT_EQ(assemble_text({{"n", -nan, 0.0, 0.02}, {"a", 0.5, 0.1, 0.02}}), "a\nn");
  EXPECT_EQ(assemble_text({{"right", 0.5, 0.0, 0.02}, {"left", 0.5, -0.0, 0.02}}), "left   right");
}

TEST(WordOrderTest, CloseWordsOfOneLineBecomeOneObservation) {
  // A line 20 px high: a gap of 30 px (1.5 × 20) joins, 31 px does not; the
  // next line never joins.
  std::vector<ocr::WordBox> words{
      {"Oat", 10, 100, 60, 120, 0, 20},  {"Milk", 90, 98, 150, 120, 0, 20}, {"4.29", 181, 100, 240, 120, 0, 20},
      {"TAX", 10, 200, 60, 220, 1, 20},
  };
  auto observations = ocr::observations_of(words, 1000, 400);
  ASSERT_EQ(observations.size(), 3u);
  EXPECT_EQ(observations[0].text, "Oat Milk");
  EXPECT_DOUBLE_EQ(observations[0].x, 0.01);
  EXPECT_DOUBLE_EQ(observations[0].height, 22.0 / 400);
  EXPECT_DOUBLE_EQ(observations[0].center_y, 1.0 - 109.0 / 400);
  EXPECT_EQ(observations[1].text, "4.29");
  EXPECT_EQ(observations[2].text, "TAX");
  EXPECT_EQ(assemble_text(observations), "Oat Milk   4.29\nTAX");
}

}  // namespace
