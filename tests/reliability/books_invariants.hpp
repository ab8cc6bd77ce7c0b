#pragma once
// What must hold of a company file after any crash or failed write: SQLite's
// own checks pass, and the books are whole (every transaction balanced and
// with its lines, no line, stock move or change without what it belongs to).
#include <filesystem>
#include <string>
#include <vector>

#include "db/connection.hpp"

namespace reliability {

// Each problem found, as one sentence; empty when the books are sound.
std::vector<std::string> book_problems(db::Connection& connection, bool encrypted);

// The same for the company file at `path`, opened read-only by itself.
std::vector<std::string> book_problems(const std::filesystem::path& path);

}  // namespace reliability
