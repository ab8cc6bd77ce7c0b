#pragma once
// The routines every ledger write shares: the closed-period guard, reading a
// transaction's date, telling a real calendar date, and deleting one
// transaction with everything that hangs on it. They run inside the caller's
// open write and never commit; a refusal is a sentence, after which the
// caller drops the write.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.hpp"
#include "writes/write_path.hpp"

namespace ledger {

inline constexpr const char* kChooseDateText = "Choose a date.";

// True for "YYYY-MM-DD" naming a day that exists (2024-02-29 yes,
// 2025-02-29 and 2025-13-45 no).
bool is_calendar_date(std::string_view text);

// Refuses when any of the dates is on or before the company's closing date
// (the setting `closing_date`); no setting, or an empty one, closes nothing.
lib::Status check_closing_date(writes::Write& write, const std::vector<std::string>& dates);

// The transaction's date, or none when there is no such transaction.
lib::Result<std::optional<std::string>> transaction_date(writes::Write& write, std::int64_t id);

// Whether any line of the transaction carries a reconciliation mark.
lib::Result<bool> has_reconciled_splits(writes::Write& write, std::int64_t id);

// A line of a transaction that carries a reconciliation mark, with what a
// rewrite of the transaction needs to put the mark back.
struct ReconciledLine {
  std::int64_t account_id;
  std::int64_t amount;
  std::int64_t reconciliation_id;
  std::string account_name;
  std::string statement_date;
};

// The transaction's reconciled lines.
lib::Result<std::vector<ReconciledLine>> reconciled_lines(writes::Write& write, std::int64_t id);

// Deletes one transaction after its refusals (closed period, reconciled lines,
// documents with something applied to them): sends its bank lines back to
// review, drops their matches, its applications as payer, its stock moves and
// its lines, then re-values the stock it moved.
lib::Status delete_one_transaction(writes::Write& write, std::int64_t id);

}  // namespace ledger
