#pragma once
// Reading the text of scanned documents: photos (PNG, JPEG, TIFF, HEIC) are
// straightened and recognised with tesseract; PDFs have their first three
// pages rendered and recognised, then their own text layer added.
#include <string>

#include "lib/result.hpp"

namespace ocr {

inline constexpr const char* kNotReadableText = "Wendrosil can read PDFs and photos (PNG, JPEG, HEIC, TIFF).";
inline constexpr const char* kCantOpenPdfText = "Couldn't open that PDF.";
inline constexpr int kRecognisedPdfPages = 3;
inline constexpr double kPageWidth = 1700, kPageHeight = 2200;  // the largest rendering of a page, in pixels

// The lower-cased extension with its dot when it is one that can be read
// (".pdf", ".png", ".jpg", ".jpeg", ".heic", ".heif", ".tif", ".tiff").
bool is_readable_extension(const std::string& extension);

// The text of the PDF or photo at `path`, on the calling thread: one
// recogniser of its own, shared with no other reading.
lib::Result<std::string> document_text_blocking(const std::string& path);

// Recognised text of a photo's bytes; `extension` says what kind of photo.
lib::Result<std::string> photo_text(const std::string& bytes, const std::string& extension);

}  // namespace ocr
