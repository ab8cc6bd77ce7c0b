#pragma once
// Putting recognised words back into reading order: top to bottom, then left
// to right, grouped into lines, so the page's bill, receipt and statement
// readers can work on lines of text whose cells are three spaces apart.
#include <string>
#include <vector>

namespace ocr {

// A recognised piece of text (a word, or a run of words read as one) with its
// box in normalised image coordinates: 0 to 1 across the image, origin at the
// lower-left corner, y growing upwards.
struct RecognizedWord {
  std::string text;
  double center_y = 0;
  double x = 0;
  double height = 0;
};

// A word as the recogniser gives it: its text, its box in pixels (origin at
// the top-left corner) and the text line it was read in.
struct WordBox {
  std::string text;
  int left = 0, top = 0, right = 0, bottom = 0;
  int line = 0;             // words of one text line share this number
  int line_height = 0;      // that line's height in pixels
};

// Runs of consecutive words of one text line whose gaps are at most 1.5 times
// the line's height become one observation (words joined with one space, the
// box their union), in normalised lower-left coordinates.
std::vector<RecognizedWord> observations_of(const std::vector<WordBox>& words, int image_width, int image_height);

// The words in reading order: sorted by centre from the top down (then from
// the left), grouped into lines against each line's first word, each line's
// words left to right joined with three spaces, lines joined with "\n".
std::string assemble_text(std::vector<RecognizedWord> words);

}  // namespace ocr
