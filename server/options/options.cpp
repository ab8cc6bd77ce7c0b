/*
 * Turns the command line into Options, or into one sentence saying what is wrong. parse looks up
 * each name in a table of setters, which check and store the value that follows, and then checks
 * the rules that span several options. The Stripe key's file is not opened there: parse only keeps
 * its path, and stripe_key_of reads it when called. The environment's key counts only when the
 * command line names neither a key nor a key file.
 */
#include "options/options.hpp"

#include <charconv>
#include <fstream>
#include <functional>
#include <map>

namespace options {

namespace {

// Ten years of 366 days, 316224000 seconds, so that ten calendar years fit whatever leap days they
// hold.
constexpr std::int64_t kLongestTokenLifetime = 10LL * 366 * 24 * 3600;

// The whole text must be a number: for "8o", from_chars stops at the "o", end isn't the end of the
// text, and the result is none. A number too large for 64 bits gives none as well. A minus sign is
// read, so callers check the lower bound themselves.
std::optional<std::int64_t> whole_number(const std::string& text) {
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The key goes to the processor's address only over TLS, or to this machine.
std::string stripe_api_error(const std::string& url) {
  if (starts_with(url, "https://") && url.size() > 8) return "";
  // Each prefix ends in the colon before the port. That keeps out a longer host name such as
  // localhost.example, and also means a local address without a port is refused.
  for (const char* local : {"http://127.0.0.1:", "http://localhost:", "http://[::1]:"})
    if (starts_with(url, local)) return "";
  return "--stripe-api needs an https:// address (plain http:// only to 127.0.0.1 or localhost).";
}

using Setter = std::function<std::string(Options&, const std::string&)>;

// Each option that takes a value, and what it does with it (an error
// sentence, or empty when the value is fine).
const std::map<std::string, Setter>& setters() {
  // Built on the first call and shared by later ones. The setters write std::string out in each
  // return because a lambda's deduced return type has to be the same in all of them. A new option
  // that takes a value needs an entry here, a field in Options and a line in usage().
  static const std::map<std::string, Setter> table = {
      {"--data", [](Options& o, const std::string& v) { o.data = v; return std::string(); }},
      {"--host", [](Options& o, const std::string& v) { o.host = v; return std::string(); }},
      {"--port",
       [](Options& o, const std::string& v) {
         auto port = whole_number(v);
         // The range is checked on the 64-bit value, before the cast to int could change it: 65536
         // is refused here.
         if (!port || *port < 0 || *port > 65535) return std::string("--port needs a number from 0 to 65535.");
         o.port = static_cast<int>(*port);
         return std::string();
       }},
      {"--cert", [](Options& o, const std::string& v) { o.cert = v; return std::string(); }},
      {"--key", [](Options& o, const std::string& v) { o.key = v; return std::string(); }},
      {"--sendmail", [](Options& o, const std::string& v) { o.sendmail = v; return std::string(); }},
      {"--token-lifetime",
       [](Options& o, const std::string& v) {
         auto seconds = whole_number(v);
         if (!seconds || *seconds < 1 || *seconds > kLongestTokenLifetime)
           return std::string("--token-lifetime needs a number of seconds from 1 to ten years.");
         o.token_lifetime_seconds = *seconds;
         return std::string();
       }},
      {"--login-hash-memory",
       [](Options& o, const std::string& v) {
         auto mib = whole_number(v);
         // The bounds are in MiB, so the largest value, 4096, is 4 GiB for one hash.
         if (!mib || *mib < 1 || *mib > 4096) return std::string("--login-hash-memory needs a number of MiB from 1 to 4096.");
         o.login_hash_memory_mib = static_cast<int>(*mib);
         return std::string();
       }},
      {"--database",
       [](Options& o, const std::string& v) {
         if (!starts_with(v, "postgresql://") && !starts_with(v, "postgres://"))
           return std::string("--database needs a PostgreSQL address starting with postgresql://.");
         o.database = v;
         return std::string();
       }},
      {"--tax-rates", [](Options& o, const std::string& v) { o.tax_rates = v; return std::string(); }},
      {"--stripe-key",
       [](Options& o, const std::string& v) {
         if (v.empty()) return std::string("--stripe-key needs the key.");
         o.stripe_key = v;
         return std::string();
       }},
      {"--stripe-key-file", [](Options& o, const std::string& v) { o.stripe_key_file = v; return std::string(); }},
      {"--stripe-api",
       [](Options& o, const std::string& v) {
         o.stripe_api = v;
         while (!o.stripe_api.empty() && o.stripe_api.back() == '/') o.stripe_api.pop_back();
         return stripe_api_error(o.stripe_api);
       }},
      {"--public-url",
       [](Options& o, const std::string& v) {
         if (!starts_with(v, "https://") || v.size() <= 8)
           return std::string("--public-url needs the https:// address people reach this server at.");
         o.public_url = v;
         while (o.public_url->back() == '/') o.public_url->pop_back();
         return std::string();
       }},
  };
  return table;
}

// Leaves the options empty, which is how callers tell a refusal from a result.
Parsed failed(std::string error) { return {std::nullopt, std::move(error)}; }

}  // namespace

// Arguments are handled from left to right and the first error ends the reading. When an option is
// repeated, the later value replaces the earlier one.
Parsed parse(const std::vector<std::string>& arguments, const std::optional<std::string>& environment_key) {
  Options options;
  bool has_data = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& name = arguments[i];
    // Help returns at once, before the checks below, so it needs no --data. A wrong argument ahead
    // of it is still reported instead.
    if (name == "--help" || name == "-h") {
      options.help = true;
      return {options, ""};
    }
    auto setter = setters().find(name);
    if (setter == setters().end()) return failed("Unknown option " + name + " (see --help).");
    if (i + 1 >= arguments.size()) return failed(name + " needs a value.");
    // The ++i takes the next argument as the value whatever it looks like, so "--data --help"
    // names a folder called "--help".
    if (auto error = setter->second(options, arguments[++i]); !error.empty()) return failed(error);
    // An empty value counts as no folder, so --data "" gets the same sentence as leaving the
    // option out.
    if (name == "--data") has_data = !options.data.empty();
  }
  if (!has_data) return failed("Give the data folder with --data DIR.");
  // These checks wait until the loop is done because the options may come in any order.
  if (options.cert.has_value() != options.key.has_value())
    return failed("--cert and --key go together: give both or neither.");
  if (options.host.empty()) return failed("--host needs an address.");
  if (options.stripe_key && options.stripe_key_file)
    return failed("Give the Stripe key once: --stripe-key or --stripe-key-file.");
  // An empty variable counts as unset. A key file on the command line also keeps the environment's
  // key out, even if that file later turns out to be unreadable.
  if (!options.stripe_key && !options.stripe_key_file && environment_key && !environment_key->empty())
    options.stripe_key = *environment_key;
  return {options, ""};
}

// None has two meanings: no key was asked for, or reading it failed. Only `error` tells them
// apart, and it isn't cleared here, so callers pass in an empty string.
std::optional<std::string> stripe_key_of(const Options& options, std::string& error) {
  if (options.stripe_key) return options.stripe_key;
  if (!options.stripe_key_file) return std::nullopt;
  std::ifstream in(*options.stripe_key_file);
  std::string line;
  // An empty file fails in getline and is reported as unreadable; a file whose first line is blank
  // passes here and is caught below.
  if (!in || !std::getline(in, line)) {
    error = "Couldn't read the Stripe key from " + options.stripe_key_file->string() + ".";
    return std::nullopt;
  }
  // Blanks around the key are dropped, and so is the "\r" of a Windows line ending. For "
  // sk_test_from_file ", first is 2 and last is 18, which gives the 17 characters of the key.
  const auto first = line.find_first_not_of(" \t\r");
  const auto last = line.find_last_not_of(" \t\r");
  if (first == std::string::npos) {
    error = "The first line of " + options.stripe_key_file->string() + " should be the Stripe key.";
    return std::nullopt;
  }
  return line.substr(first, last - first + 1);
}

std::string usage() {
  // The defaults named in this text are written by hand and have to be changed together with those
  // in Options.
  return "Usage: wendrosil-server --data DIR [options]\n"
         "\n"
         "  --data DIR              where the server keeps its database, certificate and outbox\n"
         "  --host ADDRESS          the address to listen on (default 127.0.0.1)\n"
         "  --port N                the port (default 8443; 0 takes any free port)\n"
         "  --cert FILE --key FILE  the TLS certificate and its key (default: a self-signed pair\n"
         "                          made once in DIR/cert.pem and DIR/key.pem)\n"
         "  --sendmail PATH         also hand every e-mail to this program, run as PATH -t\n"
         "  --token-lifetime S      seconds a sign-in lasts after its last use (default 30 days)\n"
         "  --login-hash-memory MIB the memory each kept login key's Argon2id hash takes (default 64)\n"
         "  --database URL          keep everything in PostgreSQL (postgresql://...) instead of DIR/server.db\n"
         "  --tax-rates FILE        the sales-tax rates /api/tax/calculate answers from (see the README)\n"
         "  --stripe-key-file FILE  online payments through Stripe with the secret key on the file's first line\n"
         "                          (or --stripe-key KEY, or the environment variable WENDROSIL_STRIPE_KEY)\n"
         "  --stripe-api URL        Stripe's API address (default https://api.stripe.com)\n"
         "  --public-url URL        the https:// address people reach this server at (default: the one it\n"
         "                          listens on), for the page Stripe sends them back to\n";
}

}  // namespace options
