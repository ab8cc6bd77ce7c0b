// Figures for the company file store, printed side by side:
//   - opening a company of 100,000 transactions (inserted directly), beside
//     reading the whole file once;
//   - the median save_together round trip through the dispatcher, beside a
//     bare SQLite insert of the same rows;
//   - encrypting the same books as a whole file, beside VACUUM INTO of them,
//     and one unlock of the encrypted file (the password's key derivation,
//     then opening the file);
//   - secure_enable protecting 10,000 stored values, beside secure_enable on
//     a company without any (its fixed part: two key derivations, VACUUM).
// Usage: wendrosil_bench_company [transactions]
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "app_state/app_state.hpp"
#include "app_state/command.hpp"
#include "cipher/conversion.hpp"
#include "cipher/holders.hpp"
#include "cipher/keys.hpp"
#include "company/commands.hpp"
#include "company/open.hpp"
#include "db/sql.hpp"

#include "bench_support.hpp"

namespace {

using bench::Clock;
using bench::call;
using bench::check;
using bench::ms_since;
using json = nlohmann::ordered_json;
using bench::fresh_home;

// The transactions the open has to cope with: two splits each, with the
// audit rows their triggers write.
void fill_company(const std::filesystem::path& path, int transactions) {
  sqlite3* db = nullptr;
  check(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "open for filling");
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* txn = nullptr;
  sqlite3_stmt* split = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO transactions (id, date, kind, memo) VALUES (?1, ?2, 'journal', 'bench')", -1,
                     &txn, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO splits (transaction_id, account_id, amount) VALUES (?1, ?2, ?3)", -1, &split,
                     nullptr);
  sqlite3_stmt* accounts = nullptr;
  sqlite3_prepare_v2(db, "SELECT id FROM accounts ORDER BY id LIMIT 2", -1, &accounts, nullptr);
  std::vector<sqlite3_int64> account_ids;
  while (sqlite3_step(accounts) == SQLITE_ROW) account_ids.push_back(sqlite3_column_int64(accounts, 0));
  sqlite3_finalize(accounts);
  check(account_ids.size() == 2, "two accounts");
  for (int i = 1; i <= transactions; ++i) {
    char date[11];
    std::snprintf(date, sizeof date, "20%02d-%02d-%02d", 10 + i % 15, 1 + i % 12, 1 + i % 28);
    sqlite3_bind_int64(txn, 1, 1000000 + i);
    sqlite3_bind_text(txn, 2, date, -1, SQLITE_TRANSIENT);
    check(sqlite3_step(txn) == SQLITE_DONE, sqlite3_errmsg(db));
    sqlite3_reset(txn);
    for (int side = 0; side < 2; ++side) {
      sqlite3_bind_int64(split, 1, 1000000 + i);
      sqlite3_bind_int64(split, 2, account_ids[side]);
      sqlite3_bind_int64(split, 3, side == 0 ? 1234 : -1234);
      check(sqlite3_step(split) == SQLITE_DONE, sqlite3_errmsg(db));
      sqlite3_reset(split);
    }
  }
  sqlite3_finalize(txn);
  sqlite3_finalize(split);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

double read_file_once(const std::filesystem::path& path) {
  auto start = Clock::now();
  std::ifstream in(path, std::ios::binary);
  std::vector<char> buffer(1 << 20);
  while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) {
  }
  return ms_since(start);
}

// The same row inserted bare into the same company file, on a connection set
// up as the application's pool sets its own up (foreign keys checked, the
// same page cache; the file has no company key), each insert committed on
// its own as a save is: no dispatcher and no change set, the file's own
// triggers still firing.
double bare_insert_median(const std::filesystem::path& path, int rounds) {
  sqlite3* db = nullptr;
  check(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "bare open");
  check(sqlite3_exec(db, "PRAGMA foreign_keys = ON; PRAGMA cache_size = -32768", nullptr, nullptr, nullptr) == SQLITE_OK,
        sqlite3_errmsg(db));
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    auto start = Clock::now();
    std::string sql = "INSERT INTO payees (name) VALUES ('Bare payee " + std::to_string(i) + "')";
    check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK, sqlite3_errmsg(db));
    times.push_back(ms_since(start));
  }
  sqlite3_close(db);
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Opening the file bare and reading its schema, as an open's floor.
double bare_open_ms(const std::filesystem::path& path) {
  auto start = Clock::now();
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK, "bare open");
  check(sqlite3_exec(db, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK, "schema");
  sqlite3_close(db);
  return ms_since(start);
}

double save_together_median(app_state::AppState& app, int rounds) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    json id = call(app, "new_row_id", {{"table", "payees"}}).value;
    json writes = json::array({{{"sql", "INSERT INTO payees (id, name) VALUES ($1, $2)"},
                                {"params", {id, "Bench payee " + std::to_string(i)}}}});
    auto start = Clock::now();
    auto answer = call(app, "save_together", {{"writes", writes}});
    times.push_back(ms_since(start));
    check(answer.ok, answer.value.dump());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// VACUUM INTO of the plain file: the copy every backup makes.
double vacuum_into_ms(const std::filesystem::path& path, const std::filesystem::path& target) {
  sqlite3* db = nullptr;
  check(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "open for VACUUM INTO");
  const std::string sql = "VACUUM INTO '" + target.string() + "'";
  auto start = Clock::now();
  check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK, sqlite3_errmsg(db));
  double took = ms_since(start);
  sqlite3_close(db);
  std::filesystem::remove(target);
  return took;
}

struct EncryptionFigures {
  double vacuum_ms, encrypt_ms, unwrap_ms, unlock_ms, open_ms;
};

// Protects the closed company file at `path` with a password and a recovery
// code, encrypts it, then unlocks and opens it as a person would.
EncryptionFigures encryption_figures(const std::filesystem::path& path) {
  EncryptionFigures figures{};
  figures.vacuum_ms = vacuum_into_ms(path, path.parent_path() / "vacuumed.sqlite");
  const std::string password = "bench password 10";
  const cipher::Key key = cipher::random_key();
  const auto by_password = cipher::wrap_company_key(key, password);
  const auto by_code = cipher::wrap_company_key(key, cipher::new_recovery_code());
  const cipher::Unlock unlock{cipher::new_key_id(),
                              cipher::make_key_check(key),
                              {{"password", std::nullopt, by_password.salt, by_password.wrapped},
                               {"recovery", std::nullopt, by_code.salt, by_code.wrapped}},
                              {}};
  auto start = Clock::now();
  auto encrypted = cipher::encrypt_file_in_place(path, key, unlock);
  figures.encrypt_ms = ms_since(start);
  check(static_cast<bool>(encrypted), encrypted ? "" : encrypted.error());
  cipher::remove_plain_leftover(path);

  start = Clock::now();
  check(static_cast<bool>(cipher::unwrap_company_key(unlock.holders, unlock.check, password)), "unwrap");
  figures.unwrap_ms = ms_since(start);

  app_state::AppState app(lib::build_config());
  start = Clock::now();
  auto unlocked = call(app, "unlock_company_file", {{"path", path.string()}, {"secret", password}});
  figures.unlock_ms = ms_since(start);
  check(unlocked.ok, unlocked.value.dump());
  start = Clock::now();
  auto opened = call(app, "open_company_file", {{"path", path.string()}});
  figures.open_ms = ms_since(start);
  check(opened.ok, opened.value.dump());
  company::close_current_company(app);
  return figures;
}

// Vendors, each with a tax id and a bank account number: two values apiece.
void fill_sensitive_values(const std::filesystem::path& path, int values) {
  sqlite3* db = nullptr;
  check(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "open for sensitive values");
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* vendor = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO payees (name, is_vendor, tax_id, bank_account) VALUES (?1, 1, ?2, ?3)", -1,
                     &vendor, nullptr);
  for (int i = 0; i < values / 2; ++i) {
    const std::string name = "Vendor " + std::to_string(i);
    char tax_id[16], account[16];
    std::snprintf(tax_id, sizeof tax_id, "%02d-%07d", i % 100, i);
    std::snprintf(account, sizeof account, "%012d", 500000 + i);
    sqlite3_bind_text(vendor, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(vendor, 2, tax_id, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(vendor, 3, account, -1, SQLITE_TRANSIENT);
    check(sqlite3_step(vendor) == SQLITE_DONE, sqlite3_errmsg(db));
    sqlite3_reset(vendor);
  }
  sqlite3_finalize(vendor);
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK, sqlite3_errmsg(db));
  sqlite3_close(db);
}

// secure_enable through the dispatcher on a new company holding `values`
// sensitive values; answers the time and how many it protected.
std::pair<double, std::int64_t> secure_enable_ms(const std::filesystem::path& home, const std::string& name,
                                                 int values) {
  const std::filesystem::path path = bench::new_company_file(home, name);
  fill_sensitive_values(path, values);
  app_state::AppState app(lib::build_config());
  auto opened = call(app, "open_company_file", {{"path", path.string()}});
  check(opened.ok, opened.value.dump());
  auto start = Clock::now();
  auto enabled = call(app, "secure_enable", {{"kind", "password"}, {"password", "bench password 10"}});
  const double took = ms_since(start);
  check(enabled.ok, enabled.value.dump());
  company::close_current_company(app);
  return {took, enabled.value["encrypted"].get<std::int64_t>()};
}

}  // namespace

int main(int argc, char** argv) {
  // Company keys stay in this process's memory, never in the keyring of
  // whoever runs the benchmark.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/wendrosil-bench-bus", 1);
  int transactions = argc > 1 ? std::atoi(argv[1]) : 100000;
  auto home = fresh_home();
  const std::filesystem::path path = bench::new_company_file(home, "Bench");
  auto fill_start = Clock::now();
  fill_company(path, transactions);
  double fill_ms = ms_since(fill_start);
  auto size = std::filesystem::file_size(path);

  app_state::AppState app(lib::build_config());
  // No backup yet, so the first open makes its daily backup of the full file.
  std::filesystem::remove_all(*app.folders.data / "backups");
  double read_ms = read_file_once(path);
  const double open_floor = read_ms + bare_open_ms(path);
  auto open_start = Clock::now();
  auto opened = call(app, "open_company_file", {{"path", path.string()}});
  double open_ms = ms_since(open_start);
  check(opened.ok, opened.value.dump());
  // Re-opening the file that is open swaps in a fresh pool on the same file.
  auto reopen_start = Clock::now();
  call(app, "open_company_file", {{"path", path.string()}});
  double reopen_ms = ms_since(reopen_start);

  const int rounds = 500;
  double save_ms = save_together_median(app, rounds);
  double bare_ms = bare_insert_median(path, rounds);

  std::printf("Company of %d transactions (%.1f MB; filled in %.0f ms)\n", transactions, size / 1e6, fill_ms);
  std::printf("  open_company_file, making its daily backup:      %8.1f ms  %6.2fx of %.1f ms\n", open_ms,
              open_ms / open_floor, open_floor);
  std::printf("  open_company_file again (backup already made):   %8.1f ms  %6.2fx of %.1f ms\n", reopen_ms,
              reopen_ms / open_floor, open_floor);
  std::printf("  reading the file once plus a bare open:          %8.1f ms\n", open_floor);
  std::printf("save_together of one insert, median of %d:          %8.3f ms  %6.2fx of %.3f ms\n", rounds, save_ms,
              save_ms / bare_ms, bare_ms);
  std::printf("  bare SQLite insert of the same row, median:       %8.3f ms\n", bare_ms);
  company::close_current_company(app);

  const auto encryption = encryption_figures(path);
  std::printf("Encrypting the same books (%.1f MB) as a whole file:\n", size / 1e6);
  std::printf("  encrypt_file_in_place (export, checks, swap):     %8.1f ms  %6.2fx of %.1f ms\n", encryption.encrypt_ms,
              encryption.encrypt_ms / encryption.vacuum_ms, encryption.vacuum_ms);
  std::printf("  VACUUM INTO of the plain file:                    %8.1f ms\n", encryption.vacuum_ms);
  std::printf("One unlock of the encrypted file:\n");
  std::printf("  the password's key derivation (Argon2id):         %8.1f ms\n", encryption.unwrap_ms);
  std::printf("  unlock_company_file through the dispatcher:       %8.1f ms  %6.2fx of %.1f ms\n", encryption.unlock_ms,
              encryption.unlock_ms / encryption.unwrap_ms, encryption.unwrap_ms);
  std::printf("  open_company_file once unlocked:                  %8.1f ms  %6.2fx of %.1f ms (the plain file's)\n",
              encryption.open_ms, encryption.open_ms / reopen_ms, reopen_ms);

  const auto [protect_ms, protected_values] = secure_enable_ms(home, "Sensitive", 10000);
  const auto [fixed_ms, no_values] = secure_enable_ms(home, "Nothing sensitive", 0);
  std::printf("Protecting a company (secure_enable):\n");
  const std::string with_values = "  with " + std::to_string(protected_values) + " stored values to protect:";
  const std::string without = "  with " + std::to_string(no_values) + " (two key derivations and VACUUM only):";
  std::printf("%-50s%9.1f ms  %6.2fx of %.1f ms (none to protect)\n", with_values.c_str(), protect_ms,
              protect_ms / fixed_ms, fixed_ms);
  std::printf("%-50s%9.1f ms\n", without.c_str(), fixed_ms);
  std::filesystem::remove_all(home);
  return 0;
}
