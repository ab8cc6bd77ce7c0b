/*
 * Holds the guards and the delete routine that ledger writes call with their open write.
 * check_closing_date compares dates with the company's setting, and transaction_date and the two
 * reconciliation lookups supply what callers need for their refusals. delete_one_transaction
 * combines them: it runs its checks first, then detaches bank lines and applications, removes
 * stock moves and lines, and deletes the row last. A later step can still fail, so the caller must
 * drop the write on any failure.
 */
#include "ledger/closing.hpp"

#include <chrono>

#include "ledger/input.hpp"
#include "ledger/query.hpp"
#include "stock/stock.hpp"

namespace ledger {

namespace {

// The closing date as the message shows it: 2025-03-31 reads 03/31/2025; a
// value that isn't three parts joined by "-" is shown as stored.
std::string closing_date_shown(const std::string& stored) {
  // Splits at each "-" and keeps empty pieces. "2025-03-31" gives 2025, 03 and 31, shown as
  // 03/31/2025; "2025-03" gives two parts and is returned unchanged.
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    auto dash = stored.find('-', start);
    parts.push_back(stored.substr(start, dash == std::string::npos ? std::string::npos : dash - start));
    if (dash == std::string::npos) break;
    start = dash + 1;
  }
  if (parts.size() != 3) return stored;
  return parts[1] + "/" + parts[2] + "/" + parts[0];
}

// The word of a document kind in the applied-to refusal.
std::string deleted_kind_word(std::string_view kind) {
  auto label = kind_label(kind);
  return label.empty() ? "transaction" : std::string(label);
}

}  // namespace

bool is_calendar_date(std::string_view text) {
  // The length is tested first, so the fixed positions read below are in range.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return false;
  // Relies on the digit test above, as it subtracts '0' without checking. For "2025-02-29" the
  // three calls give 2025, 2 and 29.
  auto number = [&](std::size_t from, std::size_t count) {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  const std::chrono::year_month_day day{std::chrono::year(number(0, 4)),
                                        std::chrono::month(static_cast<unsigned>(number(5, 2))),
                                        std::chrono::day(static_cast<unsigned>(number(8, 2)))};
  // The shape alone would let 2025-02-29 through; the calendar type knows the month's length and
  // leap years.
  return day.ok();
}

lib::Status check_closing_date(writes::Write& write, const std::vector<std::string>& dates) {
  auto closing = query_row(write, "SELECT value FROM settings WHERE key = 'closing_date'");
  if (!closing) return closing.failure();
  if (!*closing) return {};
  const json& value = (**closing)["value"];
  // A setting stored as null counts as no closing date.
  if (!value.is_string()) return {};
  const std::string closed_through = value.get<std::string>();
  if (closed_through.empty()) return {};
  // The closing day itself is closed: with 2025-03-31 set, 2025-03-31 is refused and 2025-04-01
  // passes. One closed date in the list refuses them all.
  for (const auto& date : dates)
    if (date <= closed_through)  // byte-wise, so ISO dates compare as dates
      return lib::fail("The books are closed through " + closing_date_shown(closed_through) +
                       ". To change anything dated on or before then, move the closing date in "
                       "Company settings first.");
  return {};
}

lib::Result<std::optional<std::string>> transaction_date(writes::Write& write, std::int64_t id) {
  auto date = query_value(write, "SELECT date FROM transactions WHERE id = ?", params(id));
  if (!date) return date.failure();
  // Anything but text is reported as no date, which callers take to mean that the transaction is
  // gone.
  if (!date->is_string()) return std::optional<std::string>();
  return std::optional<std::string>(date->get<std::string>());
}

lib::Result<bool> has_reconciled_splits(writes::Write& write, std::int64_t id) {
  // Tests only for the mark, without the account and statement details that reconciled_lines
  // fetches.
  auto found = query_integer(
      write,
      "SELECT EXISTS (SELECT 1 FROM splits WHERE transaction_id = ? AND reconciliation_id IS NOT NULL)",
      params(id));
  if (!found) return found.failure();
  return *found != 0;
}

lib::Status delete_one_transaction(writes::Write& write, std::int64_t id) {
  auto date = transaction_date(write, id);
  if (!date) return date.failure();
  // With no date there is no period to test; a missing transaction is refused at the final delete
  // instead.
  if (*date)
    if (auto closed = check_closing_date(write, {**date}); !closed) return closed;

  auto reconciled = reconciled_lines(write, id);
  if (!reconciled) return reconciled.failure();
  // Only the first reconciled line is named in the message, even if several accounts are involved.
  if (!reconciled->empty())
    return lib::fail("This transaction was reconciled in " + reconciled->front().account_name + " on the " +
                     reconciled->front().statement_date +
                     " statement. Undo that reconciliation before deleting it.");

  // Counts applications where this is the document being paid. Those where it is the payer don't
  // block the delete and are removed below.
  auto applied = query_integer(write, "SELECT COUNT(*) FROM payment_applications WHERE invoice_id = ?", params(id));
  if (!applied) return applied.failure();
  if (*applied > 0) {
    auto kind = query_value(write, "SELECT kind FROM transactions WHERE id = ?", params(id));
    if (!kind) return kind.failure();
    return lib::fail("This " + deleted_kind_word(kind->is_string() ? kind->get<std::string>() : "") +
                     " has payments, credits, or refunds applied to it. Delete or change those first.");
  }

  // The order matters: the first statement finds bank lines through bank_line_matches, so it must
  // run before the second deletes those matches.
  static const char* const kUnhook[] = {
      // Bank lines recorded as or matched to it go back to review…
      "UPDATE bank_lines SET status = 'new', transaction_id = NULL "
      "WHERE transaction_id = ?1 OR id IN (SELECT bank_line_id FROM bank_line_matches WHERE transaction_id = ?1)",
      // …and lose all their matches, to other transactions too.
      "DELETE FROM bank_line_matches WHERE bank_line_id IN "
      "(SELECT bank_line_id FROM bank_line_matches WHERE transaction_id = ?)",
      // What it paid is open again.
      "DELETE FROM payment_applications WHERE payment_id = ?",
  };
  for (const char* sql : kUnhook)
    if (auto done = execute(write, sql, params(id)); !done) return done.failure();

  // The moves go before the lines and the row, and the stock they moved is
  // re-valued from this transaction's date.
  if (*date) {
    if (auto moved = stock::remove_stock_moves(write, id, **date); !moved) return moved;
  } else if (auto gone = execute(write, "DELETE FROM stock_moves WHERE transaction_id = ?", params(id)); !gone) {
    return gone.failure();
  }
  if (auto lines = execute(write, "DELETE FROM splits WHERE transaction_id = ?", params(id)); !lines)
    return lines.failure();

  // The row goes last, once nothing handled above refers to it. Any count but 1 means there was no
  // such transaction, and the refusal then also covers the steps before it.
  auto deleted = execute(write, "DELETE FROM transactions WHERE id = ?", params(id));
  if (!deleted) return deleted.failure();
  if (*deleted != 1) return lib::fail("Transaction #" + std::to_string(id) + " no longer exists.");
  return {};
}

lib::Result<std::vector<ReconciledLine>> reconciled_lines(writes::Write& write, std::int64_t id) {
  // The inner join on reconciliations leaves out lines without a mark, so an empty list means
  // nothing is reconciled.
  auto rows = query_rows(write,
                         "SELECT s.account_id, s.amount, s.reconciliation_id, a.name, r.statement_date "
                         "FROM splits s JOIN accounts a ON a.id = s.account_id "
                         "JOIN reconciliations r ON r.id = s.reconciliation_id WHERE s.transaction_id = ?",
                         params(id));
  if (!rows) return rows.failure();
  std::vector<ReconciledLine> lines;
  for (const auto& row : *rows)
    lines.push_back({row["account_id"].get<std::int64_t>(), row["amount"].get<std::int64_t>(),
                     row["reconciliation_id"].get<std::int64_t>(), row["name"].get<std::string>(),
                     row["statement_date"].get<std::string>()});
  return lines;
}

}  // namespace ledger
