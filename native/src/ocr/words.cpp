/*
 * Turns the recogniser's word boxes into lines of text in two passes. observations_of first joins
 * close neighbours of one text line into runs and converts their pixel boxes to fractions of the
 * image with y growing upwards. assemble_text then ignores the recogniser's line numbers and
 * regroups the runs by height on the page, so a label and a distant amount can share a line.
 */
#include "ocr/words.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

namespace ocr {

namespace {

// IEEE 754 totalOrder as an integer key: -NaN < -inf < … < -0 < +0 < … < +inf
// < +NaN, so sorting never depends on how NaN compares.
std::int64_t total_order_key(double value) {
  auto bits = std::bit_cast<std::int64_t>(value);
  // Flipping all but the sign bit reverses the order of negatives. -0.0 becomes -1, just below the
  // 0 of +0.0.
  return bits < 0 ? bits ^ INT64_MAX : bits;
}

struct Run {
  std::string text;
  int left, top, right, bottom, line, line_height;
};

RecognizedWord normalised(const Run& run, double width, double height) {
  // Top 98 and bottom 120 in an image 400 high give a height of 0.055 and a centre of 0.7 + 0.0275
  // = 0.7275.
  double box_height = (run.bottom - run.top) / height;
  double bottom_from_below = 1.0 - run.bottom / height;
  return {run.text, bottom_from_below + 0.5 * box_height, run.left / width, box_height};
}

}  // namespace

std::vector<RecognizedWord> observations_of(const std::vector<WordBox>& words, int image_width, int image_height) {
  std::vector<RecognizedWord> observations;
  if (image_width <= 0 || image_height <= 0) return observations;
  std::optional<Run> run;
  for (const auto& word : words) {
    if (word.text.empty()) continue;
    // Overlapping words have a negative gap and join too. Only the latest run is compared, so
    // words must arrive in reading order.
    bool joins = run && run->line == word.line && word.left - run->right <= 1.5 * word.line_height;
    if (joins) {
      run->text += " " + word.text;
      run->left = std::min(run->left, word.left);
      run->top = std::min(run->top, word.top);
      run->right = std::max(run->right, word.right);
      run->bottom = std::max(run->bottom, word.bottom);
      continue;
    }
    if (run) observations.push_back(normalised(*run, image_width, image_height));
    run = Run{word.text, word.left, word.top, word.right, word.bottom, word.line, word.line_height};
  }
  if (run) observations.push_back(normalised(*run, image_width, image_height));
  return observations;
}

std::string assemble_text(std::vector<RecognizedWord> words) {
  std::stable_sort(words.begin(), words.end(), [](const RecognizedWord& a, const RecognizedWord& b) {
    auto ya = total_order_key(a.center_y), yb = total_order_key(b.center_y);
    if (ya != yb) return ya > yb;
    return total_order_key(a.x) < total_order_key(b.x);
  });
  std::vector<std::vector<RecognizedWord>> lines;
  for (auto& word : words) {
    if (!lines.empty()) {
      // Comparing with the first word, not the latest, keeps a slanting row from chaining into the
      // next line.
      const RecognizedWord& anchor = lines.back().front();
      // fmax takes the number over a NaN; any comparison with NaN is false,
      // and the word then starts a line of its own.
      if (std::fmax(anchor.height, word.height) * 0.5 > std::fabs(anchor.center_y - word.center_y)) {
        lines.back().push_back(std::move(word));
        continue;
      }
    }
    lines.push_back({std::move(word)});
  }
  std::string text;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    auto& line = lines[n];
    // The first sort put slightly higher words ahead wherever they stood across the page.
    std::stable_sort(line.begin(), line.end(), [](const RecognizedWord& a, const RecognizedWord& b) {
      return total_order_key(a.x) < total_order_key(b.x);
    });
    if (n > 0) text += "\n";
    for (std::size_t i = 0; i < line.size(); ++i) text += (i ? "   " : "") + line[i].text;
  }
  return text;
}

}  // namespace ocr
