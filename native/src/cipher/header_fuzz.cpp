// Fuzzes the company file header reader. The first byte picks the shape: raw
// header bytes (the slots' framing and digests as they come), or the text of
// the two lock-box slots, which the harness frames with their true digests so
// the JSON inside them is reached. The framed header also goes through a file,
// as the opener reads it.
#include <openssl/sha.h>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "cipher/header.hpp"
#include "testing/fuzz_scratch.hpp"

namespace {

void frame_slot(cipher::HeaderBytes& bytes, int index, std::string_view text) {
  if (text.size() >= cipher::kSlotSize - 65) text = text.substr(0, cipher::kSlotSize - 66);
  std::uint8_t* slot = bytes.data() + cipher::kSlotOffsets[index];
  std::memcpy(slot, text.data(), text.size());
  slot[text.size()] = '\n';
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  static const char* digits = "0123456789abcdef";
  for (std::size_t i = 0; i < sizeof digest; ++i) {
    slot[text.size() + 1 + 2 * i] = static_cast<std::uint8_t>(digits[digest[i] >> 4]);
    slot[text.size() + 2 + 2 * i] = static_cast<std::uint8_t>(digits[digest[i] & 15]);
  }
}

void read_through_a_file(const cipher::HeaderBytes& bytes) {
  static const std::filesystem::path path = testing_support::fuzz_scratch_folder("header-fuzz") / "company.wendrosil";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  auto read = cipher::read_company_header(path);
  if (read.has_header() && !cipher::read_lock_box(bytes)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  cipher::HeaderBytes bytes{};
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    std::memcpy(bytes.data(), rest.data(), std::min(rest.size(), bytes.size()));
    (void)cipher::read_lock_box(bytes);
    return 0;
  }
  std::memcpy(bytes.data(), cipher::kHeaderLine, cipher::kHeaderLineSize);
  const auto split = rest.find('\xff');
  frame_slot(bytes, 0, rest.substr(0, split));
  if (split != std::string_view::npos) frame_slot(bytes, 1, rest.substr(split + 1));
  (void)cipher::read_lock_box(bytes);
  read_through_a_file(bytes);
  return 0;
}
