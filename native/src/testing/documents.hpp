#pragma once
// Documents for the text-recognition tests and benchmarks, made on the spot:
// PDFs drawn with cairo (with a text layer, or a photo painted on a page as a
// scan is), a HEIC encoded with libheif, and the committed receipt images.
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// The committed receipt images (scripts/make-ocr-fixtures.sh made them).
std::filesystem::path ocr_fixture(const std::string& name);

// The receipt's text, one entry a printed line, cells one space apart.
const std::vector<std::string>& receipt_lines();

// Letter pages, each with its lines of text in a monospaced face.
void write_text_pdf(const std::filesystem::path& pdf, const std::vector<std::vector<std::string>>& pages);
// One Letter page holding the JPEG, fitted within half-inch margins, as a
// scanner makes it: no text layer.
void write_scanned_pdf(const std::filesystem::path& pdf, const std::filesystem::path& jpeg, int pages = 1);
// The image re-encoded as HEIC.
void write_heic(const std::filesystem::path& heic, const std::filesystem::path& image);

// A white picture of one bit a pixel, which compresses to almost nothing
// however large it is (a decompression bomb): `format` is "png" or "tiff".
void write_blank_picture(const std::filesystem::path& path, int width, int height, const std::string& format);

// A small blank HEIC whose header states `width` × `height`: the picture a
// reader that trusts the header would refuse before decoding anything.
void write_heic_stating_size(const std::filesystem::path& heic, int width, int height);

// Edit distance over the expected length, both texts with every run of
// white space made one space.
double character_error_rate(const std::string& expected, const std::string& read);

// The line of the text that starts with `label` (white space collapsed), or "".
std::string line_starting_with(const std::string& text, const std::string& label);

}  // namespace testing_support
