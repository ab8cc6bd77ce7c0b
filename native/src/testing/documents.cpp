/*
 * Writes sample PDFs and pictures to disk and scores text read back from such documents against
 * the expected text. Source images are decoded into 32-bit pixels and copied one by one into the
 * buffer cairo or libheif wants. The HEIC with a false size is made by encoding a small blank
 * picture and then overwriting bytes of the finished file. Scoring and line lookup both collapse
 * blanks first, so differences in spacing width don't count.
 */
#include "testing/documents.hpp"

#include <cairo-pdf.h>
#include <cairo.h>
#include <leptonica/allheaders.h>
#include <libheif/heif.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "testing/build_paths.hpp"

namespace testing_support {

namespace fs = std::filesystem;

namespace {

// In points, 72 to the inch: 8.5 by 11 inches.
constexpr double kLetterWidth = 612, kLetterHeight = 792;

// Leading and trailing blanks go and each run inside becomes one space, line ends included: "
// Oat\t Milk\n" gives "Oat Milk".
std::string collapsed(const std::string& text) {
  std::string out;
  for (char c : text) {
    bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    if (blank) {
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Owns its Pix and must not be copied, since both copies would destroy the same one. rgb_pixels
// returns it without a copy, as a braced value built in the caller's variable.
struct PixHolder {
  Pix* pix;
  ~PixHolder() { pixDestroy(&pix); }
};

// The image as 32-bit RGB pixels.
PixHolder rgb_pixels(const fs::path& image) {
  Pix* read = pixRead(image.c_str());
  if (!read) throw std::runtime_error("can't read " + image.string());
  // The conversion gives a Pix with its own ownership, so the one that was read is released at
  // once.
  Pix* rgb = pixConvertTo32(read);
  pixDestroy(&read);
  return {rgb};
}

// Calls fn(x, y, red, green, blue) for every pixel.
template <class Fn>
void for_each_rgb(Pix* pix, Fn fn) {
  for (int y = 0; y < static_cast<int>(pixGetHeight(pix)); ++y)
    for (int x = 0; x < static_cast<int>(pixGetWidth(pix)); ++x) {
      l_int32 r, g, b;
      l_uint32 pixel;
      pixGetPixel(pix, x, y, &pixel);
      extractRGBValues(pixel, &r, &g, &b);
      fn(x, y, r, g, b);
    }
}

}  // namespace

fs::path ocr_fixture(const std::string& name) { return fs::path(source_dir()) / "native/src/ocr/testdata" / name; }

// The amounts add up: 4.29 + 6.50 + 29.99 = 40.78, and 2.79 tax makes 43.57.
const std::vector<std::string>& receipt_lines() {
  static const std::vector<std::string> lines{
      "BRAMBLEWOOD GROCERY", "418 Alder Lane, Fernridge", "03/14/2025 10:42 AM", "Oat Milk 1L 4.29",
      "Sourdough Loaf 6.50", "Coffee Beans 1kg 29.99", "SUBTOTAL 40.78", "TAX 2.79", "TOTAL 43.57",
      "Thank you for shopping!"};
  return lines;
}

void write_text_pdf(const fs::path& pdf, const std::vector<std::vector<std::string>>& pages) {
  cairo_surface_t* surface = cairo_pdf_surface_create(pdf.c_str(), kLetterWidth, kLetterHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 14);
  for (const auto& lines : pages) {
    double y = 72;
    for (const auto& line : lines) {
      cairo_move_to(cr, 72, y);
      cairo_show_text(cr, line.c_str());
      y += 22;
    }
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

void write_scanned_pdf(const fs::path& pdf, const fs::path& jpeg, int pages) {
  PixHolder rgb = rgb_pixels(jpeg);
  int width = pixGetWidth(rgb.pix), height = pixGetHeight(rgb.pix);
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  int stride = cairo_image_surface_get_stride(image);
  for_each_rgb(rgb.pix, [&](int x, int y, int r, int g, int b) {
    // This cairo format holds a pixel as one native 32-bit number, red highest: 18, 52, 86 becomes
    // 0x123456. Rows are found by the stride, which cairo chooses.
    reinterpret_cast<uint32_t*>(data + y * stride)[x] = (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
  });
  cairo_surface_mark_dirty(image);
  // The PDF keeps the JPEG's own bytes, as a scanner's PDF does.
  std::ifstream in(jpeg, std::ios::binary);
  // On the heap because cairo keeps the pointer, not a copy; the callback deletes the string when
  // cairo lets go of the data.
  auto* bytes = new std::string(std::istreambuf_iterator<char>(in), {});
  cairo_surface_set_mime_data(image, CAIRO_MIME_TYPE_JPEG, reinterpret_cast<const unsigned char*>(bytes->data()),
                              bytes->size(), [](void* kept) { delete static_cast<std::string*>(kept); }, bytes);

  cairo_surface_t* surface = cairo_pdf_surface_create(pdf.c_str(), kLetterWidth, kLetterHeight);
  cairo_t* cr = cairo_create(surface);
  // Leaves 36 points on every side and keeps the proportions. For 1700 by 2200 pixels the factors
  // are 540/1700 = 0.318 and 720/2200 = 0.327, so the smaller one makes both sides fit.
  double scale = std::min((kLetterWidth - 72) / width, (kLetterHeight - 72) / height);
  for (int page = 0; page < pages; ++page) {
    // Without the save and restore, each page would add its shift and scale to those of the page
    // before.
    cairo_save(cr);
    cairo_translate(cr, 36, 36);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  cairo_surface_destroy(image);
}

void write_blank_picture(const fs::path& path, int width, int height, const std::string& format) {
  // One bit per pixel is what the G4 compression below requires, and it keeps huge pictures small
  // in memory: 10000 by 10000 takes about 12.5 MB.
  Pix* pix = pixCreate(width, height, 1);  // all bits 0: white
  if (!pix) throw std::runtime_error("no memory for a blank picture");
  // Anything but "png" gives a TIFF; the extension of the path is not looked at.
  const l_int32 kind = format == "png" ? IFF_PNG : IFF_TIFF_G4;
  const l_int32 written = pixWrite(path.c_str(), pix, kind);
  pixDestroy(&pix);
  if (written != 0) throw std::runtime_error("couldn't write " + path.string());
}

void write_heic(const fs::path& heic, const fs::path& image_path) {
  PixHolder rgb = rgb_pixels(image_path);
  int width = pixGetWidth(rgb.pix), height = pixGetHeight(rgb.pix);
  heif_image* image = nullptr;
  heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
  heif_image_add_plane(image, heif_channel_interleaved, width, height, 8);
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
  for_each_rgb(rgb.pix, [&](int x, int y, int r, int g, int b) {
    // Three bytes per pixel, but rows are a stride apart, which can be more than width * 3.
    uint8_t* p = plane + y * stride + x * 3;
    p[0] = r, p[1] = g, p[2] = b;
  });
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
  heif_encoder_set_lossy_quality(encoder, 90);
  heif_error error = heif_context_encode_image(context, image, encoder, nullptr, nullptr);
  heif_encoder_release(encoder);
  // Written only if the encoding worked; error then holds the first failure of the two, and it is
  // thrown after everything is released.
  if (error.code == heif_error_Ok) error = heif_context_write_to_file(context, heic.c_str());
  heif_context_free(context);
  heif_image_release(image);
  if (error.code != heif_error_Ok) throw std::runtime_error(std::string("HEIC encoding failed: ") + error.message);
}

void write_heic_stating_size(const fs::path& heic, int width, int height) {
  // Placed beside the target: photo.heic gives photo.small.png.
  const fs::path small = fs::path(heic).replace_extension(".small.png");
  write_blank_picture(small, 64, 64, "png");
  write_heic(heic, small);
  fs::remove(small);
  std::string bytes;
  {
    std::ifstream in(heic, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The image spatial extents box: its type, four bytes of version and
  // flags, then the width and the height, big-endian.
  const auto at = bytes.find("ispe");
  // Counted from the type, the width is at +8 and the height at +12, so the box must reach +16
  // before anything is overwritten.
  if (at == std::string::npos || at + 16 > bytes.size()) throw std::runtime_error("no ispe box in the HEIC");
  for (int i = 0; i < 4; ++i) {
    // Highest byte first: a width of 20000 is written as 00 00 4e 20. The coded picture itself
    // stays 64 by 64.
    bytes[at + 8 + i] = static_cast<char>((static_cast<std::uint32_t>(width) >> (24 - 8 * i)) & 0xff);
    bytes[at + 12 + i] = static_cast<char>((static_cast<std::uint32_t>(height) >> (24 - 8 * i)) & 0xff);
  }
  std::ofstream(heic, std::ios::binary | std::ios::trunc) << bytes;
}

// The edit distance divided by the expected length, both in bytes: "TOTAL 48.57" for "TOTAL 43.57"
// is 1/11, about 0.09. Much extra text can take it above 1.
double character_error_rate(const std::string& expected, const std::string& read) {
  std::string a = collapsed(expected), b = collapsed(read);
  std::vector<std::size_t> row(b.size() + 1);
  // One row of the distance table is enough. At first it holds the cost of making each beginning
  // of b from nothing, and after round i the cost from the first i bytes of a.
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Kept before it is overwritten, because the next column needs it as its diagonal.
      std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  // With nothing expected there is no length to divide by, so reading nothing scores 0 and reading
  // anything scores 1.
  return a.empty() ? (b.empty() ? 0.0 : 1.0) : static_cast<double>(row[b.size()]) / a.size();
}

std::string line_starting_with(const std::string& text, const std::string& label) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // The line is collapsed before the comparison, so an indented "  TOTAL   43.57" is found by
    // "TOTAL", while a SUBTOTAL line above it is passed over. The first match wins.
    std::string plain = collapsed(line);
    if (plain.starts_with(label)) return plain;
  }
  return "";
}

}  // namespace testing_support
