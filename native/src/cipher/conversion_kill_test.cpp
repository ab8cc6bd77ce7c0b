// Kills in the middle of whole-file encryption: a child process converts a
// company of 20,000 transactions (2,000 under the sanitizers) and is killed with SIGKILL at each step the
// conversion completes and at random moments; after each kill the file is
// opened as the launch opens it, and it must hold exactly the books it held,
// plain or encrypted, with nothing of the conversion left beside it.
//
// make test runs every step and a few random moments; CONVERSION_KILLS=200
// gives the long run (CONVERSION_KILL_SEED repeats one).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "cipher/conversion.hpp"
#include "cipher/keys.hpp"
#include "company/connect.hpp"
#include "testing/big_books.hpp"
#include "testing/sanitizers.hpp"
#include "testing/temp_home.hpp"

namespace conversion_kill_test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Under the sanitizers the kill points and what the file must hold are the
// same; a tenth of the books keeps the run to seconds instead of minutes.
constexpr int kTransactions = testing_support::kUnderSanitizers ? 2000 : 20000;
constexpr int kRandomKillsInMakeTest = 4;

cipher::Key books_key() {
  cipher::Key key;
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(0xC3 ^ (i * 5));
  return key;
}

cipher::Unlock books_unlock() {
  return {"kid-kill", cipher::make_key_check(books_key()), {{"recovery", std::nullopt, "c2FsdA==", "d3JhcA=="}}, {}};
}

int env_number(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::atoi(value) : fallback;
}

// The books every run starts from: made and opened once per process.
struct Master {
  fs::path path;
  std::map<std::string, big_books::TableDigest> digest;
};

const Master& master() {
  static const Master made = [] {
    Master books;
    const fs::path folder = testing_support::make_process_temp_dir("kill-books");
    books.path = folder / "master.wendrosil";
    auto created = company::open_checked(books.path, folder / "backups");
    EXPECT_TRUE(created) << created.error();
    if (!created) return books;
    {
      auto lease = created->pool.acquire();
      big_books::add_transactions(lease->connection(), kTransactions);
    }
    created->pool.close();
    // Opened once more, as every check opens its file, so whatever an open
    // puts in place is in the master too.
    auto again = company::open_checked(books.path, folder / "backups");
    EXPECT_TRUE(again) << again.error();
    if (again) again->pool.close();
    db::ConnectOptions options;
    options.path = books.path;
    auto connection = db::connect(options);
    EXPECT_TRUE(connection);
    if (connection) books.digest = big_books::digest_books(*connection);
    return books;
  }();
  return made;
}

// Converts `path` in a child process. With `step` the child kills itself
// when the conversion completes that step; otherwise the parent kills it
// after `delay` (none: the child runs to its end). Answers how the child ended.
int convert_in_child(const fs::path& path, const std::string& step, std::optional<std::chrono::microseconds> delay) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (!step.empty())
      cipher::set_conversion_step_hook([step](std::string_view reached) {
        if (reached == step) ::raise(SIGKILL);
      });
    const bool converted = static_cast<bool>(cipher::encrypt_file_in_place(path, books_key(), books_unlock()));
    ::_exit(converted ? 0 : 3);
  }
  if (delay) {
    std::this_thread::sleep_for(*delay);
    ::kill(child, SIGKILL);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

// Opens the file as the launch does and checks it holds the master's books.
// Answers whether it was encrypted.
bool expect_books_whole(const fs::path& path, const std::string& when) {
  auto opened = company::open_checked(path, path.parent_path() / "backups");
  EXPECT_TRUE(opened) << when << ": " << (opened ? "" : opened.error());
  if (!opened) return false;
  opened->pool.close();
  cipher::remove_plain_leftover(path);
  const bool encrypted = company::has_header(path);

  auto options = company::company_connect_options(path);
  EXPECT_TRUE(options) << when;
  if (!options) return encrypted;
  auto connection = db::connect(*options);
  EXPECT_TRUE(connection) << when;
  if (!connection) return encrypted;
  auto integrity = connection->query_value("PRAGMA integrity_check");
  EXPECT_TRUE(integrity && *integrity == "ok") << when;
  auto pages = connection->prepare("PRAGMA cipher_integrity_check");
  EXPECT_TRUE(pages) << when;
  if (pages) {
    auto row = pages->step();
    EXPECT_TRUE(row && !*row) << when << ": " << (row && *row ? pages->row_json().dump() : "");
  }
  EXPECT_TRUE(big_books::digest_books(*connection) == master().digest) << when << ": the books differ";
  connection->close();
  for (const char* leftover : {".encrypting", ".encrypting-journal", ".plain"})
    EXPECT_FALSE(fs::exists(path.string() + leftover)) << when << ": " << leftover << " left beside the file";
  return encrypted;
}

fs::path fresh_copy(const fs::path& folder) {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  fs::create_directories(folder);
  const fs::path path = folder / "Books.wendrosil";
  fs::copy_file(master().path, path);
  return path;
}

TEST(ConversionKill, EveryStepAndRandomMomentsLeaveTheBooksWholePlainOrEncrypted) {
  ASSERT_FALSE(master().digest.empty());
  ASSERT_EQ(master().digest.at("transactions").rows, kTransactions);
  cipher::remember_company_key("kid-kill", books_key());  // the key is on this computer
  const fs::path folder = testing_support::make_temp_dir("kill-runs");

  // One run to its end, to know how long a conversion takes.
  fs::path path = fresh_copy(folder / "whole");
  const auto started = Clock::now();
  const int finished = convert_in_child(path, "", std::nullopt);
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
  ASSERT_TRUE(WIFEXITED(finished) && WEXITSTATUS(finished) == 0);
  EXPECT_TRUE(expect_books_whole(path, "after a whole run"));

  for (const char* step : {"header written", "exported", "checked", "copy synced", "plain moved aside",
                           "encrypted in place"}) {
    path = fresh_copy(folder / "step");
    const int status = convert_in_child(path, step, std::nullopt);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << step;
    const bool encrypted = expect_books_whole(path, std::string("killed at ") + step);
    EXPECT_EQ(encrypted, std::string(step) == "encrypted in place") << step;
  }

  const int kills = env_number("CONVERSION_KILLS", kRandomKillsInMakeTest);
  const unsigned seed = static_cast<unsigned>(env_number("CONVERSION_KILL_SEED", static_cast<int>(std::random_device{}())));
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::int64_t> moment(0, took.count() * 11 / 10);
  int encrypted = 0;
  for (int kill = 0; kill < kills; ++kill) {
    path = fresh_copy(folder / "random");
    const std::chrono::microseconds delay(moment(random));
    convert_in_child(path, "", delay);
    encrypted += expect_books_whole(path, "killed after " + std::to_string(delay.count()) + " µs (seed " +
                                              std::to_string(seed) + ")");
  }
  std::printf("%d random kills over a conversion of %.0f ms: %d left the file encrypted, %d plain (seed %u)\n",
              kills, took.count() / 1000.0, encrypted, kills - encrypted, seed);
}

}  // namespace conversion_kill_test
