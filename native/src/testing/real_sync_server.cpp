/*
 * Connects the sync tests to a running account server and to a PostgreSQL cluster of their own.
 * real_server_link bundles the server's address and certificate file with two callbacks, one that
 * fetches a token through token_of and one that puts up a public key. TestPostgres drives the
 * cluster script and the PostgreSQL tools through output_of, which turns a failing command into an
 * exception.
 */
#include "testing/real_sync_server.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include <sodium.h>

#include "testing/build_paths.hpp"

namespace testing_support {

namespace {

// What the accounts send as their login key: the server only hashes it, so
// a fixed text serves and spares the app's 64 MiB derivation per sign-in.
constexpr const char* kLoginKey = "sync test login key";

// sodium_base64_encoded_len counts the closing NUL, which the resize cuts off: 16 bytes need 25
// characters of room and leave 24 of text.
std::string random_base64(std::size_t bytes) {
  std::string raw(bytes, '\0');
  randombytes_buf(raw.data(), raw.size());
  std::string text(sodium_base64_encoded_len(bytes, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(raw.data()), raw.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.find('\0'));
  return text;
}

// Tries a plain login first, which succeeds for an account that is already confirmed. Otherwise it
// registers the address, takes the newest code the server sent there and logs in again with it.
// The answer to the registration isn't looked at: if it went wrong, the missing code or the
// refused second login throws.
std::string token_of(const AccountServerProcess& server, const std::string& email) {
  auto [status, answer] = server.send("POST", "/api/auth/login", {{"email", email}, {"password", kLoginKey}});
  if (status == 200) return answer["token"];
  server.send("POST", "/api/auth/register", {{"email", email}, {"password", kLoginKey}, {"name", email.substr(0, email.find('@'))}});
  auto code = server.newest_code(email);
  if (!code) throw std::runtime_error("the account server e-mailed no code to " + email);
  auto [confirmed, signed_in] =
      server.send("POST", "/api/auth/login", {{"email", email}, {"password", kLoginKey}, {"email_code", *code}});
  if (confirmed != 200) throw std::runtime_error("the account server refused " + email + ": " + signed_in.dump());
  return signed_in["token"];
}

// Runs a program to its end; its standard output, or throws when it fails.
std::string output_of(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("couldn't run " + command);
  std::array<char, 4096> buffer;
  while (std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), got);
  // pclose gives the shell's wait status, so both a non-zero exit and a signal end up here.
  if (::pclose(pipe) != 0) throw std::runtime_error(command + " failed");
  return out;
}

// PostgreSQL keeps its tools in a folder per version. When several have createdb, the one listed
// last is used, and the listing has no fixed order. A missing parent folder gives an empty listing
// because of the error code, and so the same exception as no match.
std::string postgres_bin() {
  std::string found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", error))
    if (std::filesystem::exists(entry.path() / "bin" / "createdb")) found = (entry.path() / "bin").string();
  if (found.empty()) throw std::runtime_error("PostgreSQL isn't installed (no createdb under /usr/lib/postgresql)");
  return found;
}

std::string cluster_script() { return source_dir() + "/server/testing/postgres-cluster.sh"; }

}  // namespace

SyncServerLink real_server_link(const AccountServerProcess& server) {
  // Both callbacks hold the server by reference, so it must outlive the link.
  return {server.url(), server.ca_file(), [&server](const std::string& email) { return token_of(server, email); },
          [&server](const std::string& email, const std::string& token, const std::string& public_key) {
            // The locked private key and its salt are just random bytes of the lengths sent, so
            // nothing can be unlocked from what the server stores here.
            auto [status, answer] = server.send("PUT", "/api/me/keys",
                                                {{"password", kLoginKey},
                                                 {"public_key", public_key},
                                                 {"private_key_locked", random_base64(24 + 32 + 16)},
                                                 {"private_key_salt", random_base64(16)},
                                                 {"replace", true}},
                                                token);
            if (status != 200)
              throw std::runtime_error("the account server refused " + email + "'s key: " + answer.dump());
          }};
}

TestPostgres& TestPostgres::shared() {
  static TestPostgres cluster;
  return cluster;
}

TestPostgres::TestPostgres() {
  // The script prints the cluster's folder, which is also the socket folder the tools connect
  // through. The line end has to go, since the path is put into later commands and database
  // addresses.
  folder_ = output_of("/bin/bash '" + cluster_script() + "' start " + std::to_string(::getpid()));
  while (!folder_.empty() && (folder_.back() == '\n' || folder_.back() == '\r')) folder_.pop_back();
  if (!folder_.starts_with("/tmp/wpg-")) throw std::runtime_error("couldn't start a PostgreSQL cluster");
}

TestPostgres::~TestPostgres() {
  // An exception leaving a destructor would end the process, so a failed stop is swallowed.
  try {
    output_of("/bin/bash '" + cluster_script() + "' stop '" + folder_ + "'");
  } catch (const std::exception&) {
    // Its watcher removes it once this process is gone.
  }
}

std::string TestPostgres::new_database() {
  static std::mutex mutex;
  // The lock keeps two threads from taking the same number; names run sync_1, sync_2 and so on.
  std::lock_guard lock(mutex);
  const std::string name = "sync_" + std::to_string(++databases_);
  output_of(postgres_bin() + "/createdb -h '" + folder_ + "' -U postgres " + name);
  return "postgresql:///" + name + "?host=" + folder_ + "&user=postgres";
}

std::string TestPostgres::dump(const std::string& database_url) const {
  const auto start = database_url.find("///") + 3;
  const std::string name = database_url.substr(start, database_url.find('?') - start);
  return output_of(postgres_bin() + "/pg_dump --data-only -h '" + folder_ + "' -U postgres " + name);
}

}  // namespace testing_support
