#include "ocr/pdf.hpp"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "ocr/image_size.hpp"
#include "ocr/pix.hpp"
#include "ocr/reader.hpp"

namespace ocr {

namespace {

// Poppler's complaints about damaged files go nowhere: the reading answers
// for itself.
void quiet_poppler() {
  static std::once_flag once;
  std::call_once(once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

lib::Result<std::unique_ptr<poppler::document>> opened(poppler::document* document) {
  if (!document || document->is_locked()) {
    delete document;
    return lib::fail(kCantOpenPdfText);
  }
  return std::unique_ptr<poppler::document>(document);
}

// A page's text as UTF-8, without the form feed poppler ends a page with:
// pages are joined with line breaks of our own.
std::string page_text(const poppler::page& page) {
  auto bytes = page.text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
  std::string text(bytes.begin(), bytes.end());
  while (!text.empty() && text.back() == '\f') text.pop_back();
  return text;
}

// The page rendered at the resolution that fits its media box into
// 1700 × 2200 pixels (200 dpi for a Letter page).
lib::Result<PixPtr> rendered(const poppler::page& page, int number) {
  poppler::rectf box = page.page_rect(poppler::media_box);
  if (box.width() <= 0 || box.height() <= 0)
    return lib::fail("Couldn't read page " + std::to_string(number) + " of that PDF.");
  double dpi = 72.0 * std::min(kPageWidth / box.width(), kPageHeight / box.height());
  // The rendering fits 1700 × 2200 whatever the page's box says; measured all
  // the same before any pixel is drawn, as every picture is.
  const ImageSize size{static_cast<std::int64_t>(std::ceil(box.width() * dpi / 72.0)),
                       static_cast<std::int64_t>(std::ceil(box.height() * dpi / 72.0))};
  if (auto sized = check_image_size(size); !sized) return sized.failure();
  poppler::page_renderer renderer;
  renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
  renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
  renderer.set_image_format(poppler::image::format_argb32);
  poppler::image image = renderer.render_page(&page, dpi, dpi);
  if (!image.is_valid()) return lib::fail("Couldn't read page " + std::to_string(number) + " of that PDF.");
  return pix_from_rgb(reinterpret_cast<const std::uint8_t*>(image.const_data()), image.width(), image.height(),
                      image.bytes_per_row(), 4);
}

}  // namespace

lib::Result<std::unique_ptr<poppler::document>> open_pdf_file(const std::string& path) {
  quiet_poppler();
  return opened(poppler::document::load_from_file(path));
}

lib::Result<std::unique_ptr<poppler::document>> open_pdf_bytes(std::string_view bytes) {
  quiet_poppler();
  return opened(poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
}

std::string pdf_text_layer(const poppler::document& document) {
  std::string text;
  for (int i = 0; i < document.pages(); ++i) {
    std::unique_ptr<poppler::page> page(document.create_page(i));
    if (i > 0) text += "\n";
    if (page) text += page_text(*page);
  }
  return text;
}

lib::Result<std::string> pdf_document_text(const std::string& path) {
  auto document = open_pdf_file(path);
  if (!document) return document.failure();
  std::vector<std::string> pieces;
  for (int i = 0; i < std::min((*document)->pages(), kRecognisedPdfPages); ++i) {
    std::unique_ptr<poppler::page> page((*document)->create_page(i));
    if (!page) continue;
    auto image = rendered(*page, i + 1);
    if (!image) return image.failure();
    auto text = recognize_image_text(image->get());
    if (!text) return text.failure();
    pieces.push_back(std::move(*text));
  }
  pieces.push_back(pdf_text_layer(**document));
  std::string joined;
  for (std::size_t i = 0; i < pieces.size(); ++i) joined += (i ? "\n" : "") + pieces[i];
  return joined;
}

}  // namespace ocr
