#include "ocr/image_size.hpp"

#include <leptonica/allheaders.h>
#include <libheif/heif.h>

#include <memory>
#include <mutex>

namespace ocr {

namespace {

// Leptonica's complaints about a damaged header go nowhere: the caller
// answers for itself.
void quiet_leptonica_headers() {
  static std::once_flag once;
  std::call_once(once, [] { setMsgSeverity(L_SEVERITY_NONE); });
}

// The formats whose header leptonica reads without decoding the pixels. Any
// other format it knows (GIF among them) is read whole to learn its size, so
// it is not read at all.
bool header_only_format(l_int32 format) {
  return format == IFF_PNG || format == IFF_JFIF_JPEG || format == IFF_WEBP || L_FORMAT_IS_TIFF(format);
}

}  // namespace

std::optional<ImageSize> photo_header_size(std::string_view bytes) {
  quiet_leptonica_headers();
  // The format is told from the first 12 bytes, which must be there.
  if (bytes.size() < 12) return std::nullopt;
  const auto* data = reinterpret_cast<const l_uint8*>(bytes.data());
  l_int32 format = IFF_UNKNOWN;
  if (findFileFormatBuffer(data, &format) != 0 || !header_only_format(format)) return std::nullopt;
  l_int32 width = 0, height = 0, bits = 0, samples = 0, colormap = 0;
  if (pixReadHeaderMem(data, bytes.size(), &format, &width, &height, &bits, &samples, &colormap) != 0)
    return std::nullopt;
  return ImageSize{width, height};
}

std::optional<ImageSize> heif_header_size(std::string_view bytes) {
  std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), &heif_context_free);
  if (!context) return std::nullopt;
  // Reading the boxes decodes no pixels.
  if (heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr).code !=
      heif_error_Ok)
    return std::nullopt;
  heif_image_handle* handle = nullptr;
  if (heif_context_get_primary_image_handle(context.get(), &handle).code != heif_error_Ok) return std::nullopt;
  ImageSize size{heif_image_handle_get_width(handle), heif_image_handle_get_height(handle)};
  heif_image_handle_release(handle);
  return size;
}

lib::Status check_image_size(const ImageSize& size) {
  if (size.width <= 0 || size.height <= 0) return lib::fail(kNotAnImageText);
  // Each side is at most 2^31, so the product fits.
  if (size.width * size.height > kMaxImagePixels) return lib::fail(kImageTooLargeText);
  return {};
}

}  // namespace ocr
