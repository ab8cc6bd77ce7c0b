#pragma once
// PDFs through poppler: the text layer, and pages rendered for recognition.
#include <memory>
#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace poppler {
class document;
}

namespace ocr {

// A PDF opened from a file or from bytes in memory (never through a file of
// our own); "Couldn't open that PDF." when poppler can't open it.
lib::Result<std::unique_ptr<poppler::document>> open_pdf_file(const std::string& path);
lib::Result<std::unique_ptr<poppler::document>> open_pdf_bytes(std::string_view bytes);

// The document's own text: every page's text joined with "\n" (empty when the
// document has no text layer).
std::string pdf_text_layer(const poppler::document& document);

// The recognised text of its first pages, one piece a page, then its own text.
lib::Result<std::string> pdf_document_text(const std::string& path);

}  // namespace ocr
