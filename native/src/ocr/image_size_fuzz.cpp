// Fuzz target: the size of a picture read from its header, as every reading
// measures it before decoding. Any bytes must be measured or turned away
// without a crash, in time that doesn't grow with the size the header
// claims; a size that passes the check is within the pixel limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ocr/image_size.hpp"

namespace {

void require(bool holds) {
  if (!holds) std::abort();
}

void check(const std::optional<ocr::ImageSize>& size) {
  if (!size) return;
  if (ocr::check_image_size(*size)) {
    require(size->width > 0 && size->height > 0);
    require(size->width * size->height <= ocr::kMaxImagePixels);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check(ocr::photo_header_size(bytes));
  check(ocr::heif_header_size(bytes));
  return 0;
}
