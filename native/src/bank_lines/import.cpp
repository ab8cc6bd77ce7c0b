/*
 * Imports lines from a bank file into an account, with an optional bank balance, and undoes such
 * an import. Arguments are read and checked in full before the write opens, so a bad date or
 * amount is refused before a row is written. Inside the write, store_import creates the import
 * row, inserts the lines in chunks that point to it, and then sets its count or deletes it. Undo
 * works from the same link between a line and its import.
 */
#include "bank_lines/import.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

#include "ledger/closing.hpp"
#include "ledger/query.hpp"
#include "lib/amounts.hpp"
#include "lib/app.hpp"
#include "lib/records.hpp"

namespace bank_lines {

using json = nlohmann::ordered_json;
using ledger::execute;
using ledger::params;
using ledger::query_integer;

namespace {

// The column order here, the placeholders in kValueGroup and the offsets in bind_line must agree.
// OR IGNORE passes over a row that breaks a uniqueness rule instead of failing the statement,
// which is how lines already present are skipped.
constexpr std::string_view kInsertHead =
    "INSERT OR IGNORE INTO bank_lines (id, import_id, category_hint, payee_hint, account_id, external_id, date, "
    "amount, description, memo, check_number) VALUES ";
constexpr std::string_view kValueGroup = "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// Must equal the number of placeholders in kValueGroup, since it is the step from one line's
// parameters to the next.
constexpr int kValuesPerLine = 11;

// Two lines give the head followed by two value groups with a comma between them. A count of 0
// would leave VALUES with nothing after it; store_import's loop never asks for that.
std::string insert_sql(std::size_t line_count) {
  std::string sql(kInsertHead);
  for (std::size_t i = 0; i < line_count; ++i) {
    if (i > 0) sql += ", ";
    sql += kValueGroup;
  }
  return sql;
}

// A missing text is bound as NULL, not as an empty string.
lib::Status bind_optional(db::Statement& statement, int number, const std::optional<std::string>& text) {
  return text ? statement.bind_text(number, *text) : statement.bind_null(number);
}

// Binds one line's 11 values after `first - 1` values of earlier lines.
lib::Status bind_line(db::Statement& statement, int first, std::int64_t id, std::int64_t import_id,
                      std::int64_t account_id, const ImportedLine& line) {
  // All eleven binds run before the results are looked at, and the first failure in column order
  // is the one returned.
  const lib::Status binds[] = {
      statement.bind_int64(first, id),
      statement.bind_int64(first + 1, import_id),
      bind_optional(statement, first + 2, line.category_hint),
      bind_optional(statement, first + 3, line.payee_hint),
      statement.bind_int64(first + 4, account_id),
      statement.bind_text(first + 5, line.external_id),
      statement.bind_text(first + 6, line.date),
      statement.bind_int64(first + 7, line.amount),
      statement.bind_text(first + 8, line.description),
      bind_optional(statement, first + 9, line.memo),
      bind_optional(statement, first + 10, line.check_number),
  };
  for (const auto& bound : binds)
    if (!bound) return bound;
  return {};
}

// Inserts one chunk of lines with one statement; answers the rows it added.
lib::Result<std::int64_t> insert_chunk(syncing::Write& write, db::Statement& statement, std::int64_t import_id,
                                       std::int64_t account_id, const ImportedLine* lines, std::size_t count) {
  // A statement that has run must be reset before it can be bound again. Values left from the
  // previous chunk do no harm, because bind_line sets every parameter anew.
  statement.reset();
  // The chunk's ids in line order, drawn as one run; a skipped line's id
  // stays used.
  auto first_id = syncing::new_ids(write, "bank_lines", static_cast<std::int64_t>(count));
  if (!first_id) return first_id.failure();
  for (std::size_t i = 0; i < count; ++i)
    if (auto bound = bind_line(statement, static_cast<int>(i) * kValuesPerLine + 1,
                               *first_id + static_cast<std::int64_t>(i), import_id, account_id, lines[i]);
        !bound)
      return bound.failure();
  if (auto ran = statement.run(); !ran) return ran.failure();
  // Counts the rows of the INSERT that just ran, without the ignored ones, so no other statement
  // may run on this connection in between.
  return write.connection().changes();
}

}  // namespace

lib::Status check_line_dates(const std::vector<ImportedLine>& lines) {
  for (std::size_t k = 0; k < lines.size(); ++k)
    if (!ledger::is_calendar_date(lines[k].date))
      return lib::fail("Line " + std::to_string(k + 1) + " has an impossible date (" + lines[k].date +
                       "), so nothing was imported.");
  return {};
}

// Amounts are whole cents: the limit in the message is 9,007,199,254,740,991 of them, or 2^53 - 1,
// up to which a double holds every integer exactly.
lib::Status check_line_amounts(const std::vector<ImportedLine>& lines) {
  for (std::size_t k = 0; k < lines.size(); ++k)
    if (!lib::cents_in_range(lines[k].amount))
      return lib::fail("Line " + std::to_string(k + 1) +
                       "'s amount is too large (the most is 90,071,992,547,409.91), so nothing was imported.");
  return {};
}

lib::Result<ImportCounts> store_import(syncing::Write& write, std::int64_t account_id,
                                       const std::vector<ImportedLine>& lines, const std::string& file_name) {
  // The import row is written first because each line carries its id.
  auto import_id = syncing::new_id(write, "bank_imports");
  if (!import_id) return import_id.failure();
  if (auto made = execute(write, "INSERT INTO bank_imports (id, account_id, file_name) VALUES (?, ?, ?)",
                          params(*import_id, account_id, file_name));
      !made)
    return made.failure();

  ImportCounts counts;
  // Every full chunk runs the same prepared statement; only the last chunk
  // can be shorter, and gets its own.
  std::optional<db::Statement> full, shorter;
  for (std::size_t start = 0; start < lines.size(); start += kLinesPerInsert) {
    const std::size_t count = std::min(kLinesPerInsert, lines.size() - start);
    // If kLinesPerInsert were 100, 250 lines would run as 100, 100 and 50: `full` is prepared once
    // and used twice, `shorter` once. The SQL text depends on the count, so the two can't share a
    // statement.
    std::optional<db::Statement>& statement = count == kLinesPerInsert ? full : shorter;
    if (!statement) {
      auto prepared = write.connection().prepare(insert_sql(count));
      if (!prepared) return prepared.failure();
      statement.emplace(std::move(*prepared));
    }
    auto added = insert_chunk(write, *statement, *import_id, account_id, lines.data() + start, count);
    if (!added) return added.failure();
    counts.added += *added;
  }
  // What the INSERTs didn't add was ignored: 250 lines with 240 added leave 10 skipped.
  counts.skipped = static_cast<std::int64_t>(lines.size()) - counts.added;

  // When every line was skipped, or there were none, the import row is deleted again, so no import
  // is left without lines. Otherwise line_count holds the lines added, not the lines in the file.
  auto finished = counts.added > 0
                      ? execute(write, "UPDATE bank_imports SET line_count = ? WHERE id = ?",
                                params(counts.added, *import_id))
                      : execute(write, "DELETE FROM bank_imports WHERE id = ?", params(*import_id));
  if (!finished) return finished.failure();
  return counts;
}

lib::Result<BankBalance> read_bank_balance(const json& value) {
  static const std::vector<lib::RecordField<BankBalance>> fields = {
      lib::text_field("date", &BankBalance::date),
      lib::integer_field("amount", &BankBalance::amount),
      lib::text_field("source", &BankBalance::source),
  };
  auto balance = lib::read_record(value, "BankBalance", fields, {"date", "amount"});
  if (!balance) return balance.failure();
  if (balance->source != "file" && balance->source != "download")
    return lib::fail("unknown variant `" + balance->source + "`, expected `file` or `download`");
  return balance;
}

lib::Status check_bank_balance(const BankBalance& balance) {
  if (!ledger::is_calendar_date(balance.date))
    return lib::fail("The bank's balance has an impossible date (" + balance.date + "), so nothing was imported.");
  if (!lib::cents_in_range(balance.amount))
    return lib::fail(
        "The bank's balance is too large (the most is 90,071,992,547,409.91), so nothing was imported.");
  return {};
}

// Keeps one balance per account. A balance dated before the stored one changes nothing and still
// succeeds; one of the same day or later replaces it. With 10 March stored, a file from 8 March
// leaves it alone, while a second one from 10 March overwrites it.
lib::Status record_bank_balance(syncing::Write& write, std::int64_t account_id, const BankBalance& balance) {
  auto recorded = execute(write,
                          "INSERT INTO bank_balances (account_id, amount, as_of, source) VALUES (?1, ?2, ?3, ?4) "
                          "ON CONFLICT (account_id) DO UPDATE SET amount = excluded.amount, as_of = excluded.as_of, "
                          "source = excluded.source WHERE excluded.as_of >= bank_balances.as_of",
                          params(account_id, balance.amount, balance.date, balance.source));
  if (!recorded) return recorded.failure();
  return {};
}

lib::Result<json> import_bank_lines(lib::App& app, const lib::Args& args) {
  auto lines = read_imported_lines(args.json("lines"), "import_bank_lines");
  if (!lines) return lines.failure();
  std::optional<BankBalance> balance;
  if (args.has("balance")) {
    auto read = read_bank_balance(args.json("balance"));
    if (!read) return lib::command_args_failure("balance", "import_bank_lines", read.error());
    balance = std::move(*read);
  }
  // The gate comes before the checks of dates and amounts, so a company that can't be written to
  // gives that refusal rather than a complaint about a line.
  auto pool = syncing::write_pool(app);
  if (!pool) return pool.failure();
  // A day that doesn't exist would be stored and sorted among real ones, and
  // a file that holds one was misread: refuse the whole file.
  if (auto dated = check_line_dates(*lines); !dated) return dated.failure();
  if (auto sized = check_line_amounts(*lines); !sized) return sized.failure();
  if (balance)
    if (auto checked = check_bank_balance(*balance); !checked) return checked.failure();
  const auto account_id = args.integer("accountId");
  const auto file_name = args.text("fileName");
  return syncing::in_write(app.sync_wake, *pool, [&](syncing::Write& write) -> lib::Result<json> {
    // Looked at inside the write, so the account can't go between the look and the import.
    auto account = query_integer(write, "SELECT COUNT(*) FROM accounts WHERE id = ?", params(account_id));
    if (!account) return account.failure();
    if (*account == 0) return lib::fail("That account doesn't exist.");
    auto counts = store_import(write, account_id, *lines, file_name);
    if (!counts) return counts.failure();
    // Recorded even when every line was skipped, since a file with no new lines can still bring a
    // newer balance.
    if (balance)
      if (auto recorded = record_bank_balance(write, account_id, *balance); !recorded) return recorded.failure();
    return json{{"added", counts->added}, {"skipped", counts->skipped}};
  });
}

lib::Result<json> undo_bank_import(lib::App& app, const lib::Args& args) {
  const auto import_id = args.integer("importId");
  return syncing::gated_write(app, [&](syncing::Write& write) -> lib::Result<json> {
    // Only lines still marked 'new' are deleted. If 4 of an import's 10 lines have another status,
    // the answer is 6 removed and 4 kept.
    auto removed = execute(write, "DELETE FROM bank_lines WHERE import_id = ? AND status = 'new'", params(import_id));
    if (!removed) return removed.failure();
    // Must run after the DELETE, as it counts what that left behind. An unknown import id gives 0
    // removed and 0 kept, not a failure.
    auto kept = query_integer(write, "SELECT COUNT(*) FROM bank_lines WHERE import_id = ?", params(import_id));
    if (!kept) return kept.failure();
    // The import row stays, with what it first added, while any line of it
    // remains in the books.
    if (*kept == 0)
      if (auto gone = execute(write, "DELETE FROM bank_imports WHERE id = ?", params(import_id)); !gone)
        return gone.failure();
    return json{{"removed", *removed}, {"kept", *kept}};
  });
}

}  // namespace bank_lines
