/*
 * Turns documents into text for three commands, each of which settles which file it may read
 * before any reading starts. read_document accepts a path that was picked or lies in the
 * attachments folder, and read_attachment finds its path from a database row; both then go through
 * document_text, which tests the extension and hands the work to the blocking pool. pdf_text takes
 * a path or raw bytes and returns only the text layer. Failures travel back as results, unchanged
 * from the step that met them.
 */
#include "ocr/commands.hpp"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <fstream>
#include <iterator>

#include <poppler/cpp/poppler-document.h>

#include "app_state/app_state.hpp"
#include "app_state/blocking.hpp"
#include "app_state/picked_paths.hpp"
#include "attachments/folder.hpp"
#include "attachments/names.hpp"
#include "attachments/rows.hpp"
#include "company/company_paths.hpp"
#include "lib/file_names.hpp"
#include "ocr/pdf.hpp"
#include "ocr/reader.hpp"

namespace ocr {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

constexpr const char* kReadingStoppedText = "The reading stopped unexpectedly.";

std::string extension_of_path(const std::string& path) {
  // Only the last part of the path is passed on, so a dot in a folder's name can't be taken for an
  // extension.
  return attachments::extension_of(fs::path(path).filename().string());
}

// Whether the path lies inside the open company's attachments folder, both
// resolved; the company is looked at only to copy its path.
bool inside_attachments_folder(app_state::AppState& app, const std::string& path) {
  auto company_path = app.current_company.with([](const auto& open) -> std::optional<std::string> {
    if (!open) return std::nullopt;
    return open->path;
  });
  if (!company_path) return false;
  std::error_code error;
  // Resolving follows links and "..", so a path that merely starts with the folder's name but
  // leads elsewhere is not accepted. It also needs the file to exist: a missing one counts as
  // outside.
  fs::path real_path = fs::canonical(path, error);
  if (error) return false;
  fs::path real_folder = fs::canonical(company::attachments_folder(*company_path), error);
  if (error) return false;
  return lib::starts_with_folder(real_path, real_folder);
}

lib::Result<std::string> read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return lib::fail("Couldn't read the file: " + std::error_code(errno, std::generic_category()).message());
  // An empty file gives an empty string, not a failure.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

bool is_readable_extension(const std::string& extension) {
  // The comparison is exact: the extension must come with its dot and in lower case.
  for (const char* readable : {".pdf", ".png", ".jpg", ".jpeg", ".heic", ".heif", ".tif", ".tiff"})
    if (extension == readable) return true;
  return false;
}

lib::Result<std::string> document_text_blocking(const std::string& path) {
  std::string extension = extension_of_path(path);
  // A PDF is opened by its path, while a photo is first read whole into memory. Any extension
  // other than .pdf takes the photo branch, so callers test it beforehand, as document_text does.
  if (extension == ".pdf") return pdf_document_text(path);
  auto bytes = read_whole(path);
  if (!bytes) return bytes.failure();
  return photo_text(*bytes, extension);
}

lib::Result<std::string> document_text(app_state::AppState& app, const std::string& path) {
  if (!is_readable_extension(extension_of_path(path))) return lib::fail(kNotReadableText);
  // The lambda holds its own copy of the path.
  return app_state::on_blocking_pool<std::string>(app, [path] { return document_text_blocking(path); }, kReadingStoppedText);
}

lib::Result<json> read_document(app_state::AppState& app, const lib::Args& args) {
  // Permission is settled before the extension is looked at, so a path that isn't allowed gets the
  // same answer whatever its type.
  const std::string path = args.text("path");
  // Asked again after the folder test: a drop or a panel may have registered
  // the path meanwhile.
  if (!app.picked_paths.contains(path) && !inside_attachments_folder(app, path) && !app.picked_paths.contains(path))
    return lib::fail(app_state::not_picked_text);
  auto text = document_text(app, path);
  if (!text) return text.failure();
  return json(*text);
}

lib::Result<json> read_attachment(app_state::AppState& app, const lib::Args& args) {
  // The query and the path below both use this one snapshot, so the id and the folder belong to
  // the same company.
  auto company = app_state::company_snapshot(app);
  if (!company) return company.failure();
  auto rows = attachments::query(*company, "SELECT stored_name FROM attachments WHERE id = ? LIMIT 1",
                                 json::array({args.integer("id")}));
  if (!rows) return rows.failure();
  // The emptiness test must come first, as row 0 is read right after it. A null name is answered
  // like a missing row, before get could throw on it.
  if (rows->empty() || !(*rows)[0]["stored_name"].is_string()) return lib::fail("That attachment no longer exists.");
  auto path = attachments::resolve_stored_name(company->path, (*rows)[0]["stored_name"].get<std::string>());
  if (!path) return path.failure();
  // The stored name's extension is what decides here whether the attachment can be read.
  auto text = document_text(app, path->string());
  if (!text) return text.failure();
  return json(*text);
}

lib::Result<json> pdf_text(app_state::AppState& app, const lib::Args& args) {
  auto path = args.optional_text("path");
  std::string_view bytes;
  if (path) {
    // A path wins when both arguments are given. Being inside the attachments folder is not enough
    // here: the path must have been picked.
    if (!app.picked_paths.contains(*path)) return lib::fail(app_state::not_picked_text);
  } else if (!args.has("bytes")) {
    return lib::fail("No file to read.");
  } else {
    auto contents = args.file_bytes("bytes");
    if (!contents) return contents.failure();
    bytes = {reinterpret_cast<const char*>(contents->data()), contents->size()};
  }
  // Bytes are read where the call's reader put them, and no file of ours is
  // ever written for them; this call waits for the reading, so they outlive it.
  auto text = app_state::on_blocking_pool<std::string>(
      app,
      [path, bytes]() -> lib::Result<std::string> {
        // The view stays empty when a path was given, so the path decides which opener runs.
        auto document = path ? open_pdf_file(*path) : open_pdf_bytes(bytes);
        if (!document) return document.failure();
        // No page is rendered for recognition, so words that exist only in a scanned image are not
        // returned, unlike with read_document.
        return pdf_text_layer(**document);
      },
      kReadingStoppedText);
  if (!text) return text.failure();
  return json(*text);
}

}  // namespace ocr
