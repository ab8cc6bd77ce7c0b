// The crash driver: runs `wendrosil --serve` against a company, sends it
// random writes through the bridge the way the page does (transactions of 2 to
// 20 lines, batches, voids, new dates, backups, restores, moves), and kills it
// with SIGKILL in the middle of one of them, again and again. After each kill
// it starts the program again and checks what it finds:
//   - the company that opens is the driver's, opened for changes (the in-use
//     lock left by the killed process is taken over);
//   - SQLite's integrity check passes and the books are whole (no partial
//     transaction, no line, stock move or change set without its own);
//   - every write whose answer reached the driver is there, exactly as
//     answered; a write cut off by the kill is there whole or not at all;
//   - every file named like a backup or a company file opens.
// Then it protects the books and kills the program in the middle of
// encrypt_company_file, each time starting again from the plain file: after
// the restart the company opens (unlocked with its password when it is found
// locked), holds every row it held, and nothing of the conversion is left.
// Ends with the counts: kills, writes acknowledged, writes found, faults.
//
// Between the two, it kills the program while the daily backup made after its
// launch runs in the background, and checks the same after each restart.
//
//   wendrosil_crash_driver --program build/wendrosil [--kills N]
//                          [--daily-backup-kills N] [--encryption-kills N] [--seed S]
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "books_invariants.hpp"
#include "cipher/conversion.hpp"
#include "cipher/holders.hpp"
#include "cipher/keys.hpp"
#include "company/backups.hpp"
#include "company/backups_compare.hpp"
#include "company/connect.hpp"
#include "testing/serve_process.hpp"
#include "testing/temp_home.hpp"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

// ---- What the driver knows must be in the books ----------------------------

struct Expected {
  struct Transaction {
    std::int64_t lines = 0;
    std::string date;
    bool voided = false;
    bool voidable = false;
  };
  std::map<std::int64_t, Transaction> transactions;
  std::set<std::string> payees;

  bool operator==(const Expected& other) const {
    if (payees != other.payees || transactions.size() != other.transactions.size()) return false;
    for (const auto& [id, txn] : transactions) {
      auto found = other.transactions.find(id);
      if (found == other.transactions.end() || found->second.lines != txn.lines || found->second.date != txn.date ||
          found->second.voided != txn.voided)
        return false;
    }
    return true;
  }
};

// What the books hold now, read the same way.
std::optional<Expected> read_books(const fs::path& company) {
  auto options = company::company_connect_options(company);
  if (!options) return std::nullopt;
  options->read_only = true;
  auto connection = db::connect(*options);
  if (!connection) return std::nullopt;
  Expected found;
  auto transactions = connection->prepare(
      "SELECT t.id, t.date, t.voided_at IS NOT NULL, t.kind, (SELECT COUNT(*) FROM splits s "
      "WHERE s.transaction_id = t.id AND s.stock_cost = 0) FROM transactions t");
  if (!transactions) return std::nullopt;
  for (;;) {
    auto row = transactions->step();
    if (!row) return std::nullopt;
    if (!*row) break;
    found.transactions[transactions->column_int64(0)] = {transactions->column_int64(4), transactions->column_text(1),
                                                         transactions->column_int64(2) != 0,
                                                         transactions->column_text(3) == "expense"};
  }
  auto payees = connection->prepare("SELECT name FROM payees WHERE name LIKE 'Batch %'");
  if (!payees) return std::nullopt;
  for (;;) {
    auto row = payees->step();
    if (!row) return std::nullopt;
    if (!*row) break;
    found.payees.insert(payees->column_text(0));
  }
  return found;
}

// Every table's row count and a digest of its rows, in the order a whole-table
// scan reads them: equal for two files that hold the same rows.
std::optional<std::map<std::string, std::string>> digest_rows(const fs::path& company) {
  auto options = company::company_connect_options(company);
  if (!options) return std::nullopt;
  options->read_only = true;
  auto connection = db::connect(*options);
  if (!connection) return std::nullopt;
  std::vector<std::string> tables;
  auto names = connection->prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
  if (!names) return std::nullopt;
  while (true) {
    auto row = names->step();
    if (!row) return std::nullopt;
    if (!*row) break;
    tables.push_back(names->column_text(0));
  }
  std::map<std::string, std::string> digests;
  for (const auto& table : tables) {
    std::string quoted = "\"";
    for (char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    auto rows = connection->prepare("SELECT * FROM " + quoted + "\"");
    if (!rows) return std::nullopt;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    std::int64_t count = 0;
    bool failed = false;
    while (true) {
      auto row = rows->step();
      if (!row) failed = true;
      if (!row || !*row) break;
      ++count;
      const std::string values = rows->row_json().dump();
      EVP_DigestUpdate(context, values.data(), values.size());
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    if (failed) return std::nullopt;
    digests[table] = std::to_string(count) + " rows, " + std::string(reinterpret_cast<char*>(digest), length);
  }
  return digests;
}

// ---- The writes ------------------------------------------------------------

class Driver {
 public:
  Driver(fs::path program, fs::path home, unsigned seed)
      : home_(std::move(home)), server_(std::move(program), home_), random_(seed) {}

  int run(int kills) {
    if (!server_.start()) return fail_to_start();
    if (!set_up()) return 2;
    for (int kill = 1; kill <= kills; ++kill) {
      const int plain_writes = std::uniform_int_distribution<int>(0, 6)(random_);
      for (int i = 0; i < plain_writes; ++i) write_once(false);
      write_once(true);
      ++kills_;
      if (!server_.start()) return fail_to_start();
      check_after_restart();
      if (kill % 50 == 0) print_counts(std::cout);
    }
    server_.kill();
    print_refusals(std::cout);
    print_counts(std::cout);
    return faults_ == 0 ? 0 : 1;
  }

  // Kills the program while the daily backup that its launch starts runs in
  // the background, after the open has answered: each time the backups are
  // made to look two days old first, so the launch makes a new one.
  int run_daily_backup(int kills) {
    std::optional<double> typical;
    for (int kill = 0; kill <= kills; ++kill) {
      server_.kill();
      age_backups();
      const auto started = Clock::now();
      if (!server_.start()) return fail_to_start();
      if (!typical) {
        while (!fresh_daily_backup() && Clock::now() - started < std::chrono::seconds(60))
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        typical = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        if (!fresh_daily_backup()) fault("the launch made no daily backup");
        continue;
      }
      const auto delay = std::chrono::microseconds(
          static_cast<std::int64_t>(std::uniform_real_distribution<double>(0, *typical * 1200)(random_)));
      std::this_thread::sleep_for(delay);
      cut_off_ = "the daily backup";
      server_.kill();
      ++kills_;
      if (!server_.start()) return fail_to_start();
      check_after_restart();
    }
    std::cout << "daily backup: " << kills << " kills over a backup of " << static_cast<int>(*typical) << " ms"
              << std::endl;
    print_counts(std::cout);
    return faults_ == 0 ? 0 : 1;
  }

  // Protects the books, keeps their plain file, then kills encrypt_company_file
  // `kills` times, each time on the plain file again.
  int run_encryption(int kills) {
    if (!server_.start()) return fail_to_start();
    if (!protect_books()) return 2;
    // How long the whole command takes, and how long until the company file
    // itself is swapped (the rest is its backups): half the kills land before
    // the swap, half anywhere in the command.
    std::optional<double> typical, swapped;
    for (int kill = 0; kill <= kills; ++kill) {
      if (!start_from_plain_books()) return 2;
      if (!typical) {
        const auto started = Clock::now();
        std::atomic<bool> done{false};
        std::thread watcher([&] {
          while (!done && !company::has_header(path_)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
          swapped = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        });
        auto reply = server_.call("encrypt_company_file", json::object());
        typical = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        done = true;
        watcher.join();
        if (!reply.ok) fault("encrypt_company_file failed: " + reply.value.dump());
        server_.kill();
      } else {
        const double within = kill % 2 ? *swapped * 1.1 : *typical * 1.2;
        const auto delay = std::chrono::microseconds(
            static_cast<std::int64_t>(std::uniform_real_distribution<double>(0, within * 1000)(random_)));
        const pid_t pid = server_.pid();
        std::thread killer([pid, delay] {
          std::this_thread::sleep_for(delay);
          ::kill(pid, SIGKILL);
        });
        cut_off_ = "encrypt_company_file";
        server_.call("encrypt_company_file", json::object());
        killer.join();
        server_.kill();
        ++kills_;
        ++encryption_kills_;
      }
      if (!server_.start()) return fail_to_start();
      check_after_encryption();
    }
    server_.kill();
    std::cout << "encryption: " << kills << " kills over a run of " << static_cast<int>(*typical) << " ms (the file "
              << "swapped after " << static_cast<int>(*swapped) << " ms), " << encrypted_after_kill_
              << " left the file encrypted" << std::endl;
    print_counts(std::cout);
    return faults_ == 0 ? 0 : 1;
  }

 private:
  enum class Op { Save, Batch, Void, Dates, Backup, Restore, Move };
  static constexpr const char* kOpNames[] = {"save_transaction", "save_together", "void_transaction",
                                              "change_transaction_dates", "backup_now", "restore_backup",
                                              "move_company_file"};

  int fail_to_start() {
    std::cerr << "The program didn't start; its log is " << (home_ / "server.log") << "\n";
    return 2;
  }

  void acknowledge() {
    ++acknowledged_;
    ++unconfirmed_;
  }

  void fault(const std::string& what) {
    ++faults_;
    std::cout << "FAULT after kill " << kills_ << " (which cut off " << cut_off_ << "): " << what << "\n";
  }

  bool set_up() {
    const json company = server_.call("current_company", json::object()).value;
    if (!company.is_object()) {
      std::cerr << "No company opened at the first start: " << company.dump() << "\n";
      return false;
    }
    url_ = company["url"].get<std::string>();
    path_ = company["path"].get<std::string>();
    for (const char* sql :
         {"INSERT INTO settings (key, value) VALUES ('inventory', '1')",
          "INSERT INTO settings (key, value) VALUES ('crash-driver', 'books')",
          "INSERT INTO accounts (id, code, name, type, detail) VALUES (9001, '1200', 'Inventory', 'asset', 'inventory')",
          "INSERT INTO accounts (id, code, name, type, subtype) VALUES (9100, '1000', 'Checking', 'asset', 'bank')",
          "INSERT INTO products (id, name, kind) VALUES (1, 'Widget', 'product'), (2, 'Gadget', 'product')",
          "INSERT INTO payees (id, name, is_customer, is_vendor) VALUES (9001, 'Ann', 1, 0), (9002, 'Vic', 0, 1)"}) {
      auto done = server_.call("plugin:sql|execute", {{"db", url_}, {"query", sql}, {"values", json::array()}});
      if (!done.ok) {
        std::cerr << "Setting the books up failed: " << done.value.dump() << "\n";
        return false;
      }
    }
    // Enough books that a backup or a restore takes a while to be cut off in.
    for (int i = 0; i < 300; ++i) write(Op::Save);
    return true;
  }

  // ---- one write, maybe with a kill in the middle

  void write_once(bool with_kill) {
    static const std::vector<std::pair<Op, int>> weights = {{Op::Save, 8}, {Op::Batch, 3}, {Op::Void, 2}, {Op::Dates, 2},
                                                            {Op::Backup, 3}, {Op::Restore, 2}, {Op::Move, 1}};
    int total = 0;
    for (const auto& [op, weight] : weights) total += weight;
    int pick = std::uniform_int_distribution<int>(1, total)(random_);
    Op op = Op::Save;
    for (const auto& [candidate, weight] : weights) {
      if ((pick -= weight) <= 0) {
        op = candidate;
        break;
      }
    }
    if (!with_kill) return write(op);
    // Kill at a random moment within about the time this kind of write takes.
    const double typical = took_ms_.count(op) ? took_ms_[op] : 20.0;
    const auto delay = std::chrono::microseconds(
        static_cast<std::int64_t>(std::uniform_real_distribution<double>(0, typical * 1500)(random_)));
    const pid_t pid = server_.pid();
    std::thread killer([pid, delay] {
      std::this_thread::sleep_for(delay);
      ::kill(pid, SIGKILL);
    });
    cut_off_ = kOpNames[static_cast<int>(op)];
    write(op);
    killer.join();
    server_.kill();  // reaps it
    // Whatever was cut off is settled after the restart; a write that was
    // answered before the kill landed is in the model already.
  }

  void write(Op op) {
    const auto started = Clock::now();
    switch (op) {
      case Op::Save: save(); break;
      case Op::Batch: batch(); break;
      case Op::Void: void_one(); break;
      case Op::Dates: new_dates(); break;
      case Op::Backup: backup(); break;
      case Op::Restore: restore(); break;
      case Op::Move: move(); break;
    }
    const double took = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    took_ms_[op] = took_ms_.count(op) ? 0.8 * took_ms_[op] + 0.2 * took : took;
  }

  std::int64_t amount() { return std::uniform_int_distribution<std::int64_t>(1, 500000)(random_); }

  json txn() {
    const int lines = std::uniform_int_distribution<int>(2, 20)(random_);
    const int shape = std::uniform_int_distribution<int>(0, 9)(random_);
    const std::string date = "2025-" + two_digits(std::uniform_int_distribution<int>(1, 12)(random_)) + "-" +
                             two_digits(std::uniform_int_distribution<int>(1, 28)(random_));
    json splits = json::array();
    std::int64_t total = 0;
    json input = {{"date", date}, {"memo", "crash " + std::to_string(++memo_)}};
    auto product_line = [&](std::int64_t account, std::int64_t value) {
      json line = {{"accountId", account}, {"amount", value}};
      line["productId"] = std::uniform_int_distribution<int>(1, 2)(random_);
      line["quantity"] = std::uniform_int_distribution<int>(1, 9)(random_);
      return line;
    };
    if (shape <= 4) {  // a journal entry over the chart
      input["kind"] = "journal";
      for (int i = 0; i + 1 < lines; ++i) {
        const std::int64_t value = amount() * (i % 2 ? -1 : 1);
        splits.push_back({{"accountId", std::uniform_int_distribution<int>(11, 21)(random_)}, {"amount", value}});
        total += value;
      }
      if (total == 0) {
        splits.push_back({{"accountId", 12}, {"amount", 1}});
        total = 1;
      }
      splits.push_back({{"accountId", 8}, {"amount", -total}});
    } else if (shape <= 7) {  // an expense from the bank, which can be voided
      input["kind"] = "expense";
      splits.push_back(nullptr);
      for (int i = 1; i < lines; ++i) {
        const std::int64_t value = amount();
        splits.push_back({{"accountId", std::uniform_int_distribution<int>(14, 21)(random_)}, {"amount", value}});
        total += value;
      }
      splits[0] = {{"accountId", 9100}, {"amount", -total}};
    } else if (shape == 8) {  // a bill that brings stock in
      input["kind"] = "bill";
      input["payeeId"] = 9002;
      splits.push_back(nullptr);
      for (int i = 1; i < lines; ++i) {
        const std::int64_t value = amount();
        splits.push_back(product_line(9001, value));
        total += value;
      }
      splits[0] = {{"accountId", 5}, {"amount", -total}};
    } else {  // an invoice that sells stock
      input["kind"] = "invoice";
      input["payeeId"] = 9001;
      input["reference"] = "C-" + std::to_string(memo_);
      splits.push_back(nullptr);
      for (int i = 1; i < lines; ++i) {
        const std::int64_t value = amount();
        splits.push_back(product_line(11, -value));
        total += value;
      }
      splits[0] = {{"accountId", 3}, {"amount", total}};
    }
    input["splits"] = splits;
    return input;
  }

  static std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

  // A command; an answer that is a failure is fine (the program may refuse),
  // but it must be one sentence.
  testing_support::ServeProcess::Reply call(Op op, const json& args) {
    ++sent_;
    auto reply = server_.call(kOpNames[static_cast<int>(op)], args);
    if (reply.answered && !reply.ok) {
      if (!reply.value.is_string() || reply.value.get<std::string>().empty())
        fault(std::string(kOpNames[static_cast<int>(op)]) + " failed without a sentence: " + reply.value.dump());
      else
        ++refusals_[std::string(kOpNames[static_cast<int>(op)]) + ": " + reply.value.get<std::string>()];
    }
    return reply;
  }

  void save() {
    const json input = txn();
    auto reply = call(Op::Save, {{"id", nullptr}, {"txn", input}});
    if (!reply.answered || !reply.ok) return;
    acknowledge();
    // The store keeps the given lines (an invoice of stock gets cost lines
    // besides, which read_books leaves out).
    expected_.transactions[reply.value.get<std::int64_t>()] = {
        static_cast<std::int64_t>(input["splits"].size()), input["date"].get<std::string>(), false,
        input["kind"] == "expense"};
  }

  void batch() {
    json writes = json::array();
    std::vector<std::string> names;
    const int count = std::uniform_int_distribution<int>(1, 5)(random_);
    for (int i = 0; i < count; ++i) {
      names.push_back("Batch " + std::to_string(++payee_));
      writes.push_back({{"sql", "INSERT INTO payees (name) VALUES ($1)"}, {"params", json::array({names.back()})}});
    }
    auto reply = call(Op::Batch, {{"writes", writes}});
    if (!reply.answered || !reply.ok) return;
    acknowledge();
    expected_.payees.insert(names.begin(), names.end());
  }

  std::optional<std::int64_t> pick_transaction(bool voidable) {
    std::vector<std::int64_t> ids;
    for (const auto& [id, txn] : expected_.transactions)
      if (!txn.voided && (!voidable || txn.voidable)) ids.push_back(id);
    if (ids.empty()) return std::nullopt;
    return ids[std::uniform_int_distribution<std::size_t>(0, ids.size() - 1)(random_)];
  }

  void void_one() {
    const auto id = pick_transaction(true);
    if (!id) return;
    in_flight_ = {*id};
    auto reply = call(Op::Void, {{"id", *id}, {"reason", "crash test"}});
    if (reply.answered) in_flight_.clear();
    if (!reply.answered || !reply.ok) return;
    acknowledge();
    expected_.transactions[*id].voided = true;
    expected_.transactions[*id].lines = 0;
  }

  void new_dates() {
    json ids = json::array();
    for (int i = 0; i < 3; ++i)
      if (auto id = pick_transaction(false)) ids.push_back(*id);
    if (ids.empty()) return;
    const std::string date = "2025-06-" + two_digits(std::uniform_int_distribution<int>(1, 28)(random_));
    for (const auto& id : ids) in_flight_.insert(id.get<std::int64_t>());
    auto reply = call(Op::Dates, {{"ids", ids}, {"date", date}});
    if (reply.answered) in_flight_.clear();
    if (!reply.answered || !reply.ok) return;
    acknowledge();
    for (const auto& id : ids) expected_.transactions[id.get<std::int64_t>()].date = date;
  }

  void backup() {
    auto reply = call(Op::Backup, json::object());
    if (!reply.answered || !reply.ok) return;
    acknowledge();
    backups_.emplace_back(reply.value.get<std::string>(), expected_);
  }

  void restore() {
    if (backups_.empty()) return;
    const auto& [path, state] =
        backups_[std::uniform_int_distribution<std::size_t>(0, backups_.size() - 1)(random_)];
    const Expected before = expected_;
    in_flight_restore_ = std::make_pair(before, state);
    auto reply = call(Op::Restore, {{"backupPath", path}});
    if (reply.answered) in_flight_restore_.reset();
    if (!reply.answered || !reply.ok) return;
    acknowledge();
    expected_ = state;
  }

  void move() {
    const fs::path folder = home_ / (moves_++ % 2 ? "Books A" : "Books B");
    fs::create_directories(folder);
    in_flight_move_ = true;
    auto reply = call(Op::Move, {{"folder", folder.string()}});
    if (reply.answered) in_flight_move_ = false;
    if (!reply.answered || !reply.ok) return;
    acknowledge();
    path_ = reply.value["path"].get<std::string>();
    url_ = reply.value["url"].get<std::string>();
  }

  // ---- encryption

  static constexpr const char* kBooksPassword = "crash driver password";

  bool sql(const std::string& statement) {
    auto done = server_.call("plugin:sql|execute", {{"db", url_}, {"query", statement}, {"values", json::array()}});
    if (!done.ok) std::cerr << "Couldn't run " << statement << ": " << done.value.dump() << "\n";
    return done.ok;
  }

  // The protection as it is set up, without the protected values: a password
  // holder, the key id and the key check. The driver keeps the key too, to
  // read the encrypted file itself.
  bool protect_books() {
    const json company = server_.call("current_company", json::object()).value;
    if (!company.is_object()) return false;
    url_ = company["url"].get<std::string>();
    path_ = company["path"].get<std::string>();
    const cipher::Key key = cipher::random_key();
    const std::string key_id = cipher::new_key_id();
    const auto wrapped = cipher::wrap_company_key(key, kBooksPassword);
    if (!sql("INSERT INTO key_holders (kind, salt, wrapped_key) VALUES ('password', '" + wrapped.salt + "', '" +
             wrapped.wrapped + "')") ||
        !sql("UPDATE company SET key_id = '" + key_id + "', key_check = '" + cipher::make_key_check(key) +
             "' WHERE id = 1"))
      return false;
    cipher::remember_company_key(key_id, key);
    server_.kill();
    plain_books_ = home_ / "plain books.wendrosil";
    fs::copy_file(path_, plain_books_, fs::copy_options::overwrite_existing);
    auto digest = digest_rows(plain_books_);
    if (!digest) {
      std::cerr << "The plain books can't be read\n";
      return false;
    }
    plain_digest_ = std::move(*digest);
    return true;
  }

  // The plain file back in place (the program is down), then the program
  // started on it and the company unlocked.
  bool start_from_plain_books() {
    server_.kill();
    std::error_code ignored;
    for (const char* leftover : {".plain", ".encrypting", ".encrypting-journal", "-journal"})
      fs::remove(path_ + leftover, ignored);
    fs::copy_file(plain_books_, path_, fs::copy_options::overwrite_existing);
    if (!server_.start()) {
      fail_to_start();
      return false;
    }
    auto unlocked = server_.call("secure_unlock", {{"secret", kBooksPassword}});
    if (!unlocked.ok) std::cerr << "secure_unlock: " << unlocked.value.dump() << "\n";
    return unlocked.ok;
  }

  void check_after_encryption() {
    auto company = server_.call("current_company", json::object());
    if (!company.ok) {
      // Locked at launch: unlocked with its password when asked, then opened.
      const json locked = server_.call("locked_company", json::object()).value;
      if (!locked.is_object()) return fault("no company is open after the restart, and none is locked");
      const std::string path = locked["path"].get<std::string>();
      auto unlocked = server_.call("unlock_company_file", {{"path", path}, {"secret", kBooksPassword}});
      if (!unlocked.ok) return fault("unlock_company_file: " + unlocked.value.dump());
      company = server_.call("open_company_file", {{"path", path}});
      if (!company.ok) return fault("the unlocked company doesn't open: " + company.value.dump());
    }
    if (company.value["path"] != path_) return fault("another company opened: " + company.value["path"].dump());
    const bool encrypted = company::has_header(path_);
    if (encryption_kills_ > counted_kills_) encrypted_after_kill_ += encrypted;
    counted_kills_ = encryption_kills_;
    for (const auto& problem : reliability::book_problems(path_)) fault(problem);
    auto digest = digest_rows(path_);
    if (!digest) return fault("the books can't be read after the restart");
    for (const auto& [table, rows] : plain_digest_) {
      auto found = digest->find(table);
      if (found == digest->end() || found->second != rows) fault("table " + table + " doesn't hold the rows it held");
    }
    for (const char* leftover : {".encrypting", ".encrypting-journal"})
      if (fs::exists(path_ + leftover)) fault(std::string(leftover) + " is left beside the company file");
    if (encrypted && fs::exists(path_ + ".plain")) fault("the plain file is left beside the encrypted one");
    check_backup_names();
  }

  // ---- after a restart

  void check_after_restart() {
    const auto company = server_.call("current_company", json::object());
    if (!company.ok || !company.value.is_object()) return fault("no company is open after the restart");
    const std::string path = company.value["path"].get<std::string>();
    if (company.value["read_only"] != false || !company.value["in_use_by"].is_null())
      fault("the company opened read-only: the killed process's in-use lock wasn't taken over");
    if (path != path_ && !in_flight_move_) fault("another company opened: " + path + " instead of " + path_);
    path_ = path;
    url_ = company.value["url"].get<std::string>();
    in_flight_move_ = false;
    auto marker = server_.call("plugin:sql|select",
                               {{"db", url_}, {"query", "SELECT value FROM settings WHERE key = 'crash-driver'"}, {"values", json::array()}});
    if (!marker.ok || marker.value != json::array({{{"value", "books"}}}))
      return fault("the company that opened isn't the driver's books: " + path);

    for (const auto& problem : reliability::book_problems(path_)) fault(problem);
    check_backup_names();
    auto found = read_books(path_);
    if (!found) return fault("the books can't be read after the restart");
    settle(*found);
  }

  // How many of the expected transactions and payees the books don't hold as expected.
  static std::size_t differences(const Expected& expected, const Expected& found) {
    std::size_t count = 0;
    for (const auto& [id, txn] : expected.transactions) {
      auto at = found.transactions.find(id);
      count += at == found.transactions.end() || at->second.date != txn.date || at->second.voided != txn.voided ||
               at->second.lines != txn.lines;
    }
    for (const auto& name : expected.payees) count += !found.payees.count(name);
    return count + (found.transactions.size() > expected.transactions.size() ? 
                    found.transactions.size() - expected.transactions.size() : 0);
  }

  // Compares the books with what the driver knows, then takes the books as
  // they are: what the kill cut off was there whole or not at all (the
  // invariants showed that), and from here on it is known.
  void settle(const Expected& found) {
    if (in_flight_restore_) {
      // The restore that the kill cut off happened or didn't: the books are one
      // of the two states, whole.
      const auto& [before, restored] = *in_flight_restore_;
      expected_ = differences(restored, found) < differences(before, found) ? restored : before;
      in_flight_restore_.reset();
    }
    std::int64_t missing = 0;
    for (const auto& [id, txn] : expected_.transactions) {
      auto at = found.transactions.find(id);
      const bool as_answered = at != found.transactions.end() && at->second.voided == txn.voided &&
                               at->second.date == txn.date && at->second.lines == txn.lines;
      if (as_answered || (at != found.transactions.end() && in_flight_.count(id))) continue;
      ++missing;
      auto describe = [](const Expected::Transaction& t) {
        return t.date + ", " + std::to_string(t.lines) + " lines" + (t.voided ? ", void" : "");
      };
      fault("acknowledged transaction " + std::to_string(id) +
            (at == found.transactions.end() ? " is missing"
                                            : " isn't as answered: " + describe(at->second) + " instead of " + describe(txn)));
    }
    for (const auto& name : expected_.payees) {
      if (found.payees.count(name)) continue;
      ++missing;
      fault("acknowledged payee " + name + " is missing");
    }
    // Each acknowledged write since the last restart is found unless
    // something it left is missing.
    found_ += std::max<std::int64_t>(0, unconfirmed_ - missing);
    unconfirmed_ = 0;
    in_flight_.clear();
    expected_ = found;
  }

  template <typename Visit>
  void each_backup(Visit visit) {
    for (auto it = fs::recursive_directory_iterator(home_); it != fs::recursive_directory_iterator(); ++it) {
      if (it->is_directory() && it->path().filename() == ".cache") it.disable_recursion_pending();
      if (it->is_regular_file() && company::is_backup_name(it->path().filename().string())) visit(it->path());
    }
  }

  void age_backups() {
    const auto two_days_ago = fs::file_time_type::clock::now() - std::chrono::hours(48);
    each_backup([&](const fs::path& file) { fs::last_write_time(file, two_days_ago); });
  }

  bool fresh_daily_backup() {
    bool found = false;
    const auto recent = fs::file_time_type::clock::now() - std::chrono::hours(1);
    each_backup([&](const fs::path& file) {
      found = found || (file.filename().string().ends_with(" daily.wendbackup") && fs::last_write_time(file) > recent);
    });
    return found;
  }

  // The launch's daily backup runs in the background and prunes old backups
  // when it ends: the backups folder is looked at once it has.
  void wait_for_daily_backup() {
    const auto started = Clock::now();
    while (Clock::now() - started < std::chrono::seconds(120)) {
      const auto state = server_.call("daily_backup_state", json::object());
      if (!state.ok || !state.value.is_object() || state.value.value("running", false) != true) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    fault("the daily backup was still running after two minutes");
  }

  void check_backup_names() {
    wait_for_daily_backup();
    each_backup([&](const fs::path& file) {
      if (auto opened = company::compare_backup(file, std::nullopt); !opened)
        fault("a file named like a backup doesn't open: " + file.string() + " (" + opened.error() + ")");
    });
  }

  void print_refusals(std::ostream& out) const {
    for (const auto& [text, count] : refusals_) out << "  refused " << count << "x, " << text << "\n";
  }

  void print_counts(std::ostream& out) const {
    out << "kills: " << kills_ << ", writes sent: " << sent_ << ", writes acknowledged: " << acknowledged_
        << ", writes found: " << found_ << ", faults: " << faults_ << std::endl;
  }

  fs::path home_;
  testing_support::ServeProcess server_;
  std::mt19937 random_;
  std::string url_, path_;
  std::string cut_off_ = "nothing";  // the write the last kill landed in
  Expected expected_;
  std::set<std::int64_t> in_flight_;  // transactions a write cut off by the kill may have changed
  std::vector<std::pair<std::string, Expected>> backups_;
  std::optional<std::pair<Expected, Expected>> in_flight_restore_;
  bool in_flight_move_ = false;
  std::map<Op, double> took_ms_;
  std::map<std::string, int> refusals_;  // what the program answered to writes it refused, with how often
  fs::path plain_books_;
  std::map<std::string, std::string> plain_digest_;
  int encrypted_after_kill_ = 0, encryption_kills_ = 0, counted_kills_ = 0;
  int kills_ = 0, faults_ = 0, moves_ = 0;
  std::int64_t sent_ = 0, acknowledged_ = 0, unconfirmed_ = 0, found_ = 0, memo_ = 0, payee_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  fs::path program;
  int kills = 50;
  int encryption_kills = 20;
  int daily_backup_kills = 10;
  unsigned seed = std::random_device{}();
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--program") program = argv[i + 1];
    else if (flag == "--kills") kills = std::stoi(argv[i + 1]);
    else if (flag == "--encryption-kills") encryption_kills = std::stoi(argv[i + 1]);
    else if (flag == "--daily-backup-kills") daily_backup_kills = std::stoi(argv[i + 1]);
    else if (flag == "--seed") seed = static_cast<unsigned>(std::stoul(argv[i + 1]));
  }
  if (program.empty()) {
    std::cerr << "usage: wendrosil_crash_driver --program PATH [--kills N] [--daily-backup-kills N] "
                 "[--encryption-kills N] [--seed S]\n";
    return 2;
  }
  std::cout << "crash driver: " << kills << " kills, " << daily_backup_kills << " during the daily backup, "
            << encryption_kills << " during encryption, seed " << seed
            << std::endl;
  // The program protects the books: their key stays in its memory, never in
  // the keyring of the session the driver was started from.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/wendrosil-crash-bus", 1);
  testing_support::TempHome home;
  Driver driver(fs::absolute(program), home.root(), seed);
  const int writes = driver.run(kills);
  if (writes == 2) return writes;
  const int daily = daily_backup_kills > 0 ? driver.run_daily_backup(daily_backup_kills) : 0;
  if (daily == 2 || encryption_kills <= 0) return writes != 0 ? writes : daily;
  const int encryption = driver.run_encryption(encryption_kills);
  return writes != 0 ? writes : daily != 0 ? daily : encryption;
}
