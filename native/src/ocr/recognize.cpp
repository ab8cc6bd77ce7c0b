#include <leptonica/allheaders.h>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <cmath>
#include <memory>
#include <string_view>
#include <mutex>
#include <vector>

#include "lib/text.hpp"
#include "ocr/image_size.hpp"
#include "ocr/pix.hpp"
#include "ocr/words.hpp"

namespace ocr {

namespace {

// Leptonica reports its own failures on stderr; ours are answered as text.
void quiet_leptonica() {
  static std::once_flag once;
  std::call_once(once, [] { setMsgSeverity(L_SEVERITY_NONE); });
}

constexpr float kLeastWordConfidence = 60;  // tesseract's own 0 to 100

lib::Result<std::vector<WordBox>> read_words(Pix* image) {
  // One thread per reading: readings already run side by side on the blocking
  // pool, and tesseract's own worker threads spin while they wait, which on a
  // busy machine slows every reading down many times over. Tesseract asks for
  // four threads by name; only dynamic adjustment bounds that request by the
  // thread count set here.
  omp_set_dynamic(1);
  omp_set_num_threads(1);
  tesseract::TessBaseAPI api;
  api.SetVariable("debug_file", "/dev/null");  // no resolution guesses and warnings on stderr
  // English data at tesseract's own built-in path (Debian's tesseract-ocr-eng).
  if (api.Init(nullptr, "eng") != 0) return lib::fail("Couldn't read the file: the English text recognition data isn't installed.");
  // One block of text: receipts, bills and statements are read line by line
  // across the page, and the words are put back in order by their boxes.
  api.SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
  api.SetImage(image);
  if (api.Recognize(nullptr) != 0) return lib::fail("Couldn't read the file: the text couldn't be recognised.");

  std::vector<WordBox> words;
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  if (!it || it->Empty(tesseract::RIL_WORD)) return words;
  int line = -1, line_height = 0;
  do {
    if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
      int left, top, right, bottom;
      it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom);
      ++line;
      line_height = bottom - top;
    }
    std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
    std::string_view trimmed = text ? lib::trim_white_space(text.get()) : std::string_view();
    // Edges of the paper and specks of a photo's background come out as
    // "words" the recogniser itself hardly believes in; they are left out.
    if (trimmed.empty() || it->Confidence(tesseract::RIL_WORD) < kLeastWordConfidence) continue;
    WordBox word{std::string(trimmed), 0, 0, 0, 0, line, line_height};
    it->BoundingBox(tesseract::RIL_WORD, &word.left, &word.top, &word.right, &word.bottom);
    words.push_back(std::move(word));
  } while (it->Next(tesseract::RIL_WORD));
  return words;
}

// The image turned level: the skew is searched within ±10° on a black and
// white copy, and any tilt of a tenth of a degree or more is turned away.
// Leptonica's own deskew asks for more confidence than a photo of a short
// receipt gives, and leaves such photos tilted.
PixPtr straightened(Pix* gray) {
  PixPtr binary(pixConvertTo1(gray, 130));
  l_float32 angle = 0, confidence = 0;
  if (!binary || pixFindSkewSweepAndSearch(binary.get(), &angle, &confidence, 2, 2, 10.0, 1.0, 0.01) != 0 ||
      confidence < 1.5 || std::fabs(angle) < 0.1)
    return PixPtr(pixClone(gray));
  return PixPtr(pixRotate(gray, static_cast<l_float32>(angle * M_PI / 180.0), L_ROTATE_AREA_MAP, L_BRING_IN_WHITE, 0, 0));
}

}  // namespace

void PixDeleter::operator()(Pix* pix) const { pixDestroy(&pix); }

lib::Result<PixPtr> pix_from_rgb(const std::uint8_t* data, int width, int height, int stride, int channels) {
  if (!data || width <= 0 || height <= 0) return lib::fail("Couldn't read the file: the image is empty.");
  if (auto sized = check_image_size({width, height}); !sized) return sized.failure();
  PixPtr pix(pixCreate(width, height, 8));
  if (!pix) return lib::fail("Couldn't read the file: the image is too large.");
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = data + static_cast<std::ptrdiff_t>(y) * stride;
    l_uint32* line = pixGetData(pix.get()) + static_cast<std::ptrdiff_t>(y) * pixGetWpl(pix.get());
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = row + x * channels;
      int red = channels == 4 ? p[2] : p[0], blue = channels == 4 ? p[0] : p[2];
      // Luminance, as leptonica weighs it.
      SET_DATA_BYTE(line, x, static_cast<l_uint8>(0.3 * red + 0.5 * p[1] + 0.2 * blue + 0.5));
    }
  }
  return pix;
}

lib::Result<std::string> recognize_image_text(Pix* image) {
  quiet_leptonica();
  PixPtr gray(pixConvertTo8(image, 0));
  if (!gray) return lib::fail("Couldn't read the file: the image couldn't be prepared.");
  // Straightened first: a slightly tilted photo otherwise reads a label and
  // its amount on two different lines.
  PixPtr straight = straightened(gray.get());
  Pix* ready = straight ? straight.get() : gray.get();
  auto words = read_words(ready);
  if (!words) return words.failure();
  return assemble_text(observations_of(*words, pixGetWidth(ready), pixGetHeight(ready)));
}

}  // namespace ocr
