#pragma once
// Images as the recogniser takes them (leptonica's Pix), owned.
#include <cstdint>
#include <memory>
#include <string>

#include "lib/result.hpp"

struct Pix;

namespace ocr {

struct PixDeleter {
  void operator()(Pix* pix) const;
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

// An image from rows of 8-bit pixels: `channels` 3 (RGB) or 4 (BGRA in
// memory, as a renderer's ARGB32 words are stored), `stride` bytes a row.
lib::Result<PixPtr> pix_from_rgb(const std::uint8_t* data, int width, int height, int stride, int channels);

// Straightens the image, recognises it with a recogniser of its own and puts
// the words back into reading order.
lib::Result<std::string> recognize_image_text(Pix* image);

}  // namespace ocr
