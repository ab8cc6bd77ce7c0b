#pragma once
// The server's command line.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace options {

struct Options {
  std::filesystem::path data;  // the data folder: database, certificate, outbox
  std::string host = "127.0.0.1";
  int port = 8443;  // 0: any free port
  std::optional<std::filesystem::path> cert;
  std::optional<std::filesystem::path> key;
  std::optional<std::filesystem::path> sendmail;
  std::int64_t token_lifetime_seconds = 30 * 24 * 3600;
  std::optional<std::string> database;  // a PostgreSQL URL; none: SQLite in the data folder
  std::optional<std::filesystem::path> tax_rates;
  bool help = false;
};

struct Parsed {
  std::optional<Options> options;  // none: `error` says why
  std::string error;
};

// Reads the arguments after the program's name.
Parsed parse(const std::vector<std::string>& arguments);

std::string usage();

}  // namespace options
