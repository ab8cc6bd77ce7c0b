/*
 * Wraps poppler for the tests: open_pdf hands the caller ownership of the document, null when
 * poppler can't load it, and page_text answers a page's text as UTF-8.
 */
#pragma once
// Reading back the PDFs the application writes.
#include <poppler-document.h>
#include <poppler-page.h>

#include <filesystem>
#include <memory>
#include <string>

namespace testing_support {

inline std::unique_ptr<poppler::document> open_pdf(const std::filesystem::path& path) {
  return std::unique_ptr<poppler::document>(poppler::document::load_from_file(path.string()));
}

inline std::string page_text(const poppler::page& page) {
  auto bytes = page.text().to_utf8();
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace testing_support
