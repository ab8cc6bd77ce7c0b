#pragma once
// The size of a picture as its header states it, read before any pixel is
// decoded: a small file can unpack to billions of pixels (a decompression
// bomb), which would take minutes and gigabytes before the reading could
// refuse it. Every picture read for its text is measured here first.
#include <cstdint>
#include <optional>
#include <string_view>

#include "lib/result.hpp"

namespace ocr {

inline constexpr std::int64_t kMaxImagePixels = 50'000'000;  // 50 megapixels: a page scanned at 600 dpi is 34
inline constexpr const char* kNotAnImageText = "Couldn't read the file: it isn't an image that can be read.";
inline constexpr const char* kImageTooLargeText =
    "Couldn't read the file: the picture is larger than 50 megapixels.";

struct ImageSize {
  std::int64_t width = 0;
  std::int64_t height = 0;
};

// PNG, JPEG, TIFF (its first page) and WebP, told by their content rather
// than the file's name; none for anything else, and for a header that can't
// be read. Only the header is read.
std::optional<ImageSize> photo_header_size(std::string_view bytes);

// HEIC and HEIF: the primary image's size after its rotation, from the
// file's boxes; none when they can't be read.
std::optional<ImageSize> heif_header_size(std::string_view bytes);

// Refuses an empty picture and one over the pixel limit.
lib::Status check_image_size(const ImageSize& size);

}  // namespace ocr
