#pragma once
// Reading a bank statement file the user picked or dropped: workbooks as the
// CSV text of their first sheet with cells, every other kind as its text
// (statement_text).
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app_state/command.hpp"

namespace bank_lines {

// {path}: the file's text as a JSON string. Checks run in this order:
// extension, picked path, read, size.
lib::Result<nlohmann::ordered_json> read_bank_file(app_state::AppState& app, const lib::Args& args);

// The file's extension as the bank import compares it: the text after the
// last "." of the file name, lower-cased; none when the only "." leads the name.
std::string bank_file_extension(const std::filesystem::path& path);

}  // namespace bank_lines
