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
  // The memory of one login-key hash (Argon2id). Less makes sign-ins cheaper
  // to check and a stolen database cheaper to attack: tests use 1.
  int login_hash_memory_mib = 64;
  std::optional<std::string> database;  // a PostgreSQL URL; none: SQLite in the data folder
  std::optional<std::filesystem::path> tax_rates;
  // The card processor's secret key: given on the command line, read from a
  // file, or taken from the environment (WENDROSIL_STRIPE_KEY); none: online
  // payments are not offered.
  std::optional<std::string> stripe_key;
  std::optional<std::filesystem::path> stripe_key_file;
  std::string stripe_api = "https://api.stripe.com";
  // The address people reach this server at, for the pages the processor
  // sends them back to; none: the address it listens on.
  std::optional<std::string> public_url;
  bool help = false;
};

struct Parsed {
  std::optional<Options> options;  // none: `error` says why
  std::string error;
};

// Reads the arguments after the program's name; `environment_key` is the
// value of WENDROSIL_STRIPE_KEY, when set.
Parsed parse(const std::vector<std::string>& arguments, const std::optional<std::string>& environment_key = {});

// The processor key the options give: --stripe-key, else the first line of
// --stripe-key-file; none when neither. Sets `error` when the file can't
// be read or holds no key.
std::optional<std::string> stripe_key_of(const Options& options, std::string& error);

std::string usage();

}  // namespace options
