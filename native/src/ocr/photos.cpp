// Photos: decoded (the JPEG's EXIF orientation and HEIF's own transformations
// applied), straightened, then recognised.
#include <leptonica/allheaders.h>
#include <libexif/exif-data.h>
#include <libheif/heif.h>

#include <cstdio>
#include <memory>

#include "ocr/image_size.hpp"
#include "ocr/pix.hpp"
#include "ocr/reader.hpp"

namespace ocr {

namespace {

// The EXIF orientation of a JPEG (1 when it has none).
int exif_orientation(const std::string& bytes) {
  ExifData* exif = exif_data_new_from_data(reinterpret_cast<const unsigned char*>(bytes.data()),
                                           static_cast<unsigned int>(bytes.size()));
  if (!exif) return 1;
  int orientation = 1;
  if (ExifEntry* entry = exif_data_get_entry(exif, EXIF_TAG_ORIENTATION); entry && entry->size >= 2)
    orientation = exif_get_short(entry->data, exif_data_get_byte_order(exif));
  exif_data_unref(exif);
  return orientation;
}

// Turns the pixels as the camera meant them to be seen.
PixPtr oriented(PixPtr pix, int orientation) {
  auto rotated = [&](int quarter_turns) { return PixPtr(pixRotateOrth(pix.get(), quarter_turns)); };
  switch (orientation) {
    case 2: return PixPtr(pixFlipLR(nullptr, pix.get()));
    case 3: return rotated(2);
    case 4: return PixPtr(pixFlipTB(nullptr, pix.get()));
    case 5: { auto turned = rotated(1); return PixPtr(pixFlipLR(nullptr, turned.get())); }
    case 6: return rotated(1);
    case 7: { auto turned = rotated(1); return PixPtr(pixFlipTB(nullptr, turned.get())); }
    case 8: return rotated(3);
    default: return pix;
  }
}

// A file refused for the library's reason: the reason goes to standard error
// for diagnosis, the user reads the plain sentence.
lib::Failure not_an_image(const char* library, const char* reason) {
  std::fprintf(stderr, "%s: %s\n", library, reason);
  return lib::fail(kNotAnImageText);
}

lib::Result<PixPtr> decode_heif(const std::string& bytes) {
  std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), &heif_context_free);
  heif_error error = heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr);
  if (error.code != heif_error_Ok) return not_an_image("libheif", error.message);
  heif_image_handle* handle = nullptr;
  error = heif_context_get_primary_image_handle(context.get(), &handle);
  if (error.code != heif_error_Ok) return not_an_image("libheif", error.message);
  std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> owned_handle(handle, &heif_image_handle_release);
  // Measured before a pixel is decoded.
  if (auto sized = check_image_size({heif_image_handle_get_width(handle), heif_image_handle_get_height(handle)});
      !sized)
    return sized.failure();
  heif_image* image = nullptr;
  // Decoding applies the file's rotation and mirroring.
  error = heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr);
  if (error.code != heif_error_Ok) return not_an_image("libheif", error.message);
  std::unique_ptr<heif_image, decltype(&heif_image_release)> owned_image(image, &heif_image_release);
  int stride = 0;
  const uint8_t* rgb = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
  return pix_from_rgb(rgb, heif_image_get_width(image, heif_channel_interleaved),
                      heif_image_get_height(image, heif_channel_interleaved), stride, 3);
}

lib::Result<PixPtr> decode_photo(const std::string& bytes, const std::string& extension) {
  if (extension == ".heic" || extension == ".heif") return decode_heif(bytes);
  // Only formats whose size the header tells are decoded, and only once that
  // size is known to fit.
  auto size = photo_header_size(bytes);
  if (!size) return lib::fail(kNotAnImageText);
  if (auto sized = check_image_size(*size); !sized) return sized.failure();
  PixPtr pix(pixReadMem(reinterpret_cast<const l_uint8*>(bytes.data()), bytes.size()));  // a TIFF's first page
  if (!pix) return lib::fail(kNotAnImageText);
  if (extension == ".jpg" || extension == ".jpeg") return oriented(std::move(pix), exif_orientation(bytes));
  return pix;
}

}  // namespace

lib::Result<std::string> photo_text(const std::string& bytes, const std::string& extension) {
  auto pix = decode_photo(bytes, extension);
  if (!pix) return pix.failure();
  return recognize_image_text(pix->get());
}

}  // namespace ocr
