// Three copies of one shared company (computers 0, 1 and 2: the owner, a
// bookkeeper and an accountant at first; the owner gives 1 and 2 other roles
// at random, admin and View only among them) make random changes and push
// and pull them at random through the sequencer stand-in; once all is sent
// and received the three copies must be the same. A failure names its seed.
//
// WENDROSIL_SYNC_SEEDS=1000 runs that many seeds (the default is a few
// hundred); WENDROSIL_SYNC_SEED=n runs that one seed (or, with the count
// given too, that many from there), and with
// WENDROSIL_SYNC_DEBUG=1 every pushed set is shown, and a failure also shows
// each copy's aliases, payees, payee audit rows and the lines of its
// unbalanced transactions, and every batch that had to be applied set by set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <random>
#include <utility>

#include "db/transaction.hpp"
#include "sync/capture.hpp"
#include "sync/ids.hpp"
#include "sync/tables.hpp"
#include "sync_apply/apply.hpp"
#include "sync_apply/outbox.hpp"
#include "sync_apply/rows.hpp"
#include "testing/company_fixture.hpp"
#include "testing/sequencer_stand_in.hpp"
#include "writes/write_path.hpp"

namespace sync_apply {
namespace {

constexpr const char* kCompanyRef = "shared-company";
constexpr std::int64_t kComputers = 3;
// Random steps per seed before the copies go quiet.
constexpr int kSteps = 40;
const char* const kRoles[kComputers] = {"owner", "bookkeeper", "accountant"};
// The roles the owner gives the others.
const char* const kOtherRoles[] = {"bookkeeper", "accountant", "admin", "view_only"};
const char* const kNames[kComputers] = {"Olive", "Bea", "Acton"};

// The chart every copy starts with, as the snapshot a shared company starts
// from would bring it.
constexpr const char* kStartingBooks =
    "UPDATE sync_state SET applying = 1;"
    "INSERT INTO accounts (id, code, name, type, subtype, created_at) VALUES (9001, 'X1', 'Bank', 'asset', NULL, "
    "'2025-01-01 00:00:00'), (9002, 'X2', 'Sales', 'income', NULL, '2025-01-01 00:00:00'), (9004, 'X4', 'Costs', "
    "'expense', NULL, '2025-01-01 00:00:00'), (9003, 'X3', 'Receivable', 'asset', 'receivable', "
    "'2025-01-01 00:00:00');"
    "UPDATE sync_state SET applying = 0, capture = 1, last_seq = 0;";

std::string fail_text(const lib::Status& status) { return status ? std::string() : status.error(); }

class Computer {
 public:
  explicit Computer(std::int64_t number)
      : number_(number),
        role_(kRoles[number]),
        company_(testing_support::TestCompany::Scratch{}, starting_file(number)) {}

  // The file each seed's computer `number` starts from: the starting books,
  // its number and name, and capture on, made once per test process.
  static const std::filesystem::path& starting_file(std::int64_t number) {
    static std::vector<std::unique_ptr<testing_support::TestCompany>> files = [] {
      std::vector<std::unique_ptr<testing_support::TestCompany>> made;
      for (std::int64_t computer = 0; computer < kComputers; ++computer) {
        auto file = std::make_unique<testing_support::TestCompany>(testing_support::TestCompany::Scratch{});
        file->exec(std::string(kStartingBooks) + "UPDATE sync_device SET number = " + std::to_string(computer) +
                   "; UPDATE company SET user_name = '" + kNames[computer] + "'");
        auto installed = syncing::install_capture_triggers(file->pool());
        EXPECT_TRUE(installed.ok()) << installed.error();
        made.push_back(std::move(file));
      }
      return made;
    }();
    return files[static_cast<std::size_t>(number)]->path();
  }

  std::int64_t number() const { return number_; }
  // The role this computer last learned from the server: a pass looks it up
  // first, and the write gate refuses saves while it is View only.
  const std::string& role() const { return role_; }
  testing_support::TestCompany& company() { return company_; }
  std::int64_t last_seq() { return company_.number("SELECT COALESCE(last_seq, 0) FROM sync_state"); }

  // One save through the write path; a save the books refuse (a clash here,
  // a restricted delete) is simply not made, as the screens would refuse it.
  template <class Body>
  void save(Body body) {
    if (role_ == "view_only") return;
    auto write = writes::begin_write(company_.pool());
    ASSERT_TRUE(write.ok()) << write.error();
    if (!body(write->connection())) return;
    auto committed = writes::commit_write(std::move(*write), wake_);
    ASSERT_TRUE(committed.ok()) << committed.error();
  }

  // A pass's pull: pages of sets received and applied, straight through
  // first and set by set when that fails, as the sync pass does.
  std::string pull(testing_support::SequencerStandIn& sequencer, const cipher::Key& key) {
    role_ = sequencer.role_of(number_);
    for (;;) {
      const auto fetched = sequencer.pull(last_seq(), 5);
      if (fetched.sets.empty()) return {};
      auto incoming = receive_fetched_sets(key, fetched.sets, kCompanyRef, number_);
      if (!incoming) return "receive: " + incoming.error();
      auto applied = apply_change_sets(company_.pool(), role(), *incoming, number_, false);
      if (!applied && std::getenv("WENDROSIL_SYNC_DEBUG")) {
        std::fprintf(stderr, "computer %lld, sets after %lld: %s\n", static_cast<long long>(number_),
                     static_cast<long long>(last_seq()), applied.error().c_str());
        for (const auto& set : *incoming) {
          std::fprintf(stderr, "  set %lld from %lld:", static_cast<long long>(set.seq), static_cast<long long>(set.device));
          for (const auto& change : set.changes)
            std::fprintf(stderr, " %s %s %s %s;", change.a.c_str(), change.t.c_str(), change.k.dump().c_str(),
                         change.v ? change.v->dump().substr(0, 80).c_str() : "");
          std::fprintf(stderr, "\n");
        }
        std::fprintf(stderr, "  aliases: %s\n  payees: %s\n",
                     company_.text("SELECT group_concat(table_name || ' ' || from_id || '>' || to_id) FROM sync_aliases").c_str(),
                     company_.text("SELECT group_concat(id || ' ' || name) FROM payees").c_str());
      }
      if (!applied) applied = apply_change_sets(company_.pool(), role(), *incoming, number_, true);
      if (!applied) return "apply on computer " + std::to_string(number_) + ": " + applied.error();
    }
  }

  // A pass's push: unsendable sets taken back, then every pending set sent;
  // a 409 means pulling first and trying again. For a View only person the
  // changes made before the role changed are all taken back, and nothing is
  // sent.
  std::string push(testing_support::SequencerStandIn& sequencer, const cipher::Key& key, bool& sent) {
    role_ = sequencer.role_of(number_);
    for (int round = 0; round < 5; ++round) {
      auto refused = refuse_unsendable_sets(company_.pool(), role(), number_);
      if (!refused) return "refuse: " + refused.error();
      if (role_ == "view_only") return {};
      std::vector<PendingSet> pending;
      {
        auto lease = company_.pool().acquire();
        if (!lease) return lease.error();
        auto read = pending_sets(lease->connection());
        if (!read) return "pending: " + read.error();
        pending = std::move(*read);
      }
      if (pending.empty()) return {};
      std::vector<testing_support::SequencerStandIn::Posted> posted;
      if (std::getenv("WENDROSIL_SYNC_DEBUG"))
        for (const PendingSet& set : pending) {
          std::fprintf(stderr, "computer %lld pushes %s:", static_cast<long long>(number_), set.key.c_str());
          for (const auto& change : set.body.changes)
            std::fprintf(stderr, " %s %s %s %s;", change.a.c_str(), change.t.c_str(), change.k.dump().c_str(),
                         change.v ? (change.v->contains("name") ? change.v->at("name").dump() : change.v->dump().substr(0, 120)).c_str() : "");
          std::fprintf(stderr, "\n");
        }
      for (PendingSet& set : pending) {
        set.body.device = number_;
        set.body.company = kCompanyRef;
        set.body.client_id = set.key;
        posted.push_back({set.key, write_change_set(key, set.body)});
      }
      const auto answer = sequencer.push(number_, last_seq(), posted);
      if (answer.status == 409) {
        if (auto failed = pull(sequencer, key); !failed.empty()) return failed;
        continue;
      }
      auto lease = company_.pool().acquire();
      if (!lease) return lease.error();
      db::Connection& connection = lease->connection();
      auto transaction = db::Transaction::begin(connection, db::BeginMode::Immediate);
      if (!transaction) return transaction.error();
      for (const PendingSet& set : pending)
        if (auto dropped = drop_pushed_outbox_row(connection, set.ids); !dropped) return dropped.error();
      if (auto moved = connection.exec("UPDATE sync_state SET last_seq = " + std::to_string(answer.head) +
                                       " WHERE id = 1");
          !moved)
        return moved.error();
      if (auto committed = transaction->commit(); !committed) return committed.error();
      sent = true;
      return {};
    }
    return {};
  }

 private:
  std::int64_t number_;
  std::string role_;
  testing_support::TestCompany company_;
  app_state::SyncWake wake_;
};

// Random changes, each one save on one computer.
class Changes {
 public:
  explicit Changes(std::uint64_t seed) : random_(seed) {}

  int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }
  std::string date() { return "2025-0" + std::to_string(1 + pick(3)) + "-1" + std::to_string(pick(10)); }

  // Names the change made, for the trace of a failed seed.
  std::string make_one(Computer& computer) {
    static const char* const kWhat[] = {"new payee",   "new invoice",    "new journal",     "new journal",
                                        "payment",     "line dropped",   "something deleted", "reconciliation",
                                        "closing date", "protected values"};
    const int what = pick(10);
    bool made = false;
    computer.save([&](db::Connection& connection) {
      made = make(what, connection);
      return made;
    });
    std::string detail = std::exchange(made_, std::string());
    return std::string(kWhat[what]) + (made ? "" : " (not made)") + (detail.empty() ? "" : ": " + detail);
  }

 private:
  bool make(int what, db::Connection& connection) {
      switch (what) {
        case 0: return new_payee(connection);
        case 1: return new_invoice(connection);
        case 2:
        case 3: return new_journal(connection);
        case 4: return pay_an_invoice(connection);
        case 5: return drop_a_line(connection);
        case 6: return delete_something(connection);
        case 7: return reconcile(connection);
        case 8: return close_books(connection);
        default: return protected_values(connection);
      }
  }

  // One of the ids the query answers, chosen by the seed (never by SQLite's
  // own random(), which would make a seed's run differ from one go to the next).
  std::optional<std::int64_t> any(db::Connection& connection, const std::string& sql) {
    auto ids = connection.query_value("SELECT json_group_array(id) FROM (" + sql + " ORDER BY 1)");
    if (!ids || !ids->is_string()) return std::nullopt;
    const Json list = Json::parse(ids->get<std::string>());
    if (list.empty()) return std::nullopt;
    return list[static_cast<std::size_t>(pick(static_cast<int>(list.size())))].get<std::int64_t>();
  }

  std::optional<std::int64_t> id_for(db::Connection& connection, const char* table) {
    auto id = syncing::new_id(connection, table);
    if (!id) return std::nullopt;
    return *id;
  }

  bool run(db::Connection& connection, const std::string& sql) { return connection.exec(sql).ok(); }

  bool new_payee(db::Connection& connection) {
    const char* names[] = {"Acme", "ACME", "Bell", "Cole"};
    auto id = id_for(connection, "payees");
    return id && run(connection, "INSERT INTO payees (id, name) VALUES (" + std::to_string(*id) + ", '" +
                                     names[pick(4)] + "')");
  }

  bool lines(db::Connection& connection, std::int64_t transaction,
             std::initializer_list<std::pair<int, std::int64_t>> account_amounts) {
    for (const auto& [account, amount] : account_amounts) {
      auto id = id_for(connection, "splits");
      if (!id || !run(connection, "INSERT INTO splits (id, transaction_id, account_id, amount) VALUES (" +
                                      std::to_string(*id) + ", " + std::to_string(transaction) + ", " +
                                      std::to_string(account) + ", " + std::to_string(amount) + ")"))
        return false;
    }
    return true;
  }

  bool new_invoice(db::Connection& connection) {
    auto id = id_for(connection, "transactions");
    if (!id) return false;
    const auto payee = any(connection, "SELECT id FROM payees");
    const std::int64_t amount = 100 * (1 + pick(50));
    return run(connection, "INSERT INTO transactions (id, kind, date, reference, payee_id) VALUES (" +
                               std::to_string(*id) + ", 'invoice', '" + date() + "', '100" +
                               std::to_string(1 + pick(2)) + "', " + (payee ? std::to_string(*payee) : "NULL") +
                               ")") &&
           lines(connection, *id, {{9003, amount}, {9002, -amount}});
  }

  bool new_journal(db::Connection& connection) {
    auto id = id_for(connection, "transactions");
    if (!id) return false;
    const auto payee = pick(2) ? any(connection, "SELECT id FROM payees") : std::nullopt;
    const std::int64_t a = 10 * (2 + pick(40)), b = 10 * (1 + pick(a / 10 - 1));
    return run(connection, "INSERT INTO transactions (id, kind, date, payee_id) VALUES (" + std::to_string(*id) +
                               ", 'journal', '" + date() + "', " + (payee ? std::to_string(*payee) : "NULL") + ")") &&
           lines(connection, *id, {{9001, a}, {9002, -b}, {9004, b - a}});
  }

  bool pay_an_invoice(db::Connection& connection) {
    const auto invoice = any(connection,
                             "SELECT t.id FROM transactions t WHERE kind = 'invoice' AND (SELECT COALESCE(SUM(amount), "
                             "0) FROM payment_applications WHERE invoice_id = t.id) < (SELECT SUM(amount) FROM "
                             "splits WHERE transaction_id = t.id AND account_id = 9003)");
    auto id = id_for(connection, "transactions");
    if (!invoice || !id) return false;
    const std::int64_t amount = 100 * (1 + pick(5));
    return run(connection, "INSERT INTO transactions (id, kind, date) VALUES (" + std::to_string(*id) +
                               ", 'payment', '" + date() + "')") &&
           lines(connection, *id, {{9001, amount}, {9003, -amount}}) &&
           run(connection, "INSERT INTO payment_applications (payment_id, invoice_id, amount) VALUES (" +
                               std::to_string(*id) + ", " + std::to_string(*invoice) + ", " +
                               std::to_string(amount) + ")");
  }

  // One line of a three-line journal deleted, another changed to balance it.
  bool drop_a_line(db::Connection& connection) {
    const auto journal = any(connection,
                             "SELECT transaction_id AS id FROM splits JOIN transactions t ON t.id = transaction_id WHERE "
                             "t.kind = 'journal' GROUP BY transaction_id HAVING COUNT(*) = 3");
    if (!journal) return false;
    const std::string id = std::to_string(*journal);
    return run(connection, "DELETE FROM splits WHERE transaction_id = " + id + " AND account_id = 9004") &&
           run(connection, "UPDATE splits SET amount = -(SELECT amount FROM splits WHERE transaction_id = " + id +
                               " AND account_id = 9001) WHERE transaction_id = " + id + " AND account_id = 9002");
  }

  bool delete_something(db::Connection& connection) {
    if (pick(2)) {
      const auto payee = any(connection, "SELECT id FROM payees WHERE id NOT IN (SELECT payee_id FROM transactions "
                                         "WHERE payee_id IS NOT NULL)");
      return payee && run(connection, "DELETE FROM payees WHERE id = " + std::to_string(*payee));
    }
    const auto journal = any(connection, "SELECT id FROM transactions WHERE kind = 'journal'");
    return journal && run(connection, "DELETE FROM splits WHERE transaction_id = " + std::to_string(*journal)) &&
           run(connection, "DELETE FROM transactions WHERE id = " + std::to_string(*journal));
  }

  bool reconcile(db::Connection& connection) {
    auto id = id_for(connection, "reconciliations");
    if (!id) return false;
    const auto line = any(connection, "SELECT id FROM splits WHERE account_id = 9001 AND reconciliation_id IS NULL");
    return line &&
           run(connection, "INSERT INTO reconciliations (id, account_id, statement_date, statement_balance) VALUES (" +
                               std::to_string(*id) + ", 9001, '" + date() + "', 0)") &&
           run(connection, "UPDATE splits SET reconciliation_id = " + std::to_string(*id) +
                               " WHERE id = " + std::to_string(*line));
  }

  bool close_books(db::Connection& connection) {
    return run(connection, "INSERT INTO settings (key, value) VALUES ('closing_date', '2025-0" +
                               std::to_string(1 + pick(2)) + "-05') ON CONFLICT (key) DO UPDATE SET value = "
                               "excluded.value");
  }

  // A protected number as the file keeps it: "enc1:", the sealed value and
  // the last four digits. Two of them for one number differ in the sealed
  // part, so only the hint tells they are the same.
  std::string sealed_number() {
    static const char* const kLastFour[] = {"6789", "1234"};
    std::string sealed;
    for (int i = 0; i < 8; ++i) sealed += static_cast<char>('A' + pick(26));
    return "enc1:" + sealed + ":" + kLastFour[pick(2)];
  }

  bool protected_values(db::Connection& connection) {
    const int which = pick(4);
    if (which < 2) {
      const auto payee = any(connection, "SELECT id FROM payees");
      if (!payee) return false;
      const std::string id = std::to_string(*payee);
      if (which == 0) {
        const std::string tax_id = std::to_string(100 + pick(900));
        made_ = "tax id " + tax_id + " for payee " + id;
        return run(connection, "UPDATE payees SET tax_id = '" + tax_id + "' WHERE id = " + id);
      }
      // Where a vendor is paid: a new routing number, account or type.
      const std::string routing = "0210000" + std::to_string(10 + pick(3));
      const std::string account = sealed_number();
      made_ = "bank details " + routing + " " + account + " for payee " + id;
      return run(connection, "UPDATE payees SET bank_routing = '" + routing + "', bank_account = '" + account +
                                 "', bank_type = '" + (pick(2) ? "checking" : "savings") + "' WHERE id = " + id);
    }
    // The company's own ACH settings: its bank's routing number, or the
    // protected account the batches balance against.
    const std::string column = which == 2 ? "bank_routing" : "offset_account";
    const std::string routing = "0210000" + std::to_string(10 + pick(90));
    const std::string offset = sealed_number();
    made_ = "ACH " + column + " " + (which == 2 ? routing : offset);
    return run(connection,
               "INSERT INTO ach_settings (account_id, bank_name, bank_routing, company_id, immediate_origin, "
               "company_name, offset_account) VALUES (9001, 'Bank', '" + routing + "', '1234567890', '0210000', "
               "'Us', '" + offset + "') ON CONFLICT (account_id) DO UPDATE SET " + column + " = excluded." + column);
  }

  std::mt19937_64 random_;
  std::string made_;  // more about the change just made, for the trace
};

// Every shared table, less its skip columns, as one text per copy.
std::string shared_tables(testing_support::TestCompany& company) {
  std::string all;
  for (const auto& [table, entry] : syncing::sync_tables()) {
    std::string columns;
    auto names = company.text("SELECT group_concat(name, char(10)) FROM pragma_table_info('" + table + "')");
    std::size_t start = 0;
    while (start <= names.size() && !names.empty()) {
      const auto end = std::min(names.find('\n', start), names.size());
      const std::string name = names.substr(start, end - start);
      if (std::find(entry.skip.begin(), entry.skip.end(), name) == entry.skip.end())
        columns += (columns.empty() ? "" : ", ") + ("'" + name + "', " + quote_ident(name));
      start = end + 1;
    }
    if (columns.empty()) continue;
    all += table + ": " +
           company.text("SELECT group_concat(row, char(10)) FROM (SELECT json_object(" + columns + ") AS row FROM " +
                        quote_ident(table) + " ORDER BY row)") +
           "\n";
  }
  return all;
}

// One seed's whole run; an empty answer when the copies end up the same, or
// what went wrong followed by the steps taken.
std::string run_seed(std::uint64_t seed) {
  std::string trace;
  std::vector<std::unique_ptr<Computer>> computers;
  // What failed, the steps taken, and every copy's notes for review.
  const auto with_trace = [&](const std::string& failed) {
    std::string notes;
    for (auto& computer : computers)
      notes += "\nnotes on computer " + std::to_string(computer->number()) + ":\n  " +
               computer->company().text("SELECT group_concat(detail, char(10) || '  ') FROM sync_adjustments") +
               "\n  undone: " +
               computer->company().text("SELECT group_concat(action || ' ' || transaction_id || ' ' || reason, "
                                        "char(10) || '  ') FROM sync_undone") +
               (std::getenv("WENDROSIL_SYNC_DEBUG") ? "\n  audit: " + computer->company().text(
                   "SELECT group_concat(user_name || ' ' || action || ' ' || table_name || ' ' || row_id || ' ' || "
                   "COALESCE(json_extract(new_values, '$.tax_id'), '-') , char(10) || '  ') FROM audit_log WHERE "
                   "table_name = 'payees'") + "\n  unbalanced lines: " + computer->company().text(
                   "SELECT group_concat(id || ' t' || transaction_id || ' a' || account_id || ' ' || amount || ' r' || "
                   "COALESCE(reconciliation_id, '-'), char(10) || '  ') FROM splits WHERE transaction_id IN "
                   "(SELECT transaction_id FROM unbalanced_transactions)") : std::string());
    return failed + "\nsteps:" + trace + notes;
  };
  testing_support::SequencerStandIn sequencer;
  const cipher::Key key = cipher::random_key();
  for (std::int64_t number = 0; number < kComputers; ++number) {
    computers.push_back(std::make_unique<Computer>(number));
    sequencer.add_member(number, {kNames[number], kRoles[number]});
  }
  Changes changes(seed);
  for (int step = 0; step < kSteps; ++step) {
    Computer& computer = *computers[static_cast<std::size_t>(changes.pick(kComputers))];
    const int what = changes.pick(13);
    std::string failed;
    bool sent = false;
    if (what == 12) {
      // On the server only: each computer learns it at its next pass.
      const std::int64_t member = 1 + changes.pick(kComputers - 1);
      const std::string role = kOtherRoles[changes.pick(4)];
      sequencer.change_role(member, role);
      trace += "\n  the owner makes computer " + std::to_string(member) + " " + role;
      continue;
    }
    trace += "\n  computer " + std::to_string(computer.number()) + ": ";
    if (what < 2) {
      trace += "pull";
      failed = computer.pull(sequencer, key);
    } else if (what < 4) {
      trace += "push";
      failed = computer.push(sequencer, key, sent);
    } else {
      trace += changes.make_one(computer);
    }
    if (::testing::Test::HasFatalFailure()) return "a save failed";
    if (!failed.empty()) return failed + trace;
  }
  // Until quiet: every computer pushes and pulls until nothing more is sent.
  for (int round = 0;; ++round) {
    if (round == 10) return "still sending after ten rounds";
    bool sent = false;
    for (auto& computer : computers) {
      if (auto failed = computer->push(sequencer, key, sent); !failed.empty()) return with_trace(failed);
      if (auto failed = computer->pull(sequencer, key); !failed.empty()) return with_trace(failed);
    }
    if (!sent) break;
  }
  for (auto& computer : computers)
    if (auto failed = computer->pull(sequencer, key); !failed.empty()) return with_trace(failed);
  const std::string first = shared_tables(computers[0]->company());
  for (auto& computer : computers) {
    auto& company = computer->company();
    const std::string which = "computer " + std::to_string(computer->number());
    if (company.number("SELECT COUNT(*) FROM sync_outbox") != 0) return with_trace(which + " still has unsent changes");
    if (company.number("SELECT COUNT(*) FROM unbalanced_transactions") != 0)
      return with_trace(which + " has an unbalanced transaction");
    auto connection = company.connect();
    if (!connection) return connection.error();
    auto broken = first_broken_reference(*connection);
    if (!broken) return broken.error();
    if (*broken)
      return with_trace(which + " has a " + (*broken)->table + " row pointing to a missing " + (*broken)->parent);
    if (const std::string tables = shared_tables(company); tables != first) {
      // The first line that differs, from both copies.
      std::size_t at = 0;
      while (at < tables.size() && at < first.size() && tables[at] == first[at]) ++at;
      const auto line_of = [&](const std::string& text) {
        const std::size_t start = text.rfind('\n', at == 0 ? 0 : at - 1);
        const std::size_t from = start == std::string::npos ? 0 : start + 1;
        return text.substr(from, text.find('\n', at) - from);
      };
      return with_trace(which + " differs from computer 0:\n  computer 0: " + line_of(first) + "\n  " + which +
                        ": " + line_of(tables));
    }
  }
  return {};
}

std::uint64_t number_from_environment(const char* name, std::uint64_t otherwise) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoull(text, nullptr, 10) : otherwise;
}

TEST(ThreeComputers, RandomChangesEndTheSameOnEveryCopy) {
  const char* one = std::getenv("WENDROSIL_SYNC_SEED");
  const std::uint64_t first = one && *one ? std::strtoull(one, nullptr, 10) : 1;
  const std::uint64_t count = number_from_environment("WENDROSIL_SYNC_SEEDS", one && *one ? 1 : 200);
  for (std::uint64_t seed = first; seed < first + count; ++seed) {
    const std::string failed = run_seed(seed);
    ASSERT_TRUE(failed.empty()) << "seed " << seed << " (WENDROSIL_SYNC_SEED=" << seed << "): " << failed;
  }
}

}  // namespace
}  // namespace sync_apply
