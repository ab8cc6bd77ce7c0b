/*
 * Looks for damage in a company file and returns it as sentences. The overload for a path opens
 * the file read-only, finds out whether it is encrypted and passes the connection to the other
 * overload. That one runs SQLite's integrity check, the cipher's when asked, the table of rules
 * below and finally the general books check. Apart from a failure to open the file or to run the
 * first check, a failed step is reported and the later ones still run.
 */
#include "books_invariants.hpp"

#include "books_check/books_check.hpp"
#include "cipher/header.hpp"
#include "company/connect.hpp"
#include "db/sql.hpp"

namespace reliability {

namespace {

using json = nlohmann::ordered_json;

// Rows a query must not return, and what it means when it does.
struct Rule {
  // Written so that sound books give no rows; a row that does come back is evidence and is quoted
  // in the problem.
  const char* sql;
  const char* problem;
};

// Together the second and third rules tie lines to state: a live transaction has at least two
// lines, a void one has none. For change sets the last two rules look both ways, from change to
// set and from set to change.
constexpr Rule kRules[] = {
    {"SELECT * FROM pragma_foreign_key_check", "a row points at a row that isn't there"},
    {"SELECT id FROM transactions t WHERE voided_at IS NULL AND (SELECT COUNT(*) FROM splits s "
     "WHERE s.transaction_id = t.id) < 2",
     "a transaction lacks its lines"},
    {"SELECT transaction_id FROM splits s JOIN transactions t ON t.id = s.transaction_id "
     "WHERE t.voided_at IS NOT NULL",
     "a void transaction still has lines"},
    {"SELECT m.id FROM stock_moves m JOIN transactions t ON t.id = m.transaction_id WHERE t.voided_at IS NOT NULL",
     "a void transaction still moves stock"},
    {"SELECT transaction_id, position FROM stock_moves GROUP BY transaction_id, position HAVING COUNT(*) > 1",
     "a transaction's stock moves repeat a position"},
    {"SELECT id FROM sync_sets WHERE open = 1", "a change set was left open"},
    {"SELECT id FROM sync_outbox WHERE set_id IS NOT NULL AND set_id NOT IN (SELECT id FROM sync_sets)",
     "a captured change has no change set"},
    {"SELECT id FROM sync_sets s WHERE NOT EXISTS (SELECT 1 FROM sync_outbox o WHERE o.set_id = s.id)",
     "a change set holds no change"},
};

// The value as JSON text, so a string keeps its quotes: ok becomes "ok" with the quotes included,
// which is what the integrity check below compares with.
std::string first_column(const json& row) { return row.empty() ? "" : row.front().dump(); }

}  // namespace

std::vector<std::string> book_problems(db::Connection& connection, bool encrypted) {
  std::vector<std::string> problems;
  auto integrity = db::select(connection, "PRAGMA integrity_check", json::array());
  // Without this basic check the later queries would say little, so it ends the run with a single
  // problem.
  if (!integrity) return {"the integrity check couldn't run: " + integrity.error()};
  for (const auto& row : *integrity)
    if (first_column(row) != "\"ok\"") problems.push_back("integrity check: " + first_column(row));
  if (encrypted) {
    // Reports the opposite way from integrity_check: no rows means the pages are intact, and a row
    // describes a fault.
    auto cipher = db::select(connection, "PRAGMA cipher_integrity_check", json::array());
    if (!cipher) problems.push_back("the cipher integrity check couldn't run: " + cipher.error());
    else if (!cipher->empty()) problems.push_back("cipher integrity check: " + first_column(cipher->front()));
  }
  for (const auto& rule : kRules) {
    // A query that fails counts as a problem too, so a missing table can't pass for sound books.
    // Only the first offending row is quoted.
    auto rows = db::select(connection, rule.sql, json::array());
    if (!rows) problems.push_back(std::string(rule.problem) + " (the check failed: " + rows.error() + ")");
    else if (!rows->empty()) problems.push_back(std::string(rule.problem) + ": " + rows->front().dump());
  }
  auto issues = books_check::find_issues(connection);
  if (!issues) problems.push_back("the books check couldn't run: " + issues.error());
  else if (!issues->empty()) problems.push_back("the books check found " + issues->front().dump());
  return problems;
}

std::vector<std::string> book_problems(const std::filesystem::path& path) {
  auto options = company::company_connect_options(path);
  if (!options) return {"the company file can't be connected: " + options.error()};
  options->read_only = true;
  auto connection = db::connect(*options);
  if (!connection) return {"the company file doesn't open: " + connection.error()};
  // The file's header decides whether the cipher check runs; a plain file has none and skips it.
  return book_problems(*connection, cipher::read_company_header(path).has_header());
}

}  // namespace reliability
