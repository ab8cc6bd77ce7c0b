// Reading the committed receipt images and PDFs drawn on the spot, with the
// real recogniser, and the reading commands' refusals.
#include "ocr/reader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>

#include "app_state/app_state.hpp"
#include "ocr/commands.hpp"
#include "testing/documents.hpp"
#include "testing/open_company_test.hpp"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using testing_support::character_error_rate;
using testing_support::line_starting_with;
using testing_support::ocr_fixture;

// Compared whole with the refusal, so the wording has to match the command's text exactly. It is
// expected for a path that was not picked and does not lie in the open company's attachments
// folder.
constexpr const char* kNotPicked = "Choose the file again (Wendrosil only opens and saves files you pick or drop on it).";

// The reference text for the error rate. Every line, the last included, ends in a line break.
std::string receipt_text() {
  std::string text;
  for (const auto& line : testing_support::receipt_lines()) text += line + "\n";
  return text;
}

// The receipt read well enough to fill a form: few character errors, the
// store and date found, and the total's label on its amount's line.
void expect_receipt(const std::string& read, const std::string& what) {
  // The rate leaves room for a stray wrong character anywhere in the receipt. The checks below
  // leave none in the store, the date and the total, which a form depends on.
  EXPECT_LT(character_error_rate(receipt_text(), read), 0.02) << what << ":\n" << read;
  EXPECT_NE(read.find("BRAMBLEWOOD GROCERY"), std::string::npos) << what;
  EXPECT_NE(read.find("03/14/2025"), std::string::npos) << what;
  // Fails when the label and its amount are read on two lines, which is what a tilt left in a
  // photo causes.
  EXPECT_EQ(line_starting_with(read, "TOTAL"), "TOTAL 43.57") << what << ":\n" << read;
}

// Tests run commands on files placed in the application's root folder. Being there grants nothing:
// a test has to pass a path through picked() before read_document will take it, unless the file is
// in the open company's attachments folder.
class DocumentReadingTest : public testing_support::OpenCompanyTest {
 protected:
  void SetUp() override {
    // Symbolic links in the root are resolved once here, so the paths built from it below don't
    // pass through a linked root.
    folder = fs::canonical(app.root());
    patience = std::chrono::minutes(5);  // recognition on a busy machine
  }

  // Replaces a file of the same name and returns the copy's path without picking it, so a test can
  // still check the refusal of that very path.
  fs::path copy_in(const fs::path& from, const std::string& name) {
    fs::copy_file(from, folder / name, fs::copy_options::overwrite_existing);
    return folder / name;
  }
  // Records the path directly, as a file panel would after a choice, and returns it as text for
  // the command's arguments. The file need not exist: the tests of missing files pick names that
  // were never written.
  std::string picked(const fs::path& path) {
    app->picked_paths.add(path.string());
    return path.string();
  }

  fs::path folder;
};

TEST_F(DocumentReadingTest, EveryPhotoKindOfTheReceiptReads) {
  // Encoded from the PNG fixture while the test runs, so the HEIC holds the same receipt and can
  // be held to the same expected text.
  testing_support::write_heic(folder / "receipt.heic", ocr_fixture("receipt.png"));
  const fs::path photos[] = {ocr_fixture("receipt.png"), ocr_fixture("receipt-photo.jpg"),
                             ocr_fixture("receipt-tilted.jpg"), ocr_fixture("receipt-sideways.jpg"),
                             ocr_fixture("receipt.tif"), folder / "receipt.heic"};
  int n = 0;
  for (const auto& photo : photos) {
    // Upper-case extensions read too.
    std::string extension = photo.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), ::toupper);
    // The counter gives each copy a name of its own, from photo1.PNG to photo6.HEIC, so a pick
    // made for one photo can't cover a later one.
    fs::path copy = copy_in(photo, "photo" + std::to_string(++n) + extension);
    auto read = ok("read_document", {{"path", picked(copy)}});
    // Stops the test here, because taking a string out of any other JSON value would throw and
    // hide which photo failed.
    ASSERT_TRUE(read.is_string()) << photo;
    expect_receipt(read.get<std::string>(), photo.filename().string());
  }
}

TEST_F(DocumentReadingTest, AScannedPdfIsRecognisedAndEndsWithItsEmptyTextLayer) {
  testing_support::write_scanned_pdf(folder / "scan.PDF", ocr_fixture("receipt-photo.jpg"));
  auto read = ok("read_document", {{"path", picked(folder / "scan.PDF")}}).get<std::string>();
  expect_receipt(read, "scanned PDF");
  // assemble_text puts line breaks between lines and none after the last, so a break at the very
  // end shows that the empty text layer was added after the recognised text.
  EXPECT_TRUE(read.ends_with("\n")) << read;
  // A PDF without a text layer is answered with empty text, not a failure. The pick made for
  // read_document still holds for this second command.
  EXPECT_EQ(ok("pdf_text", {{"path", (folder / "scan.PDF").string()}}), "");
}

TEST_F(DocumentReadingTest, AFivePageTextPdfGivesThreeRecognisedPagesThenAllItsText) {
  std::vector<std::vector<std::string>> pages;
  // Each page gets a heading and a balance of its own, from 1,001.00 to 1,005.00, so pages can be
  // told apart in the joined text.
  for (int n = 1; n <= 5; ++n) pages.push_back({"STATEMENT PAGE " + std::to_string(n), "Balance 1,00" + std::to_string(n) + ".00"});
  testing_support::write_text_pdf(folder / "five.pdf", pages);
  auto read = ok("read_document", {{"path", picked(folder / "five.pdf")}}).get<std::string>();
  std::vector<std::size_t> at;
  for (int n = 1; n <= 5; ++n) {
    std::string heading = "STATEMENT PAGE " + std::to_string(n);
    // When the heading is missing, first + 1 wraps round to 0 and the second search fails as well,
    // so it can't report a false repeat.
    std::size_t first = read.find(heading), second = read.find(heading, first + 1);
    EXPECT_NE(first, std::string::npos) << heading << "\n" << read;
    // Pages 1 to 3 come twice (recognised, then in the text layer), 4 and 5 once.
    EXPECT_EQ(second != std::string::npos, n <= 3) << heading << "\n" << read;
  }
  EXPECT_LT(read.find("STATEMENT PAGE 3"), read.find("STATEMENT PAGE 4"));

  // pdf_text gives only the text layer, by path and by bytes alike.
  auto by_path = ok("pdf_text", {{"path", (folder / "five.pdf").string()}}).get<std::string>();
  std::ifstream in(folder / "five.pdf", std::ios::binary);
  // The parentheses around the first iterator keep this from being parsed as a function
  // declaration. The bytes then travel as a JSON array of numbers.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(ok("pdf_text", {{"bytes", bytes}}), by_path);
  // The drawn pages hold no other capital S. Three recognised pages mixed in would bring the count
  // to 3 + 5 = 8.
  EXPECT_EQ(std::count(by_path.begin(), by_path.end(), 'S'), 5) << by_path;  // "STATEMENT" once a page
  // The path wins when both are given, registry test included.
  EXPECT_EQ(refused("pdf_text", {{"path", (folder / "never.pdf").string()}, {"bytes", bytes}}), kNotPicked);
}

TEST_F(DocumentReadingTest, RefusalsAndFailures) {
  fs::path png = copy_in(ocr_fixture("receipt.png"), "receipt.png");
  std::ofstream(folder / "notes.gif") << "GIF89a";
  // The dot starts this name, so it counts as a name without an extension and is refused like
  // README.
  std::ofstream(folder / ".pdf") << "x";
  std::ofstream(folder / "broken.pdf") << "not a pdf";
  std::ofstream(folder / "broken.png") << "not a png";
  // All picks happen while this table is built, before any command runs. The first case still
  // meets an unpicked path because no entry picks receipt.png. README was never written, so its
  // refusal shows that the extension is judged before the file is opened. For pdf_text, null
  // counts as absent, while an empty array counts as bytes that were given and fail to open.
  struct Case {
    json args;
    const char* command;
    std::string expected;
  } cases[] = {
      {{{"path", png.string()}}, "read_document", kNotPicked},
      {{{"path", picked(folder / "notes.gif")}}, "read_document", ocr::kNotReadableText},
      {{{"path", picked(folder / "README")}}, "read_document", ocr::kNotReadableText},
      {{{"path", picked(folder / ".pdf")}}, "read_document", ocr::kNotReadableText},
      {{{"path", picked(folder / "broken.pdf")}}, "read_document", "Couldn't open that PDF."},
      {{{"path", picked(folder / "gone.pdf")}}, "read_document", "Couldn't open that PDF."},
      {{{"path", picked(folder / "broken.png")}}, "read_document", "Couldn't read the file: it isn't an image that can be read."},
      {{{"path", picked(folder / "gone.png")}}, "read_document", "Couldn't read the file: No such file or directory"},
      {json::object(), "pdf_text", "No file to read."},
      {{{"path", nullptr}, {"bytes", nullptr}}, "pdf_text", "No file to read."},
      {{{"bytes", json::array()}}, "pdf_text", "Couldn't open that PDF."},
      {{{"bytes", {1, 2, 3}}}, "pdf_text", "Couldn't open that PDF."},
      {{{"path", picked(folder / "broken.pdf")}}, "pdf_text", "Couldn't open that PDF."},
      {{{"id", 1}}, "read_attachment", "No company file is open."},
  };
  for (const auto& c : cases) EXPECT_EQ(refused(c.command, c.args), c.expected) << c.command << " " << c.args;
}

TEST_F(DocumentReadingTest, PicturesAreMeasuredBeforeTheyAreDecoded) {
  // 8000 × 8000 is 64 megapixels in a file of a few kilobytes.
  testing_support::write_blank_picture(folder / "bomb.png", 8000, 8000, "png");
  testing_support::write_blank_picture(folder / "bomb.tif", 8000, 8000, "tiff");
  // Shows that the file itself is small, so the refusal below comes from the 64 million pixels it
  // states and not from its length in bytes.
  ASSERT_LT(fs::file_size(folder / "bomb.png"), 100'000u);
  // A HEIC's size is read from its boxes before its picture is decoded.
  testing_support::write_heic_stating_size(folder / "bomb.heic", 8000, 8000);
  // A HEIC whose boxes can't be read, and a GIF (read whole to learn its
  // size, so never read) named as a PNG.
  std::ofstream(folder / "bogus.heic") << std::string("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24) << "junk";
  std::ofstream(folder / "disguised.png") << "GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xff\xff\xff!\xf9\x04\x01\0\0\0\0,"
                                               "\0\0\0\0\x01\0\x01\0\0\x02\x02D\x01\0;";
  const std::pair<const char*, const char*> cases[] = {
      {"bomb.png", "Couldn't read the file: the picture is larger than 50 megapixels."},
      {"bomb.tif", "Couldn't read the file: the picture is larger than 50 megapixels."},
      {"bomb.heic", "Couldn't read the file: the picture is larger than 50 megapixels."},
      {"bogus.heic", "Couldn't read the file: it isn't an image that can be read."},
      {"disguised.png", "Couldn't read the file: it isn't an image that can be read."},
  };
  for (const auto& [name, refusal] : cases)
    EXPECT_EQ(refused("read_document", {{"path", picked(folder / name)}}), refusal) << name;
}

TEST_F(DocumentReadingTest, FilesInTheOpenCompanysAttachmentsFolderNeedNoPick) {
  open_company_at(folder / "Books" / "Acme.wendrosil");
  // The attachment needs this transaction to belong to. Its date and kind show up in the stored
  // path expected below, and 0.00 stands there because no amount was recorded.
  exec("INSERT INTO transactions (id, date, kind) VALUES (1, '2025-03-14', 'expense');");
  fs::path outside = copy_in(ocr_fixture("receipt.png"), "receipt.png");
  // The source lies outside the attachments folder, so adding it still takes a pick. The stored
  // copy's path is never picked.
  auto added = ok("add_attachment", {{"transactionId", 1}, {"path", picked(outside)}});
  fs::path stored = folder / "Books/Acme attachments/Expenses/2025/03/2025-03-14 Expense 0.00.png";
  ASSERT_TRUE(fs::exists(stored));

  expect_receipt(ok("read_attachment", {{"id", added["id"]}}).get<std::string>(), "stored attachment");
  expect_receipt(ok("read_document", {{"path", stored.string()}}).get<std::string>(), "file in the folder");
  // The path begins with the attachments folder, but its two steps up lead to receipt2.png in the
  // root. Where a path ends up decides, not how it is spelt.
  EXPECT_EQ(refused("read_document", {{"path", (folder / "Books/Acme attachments/../../receipt2.png").string()}}), kNotPicked);

  // Only the row goes and the stored file stays on disk, so the refusal comes from looking up the
  // id.
  exec("DELETE FROM attachments");
  EXPECT_EQ(refused("read_attachment", {{"id", added["id"]}}), "That attachment no longer exists.");
  // The folder's exemption ends with the open company: the same path that was read above is now
  // refused, though the file is still there.
  app->current_company.set(std::nullopt);
  EXPECT_EQ(refused("read_document", {{"path", stored.string()}}), kNotPicked);
}

}  // namespace
