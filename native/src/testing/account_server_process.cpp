/*
 * Runs the real account server program as a child process and lets a test talk to it over HTTPS.
 * launch starts it and waits for the address it prints, which send then uses for requests. The
 * other queries read what the server leaves on disk: mails in the outbox folder, the token table
 * in its database and the request log. Stopping ends the process but keeps the data folder and
 * address, so start_again resumes with the same accounts on the same port. A positive pid_ means a
 * child is held and still has to be stopped.
 */
#include "testing/account_server_process.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <httplib.h>
#include <sqlcipher/sqlite3.h>

#include "account/login_key.hpp"
#include "testing/build_paths.hpp"
#include "testing/temp_home.hpp"

// POSIX leaves this declaration to the program; launch passes it on so that the child gets the
// test's environment.
extern char** environ;

namespace testing_support {

namespace fs = std::filesystem;

namespace {

// A file that can't be opened reads as an empty string.
std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The server's first line, its address; empty when it ended or said nothing
// within 30 seconds.
std::string first_line_of(int output) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::string line;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{output, POLLIN, 0};
    // Waits at most 100 ms at a time so that the deadline is checked even when the server stays
    // silent. A timeout and an interrupted poll are both simply tried again.
    if (::poll(&ready, 1, 100) <= 0) continue;
    char c;
    // Reads single bytes so as to stop right at the line's end. Zero means the child closed its
    // output, usually by ending, so there is no point in waiting on.
    if (::read(output, &c, 1) <= 0) return "";
    if (c == '\n') return line;
    line += c;
  }
  return "";
}

// Each character adds five bits, and a byte is taken off as soon as eight are there. "MY" is 12
// and 24: 12 * 32 + 24 = 408 in ten bits, and 408 >> 2 gives the byte 102; the two bits left over
// are dropped.
std::vector<std::uint8_t> from_base32(const std::string& text) {
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  std::vector<std::uint8_t> bytes;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    const auto at = alphabet.find(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    if (at == std::string_view::npos) continue;  // padding, spaces
    buffer = (buffer << 5) | static_cast<std::uint32_t>(at);
    bits += 5;
    if (bits >= 8) {
      bits -= 8;
      // The cast keeps the low eight bits, so bits of earlier bytes still in the buffer do no
      // harm.
      bytes.push_back(static_cast<std::uint8_t>(buffer >> bits));
    }
  }
  return bytes;
}

}  // namespace

fs::path account_server_program() { return fs::path(program_path()).parent_path() / "wendrosil-server"; }

AccountServerProcess::AccountServerProcess() : AccountServerProcess(Options{}) {}

AccountServerProcess::AccountServerProcess(Options options) : options_(std::move(options)) {
  const fs::path folder = make_temp_dir("account-server");
  data_ = folder / "data";
  log_ = folder / "server.log";
  // Port 0 lets the system choose a free one; the address the server prints tells which.
  launch("0");
}

void AccountServerProcess::launch(const std::string& port) {
  const fs::path program = account_server_program();
  if (!fs::exists(program))
    throw std::runtime_error("build wendrosil-server first: " + program.string() + " is missing");
  // Login keys hashed in 1 MiB: at the server's 64 MiB, hashing was most of
  // what the account tests cost.
  std::vector<std::string> argv = {program.string(), "--data", data_.string(), "--port", port,
                                   "--login-hash-memory", "1"};
  if (options_.token_lifetime_seconds) {
    argv.push_back("--token-lifetime");
    argv.push_back(std::to_string(*options_.token_lifetime_seconds));
  }
  if (options_.database) {
    argv.push_back("--database");
    argv.push_back(*options_.database);
  }
  // These point into the strings of argv, which must not change until the spawn is done. The list
  // has to end with a null pointer.
  std::vector<char*> args;
  for (auto& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);

  int pipe_ends[2];
  // Close-on-exec keeps the pipe's own descriptors out of the child; the copy made on its standard
  // output by dup2 stays open.
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::runtime_error("couldn't make a pipe for the account server");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  // Appended: a restart keeps the earlier run's request log.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  const bool spawned = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) == 0;
  // The parent's write end is closed next. If it stayed open, a child that died early would not
  // show as end of file and first_line_of would wait its full 30 seconds.
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  if (!spawned) {
    ::close(pipe_ends[0]);
    // A failed spawn leaves the pid unspecified, and stop must not signal it.
    pid_ = -1;
    throw std::runtime_error("couldn't start " + program.string());
  }
  const std::string url = first_line_of(pipe_ends[0]);
  // Only the address goes to standard output; the request log goes to
  // standard error, which is the log file.
  ::close(pipe_ends[0]);
  if (!url.starts_with("https://")) {
    // Stopping first waits for the child to end, so the log read for the message is complete.
    stop();
    throw std::runtime_error("the account server didn't start: " + read_whole(log_));
  }
  // Set only after a successful start, so a failed restart keeps the old address and the next
  // attempt can still take its port.
  url_ = url;
}

void AccountServerProcess::stop_for_now() { stop(); }

void AccountServerProcess::start_again() {
  if (pid_ > 0) return;
  // The port the system gave the first run; freed by the stop, so it is
  // free again unless another program took it meanwhile.
  const std::string port = url_.substr(url_.rfind(':') + 1);
  // Up to 21 launches with 20 pauses of 250 ms, so 5 seconds of pauses besides the launches
  // themselves. The last failure is passed on to the caller.
  for (int attempt = 0;; ++attempt) {
    try {
      launch(port);
      return;
    } catch (const std::runtime_error&) {
      if (attempt == 20) throw;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
  }
}

AccountServerProcess::~AccountServerProcess() { stop(); }

// Does nothing without a child, so the destructor may follow stop_for_now. The check also matters
// because kill with 0 or -1 would signal a group or every process it may reach.
void AccountServerProcess::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  // Waits without a time limit and reaps the child; a signal that interrupts the wait just repeats
  // it.
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

std::vector<fs::path> AccountServerProcess::outbox_files_to(const std::string& email) const {
  std::vector<fs::path> found;
  // With the error_code form a missing outbox folder gives an empty list instead of an exception.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(data_ / "outbox", error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".") || !name.ends_with(".txt")) continue;
    std::istringstream text(read_whole(entry.path()));
    std::string to;
    std::getline(text, to);
    // The first line must match exactly, so the address has to be written as the server wrote it,
    // case included.
    if (to == "To: " + email) found.push_back(entry.path());
  }
  // Outbox files sort by name in the order they were written.
  std::sort(found.begin(), found.end());
  return found;
}

std::optional<std::string> AccountServerProcess::newest_code(const std::string& email) const {
  const auto files = outbox_files_to(email);
  if (files.empty()) return std::nullopt;
  // The code is the last line that isn't blank: "To: a\n\n123456\n" gives "123456". Trailing
  // newlines go first, or the last line would be empty. In a text without newlines rfind gives
  // npos, and adding 1 makes it 0, the start.
  std::string text = read_whole(files.back());
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text.substr(text.rfind('\n') + 1);
}

std::size_t AccountServerProcess::mails_to(const std::string& email) const { return outbox_files_to(email).size(); }

// Makes a new client for each call. An error status is returned like any other for the caller to
// check; only a request that got no answer throws.
std::pair<int, nlohmann::json> AccountServerProcess::send(const std::string& method, const std::string& path,
                                                          const nlohmann::json& body, const std::string& token) const {
  const auto port_at = url_.rfind(':');
  httplib::SSLClient client("127.0.0.1", std::stoi(url_.substr(port_at + 1)));
  // Trusts the server's own certificate, so verification can stay on.
  client.set_ca_cert_path(ca_file().string());
  client.enable_server_certificate_verification(true);
  // As long as the application itself waits: a sign-up's 64 MiB hash on a busy
  // machine, or in the sanitizer build, takes far longer than httplib's 5 s.
  client.set_connection_timeout(std::chrono::seconds(30));
  client.set_read_timeout(std::chrono::seconds(90));
  client.set_write_timeout(std::chrono::seconds(90));
  httplib::Headers headers;
  if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
  httplib::Request request;
  request.method = method;
  request.path = path;
  request.headers = headers;
  // A null body means no body and no content type, which is how GET or logout calls are made.
  if (!body.is_null()) {
    request.body = body.dump();
    request.set_header("Content-Type", "application/json");
  }
  auto result = client.send(request);
  if (!result) throw std::runtime_error("the account server didn't answer " + method + " " + path);
  // An empty or non-JSON body comes back as a discarded value instead of throwing.
  return {result->status, nlohmann::json::parse(result->body, nullptr, false)};
}

// Goes through the sign-up as a client would: register, confirm with the e-mailed code, turn on
// two-step sign-in if asked, and log out. Returns the two-step secret, from which totp_code makes
// later codes, or none without two-step.
std::optional<std::string> AccountServerProcess::add_account(const std::string& email, const std::string& password,
                                                             const std::string& name, bool two_step) const {
  const std::string key = account::login_key(email, password);
  auto refused = [](const std::string& what, const nlohmann::json& answer) {
    return std::runtime_error("the account server refused " + what + ": " + answer.dump());
  };
  auto [registered, register_answer] =
      send("POST", "/api/auth/register", {{"email", email}, {"password", key}, {"name", name}});
  if (registered != 200) throw refused("the sign-up", register_answer);
  // Relies on the sign-up mail being in the outbox by the time the register call is answered, as
  // the code is read at once.
  auto [status, signed_in] = send("POST", "/api/auth/login",
                                  {{"email", email}, {"password", key}, {"email_code", *newest_code(email)}});
  if (status != 200) throw refused("the e-mailed code", signed_in);
  const std::string token = signed_in["token"];
  std::optional<std::string> secret;
  if (two_step) {
    auto [started, data] = send("POST", "/api/me/two-factor", {{"password", key}}, token);
    if (started != 200) throw refused("two-step sign-in", data);
    secret = data["data"]["secret"];
    // The server runs on the same machine, so both sides count time from the same clock.
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    auto [confirmed, answer] = send("POST", "/api/me/two-factor/confirm", {{"code", totp_code(*secret, now)}}, token);
    if (confirmed != 200) throw refused("the two-step code", answer);
  }
  send("POST", "/api/auth/logout", nullptr, token);
  return secret;
}

// Returns -1 when the database can't be opened or queried, so that differs from a count of 0.
// Opening read-only never creates the file.
int AccountServerProcess::tokens_kept() const {
  sqlite3* db = nullptr;
  int count = -1;
  if (sqlite3_open_v2(database().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM tokens", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
      count = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
  }
  // Needed after a failed open too, as SQLite may still have allocated the handle; closing a null
  // one is harmless.
  sqlite3_close(db);
  return count;
}

// The spaces around the path keep "/api/me" from counting "/api/me/keys". A line adds at most one.
std::size_t AccountServerProcess::requests_logged(const std::string& method, const std::string& path) const {
  std::istringstream lines(read_whole(log_));
  std::string line;
  std::size_t count = 0;
  // "{time} {client} {method} {path} {status} {duration}"
  while (std::getline(lines, line)) count += line.find(" " + method + " " + path + " ") != std::string::npos;
  return count;
}

// Time counts in steps of 30 seconds: 59 is step 1 and 60 is step 2, so calls within one step give
// the same code.
std::string totp_code(const std::string& base32_secret, std::int64_t unix_seconds) {
  const std::vector<std::uint8_t> key = from_base32(base32_secret);
  std::uint64_t step = static_cast<std::uint64_t>(unix_seconds / 30);
  unsigned char counter[8];
  // Writes the step with its highest byte first, as the HMAC input requires. Step 300 gives 1 in
  // counter[6] and 44 in counter[7].
  for (int i = 7; i >= 0; --i, step >>= 8) counter[i] = static_cast<unsigned char>(step & 0xff);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), counter, sizeof counter, digest, &length);
  // The low four bits give 0 to 15, so the four bytes read from there end at index 18 at most,
  // inside the 20 bytes of SHA-1.
  const int offset = digest[length - 1] & 0x0f;
  // Masking the top bit leaves a 31-bit number that is the same whether read as signed or
  // unsigned.
  const std::uint32_t binary = (static_cast<std::uint32_t>(digest[offset] & 0x7f) << 24) |
                               (static_cast<std::uint32_t>(digest[offset + 1]) << 16) |
                               (static_cast<std::uint32_t>(digest[offset + 2]) << 8) | digest[offset + 3];
  char code[7];
  // Zero-padded, so a remainder of 42 becomes "000042"; six digits and the final null fill the
  // buffer exactly.
  std::snprintf(code, sizeof code, "%06u", binary % 1'000'000);
  return code;
}

}  // namespace testing_support
