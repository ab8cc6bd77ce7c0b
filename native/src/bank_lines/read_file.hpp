#pragma once
// Reading a statement file the user picked: its text for the front end's
// readers. PDF statements do not come through here (the page reads them with
// pdf_text).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/args.hpp"
#include "lib/result.hpp"

namespace lib {
class App;
}

namespace bank_lines {

// The largest statement file read: 20 MiB.
inline constexpr std::size_t kMaxStatementBytes = 20 * 1024 * 1024;

inline constexpr const char* kNotAStatementText = "Choose a CSV, Excel, OFX, QFX, or QBO file.";

// Whether the file name's extension (lower-cased) is one a statement comes
// in: csv, ofx, qfx, qbo, txt, xls, xlsx. Answers it without its dot.
std::optional<std::string> statement_extension(std::string_view file_name);

// The bytes of a text statement as UTF-8, each invalid byte replaced by
// U+FFFD: a file in another encoding still reads, with marks where its
// letters were.
std::string statement_text(const std::string& bytes);

// Command read_bank_file {path} → the file's text. Checks in this order: the
// extension, the picked path, the read, the size.
lib::Result<nlohmann::ordered_json> read_bank_file(lib::App& app, const lib::Args& args);

}  // namespace bank_lines
