#include "lib/text_blocks.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Pieces of `piece_size` bytes, each of one letter in turn, up to `total`
// bytes: the same text into the blocks and into a plain string.
std::string write_in_pieces(lib::TextBlocks& blocks, std::size_t total, std::size_t piece_size) {
  std::string expected;
  for (std::size_t written = 0, piece = 0; written < total; ++piece) {
    const std::size_t length = std::min(piece_size, total - written);
    const char letter = static_cast<char>('a' + piece % 26);
    if (length == 1) {
      blocks.push_back(static_cast<std::uint8_t>(letter));
      expected += letter;
    } else {
      const std::string text(length, letter);
      blocks.append(text);
      expected += text;
    }
    written += length;
  }
  return expected;
}

// Where the text crosses from one block to the next, and from the small
// blocks to the mapped ones, no byte is lost, doubled or moved.
TEST(TextBlocks, GathersExactlyWhatWasWrittenAcrossBlockEdges) {
  constexpr std::size_t small = lib::TextBlocks::kSmallBlockBytes;
  constexpr std::size_t small_total = small * lib::TextBlocks::kSmallBlocks;
  constexpr std::size_t mapped = lib::TextBlocks::kMappedBlockBytes;
  struct Case {
    const char* name;
    std::size_t total;
    std::size_t piece;
  };
  const Case cases[] = {
      {"nothing", 0, 1},
      {"byte by byte over a small block's edge", small + 3, 1},
      {"a small block exactly", small, small},
      {"pieces that straddle small blocks", 5 * small + 17, 1000},
      {"one byte past the small blocks", small_total + 1, 4096},
      {"byte by byte into the mapped blocks", small_total + 5, 1},
      {"a piece larger than a mapped block", small_total + 3 * mapped + 11, mapped + 7},
  };
  for (const auto& c : cases) {
    lib::TextBlocks blocks;
    const std::string expected = write_in_pieces(blocks, c.total, c.piece);
    EXPECT_EQ(blocks.size(), expected.size()) << c.name;
    const auto whole = blocks.take_whole();
    EXPECT_EQ(whole.size(), whole.capacity()) << c.name;
    EXPECT_TRUE(std::string(whole.begin(), whole.end()) == expected) << c.name;
    // Gathered, the blocks are empty and take new text from the start.
    EXPECT_EQ(blocks.size(), 0u) << c.name;
    blocks.append("[]");
    const auto again = blocks.take_whole();
    EXPECT_EQ(std::string(again.begin(), again.end()), "[]") << c.name;
  }
}

}  // namespace
