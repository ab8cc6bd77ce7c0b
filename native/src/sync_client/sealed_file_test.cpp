// The pieces a snapshot travels in: any size seals and opens back exactly,
// and a copy that was cut, changed, extended or sealed with another key
// doesn't open and leaves nothing behind.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "sync_client/sealed_file.hpp"
#include "sync_client/snapshot.hpp"
#include "testing/temp_home.hpp"

namespace sealed_file_checks {

namespace fs = std::filesystem;
using sync_client::kSealedPiece;

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_all(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string random_text(std::size_t size) {
  std::string bytes(size, '\0');
  cipher::random_bytes(std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
  return bytes;
}

class SealedFile : public ::testing::Test {
 protected:
  fs::path folder = testing_support::make_temp_dir("sealed");
  fs::path plain = folder / "plain";
  fs::path sealed = folder / "sealed";
  fs::path opened = folder / "opened";
  cipher::Key key = cipher::random_key();
  void TearDown() override { fs::remove_all(folder); }
};

TEST_F(SealedFile, EverySizeOpensBackExactly) {
  // The sizes sit on both sides of the piece boundary: one byte short of a piece gives a single
  // final piece, exactly one piece gives a full piece and an empty final one, and one byte more
  // gives a final piece of one byte.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, kSealedPiece - 1, kSealedPiece, kSealedPiece + 1,
                           3 * kSealedPiece + 5}) {
    SCOPED_TRACE(size);
    const std::string bytes = random_text(size);
    write_all(plain, bytes);
    ASSERT_TRUE(sync_client::seal_file(key, plain, sealed));
    const std::string sealed_bytes = read_all(sealed);
    EXPECT_TRUE(sealed_bytes.starts_with("WSNAP01\n"));
    // From 64 bytes up, the start of the plain text must not appear in the sealed file. A text of
    // one byte could turn up there by chance, so the smaller sizes compare a search with itself.
    EXPECT_EQ(sealed_bytes.find(bytes.substr(0, 64)), size < 64 ? sealed_bytes.find(bytes) : std::string::npos);
    ASSERT_TRUE(sync_client::open_sealed_file(key, sealed, opened));
    EXPECT_TRUE(read_all(opened) == bytes);
  }
}

TEST_F(SealedFile, AnAlteredCopyDoesntOpenAndLeavesNothing) {
  write_all(plain, random_text(2 * kSealedPiece + 100));
  ASSERT_TRUE(sync_client::seal_file(key, plain, sealed));
  const std::string good = read_all(sealed);
  // Offsets follow the layout: pieces start at byte 32, and each full one takes 1048576 + 17 =
  // 1048593, so the second starts at 1048625 and the last, of 117 bytes, at 2097218.
  const std::size_t piece = kSealedPiece + 17;
  const std::size_t first_piece_at = 8 + 24;
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string flipped = good;
  // The change is in the second piece, so the first has already been opened and written when the
  // failure comes; the partial output must still go.
  flipped[first_piece_at + piece + 10] ^= 1;
  std::string swapped = good.substr(0, first_piece_at) + good.substr(first_piece_at + piece, piece) +
                        good.substr(first_piece_at, piece) + good.substr(first_piece_at + 2 * piece);
  const Case cases[] = {
      {"a byte changed", flipped},
      {"the last piece gone", good.substr(0, first_piece_at + 2 * piece)},
      {"cut inside a piece", good.substr(0, first_piece_at + piece + 1000)},
      {"two pieces swapped", swapped},
      {"bytes after the last piece", good + "x"},
      {"only the header", good.substr(0, first_piece_at)},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_all(sealed, c.bytes);
    // An old file is put in the way, so its absence afterwards shows that it was removed and not
    // merely never written.
    write_all(opened, "left over");
    EXPECT_FALSE(sync_client::open_sealed_file(key, sealed, opened));
    EXPECT_FALSE(fs::exists(opened));
  }
  // The untouched bytes fail with another key and then open with the right one, which pins the
  // refusal on the key.
  write_all(sealed, good);
  EXPECT_FALSE(sync_client::open_sealed_file(cipher::random_key(), sealed, opened));
  EXPECT_TRUE(sync_client::open_sealed_file(key, sealed, opened));
}

// A copy an earlier version sealed as one body still opens.
TEST_F(SealedFile, ACopySealedAsOneBodyOpens) {
  const std::string bytes = random_text(5000);
  // seal_in_place expects room for the nonce in front and the tag behind, and fills both itself.
  std::string body = std::string(cipher::kNonceSize, '\0') + bytes + std::string(cipher::kTagSize, '\0');
  sync_client::seal_in_place(key, body);
  write_all(sealed, body);
  ASSERT_TRUE(sync_client::open_sealed_file(key, sealed, opened));
  EXPECT_TRUE(read_all(opened) == bytes);
}

}  // namespace sealed_file_checks
