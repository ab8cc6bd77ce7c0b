#pragma once
// Storing a batch of statement lines (a file, a PDF statement or a bank
// download) and withdrawing it again. Each command is one write: an import is
// stored whole or not at all.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bank_lines/imported_line.hpp"
#include "lib/args.hpp"
#include "lib/result.hpp"
#include "sync/write.hpp"

namespace lib {
class App;
}

namespace bank_lines {

// Lines go into the table this many to a statement: 11 values each, so 990
// bound parameters, under SQLite's traditional limit of 999.
inline constexpr std::size_t kLinesPerInsert = 90;

struct ImportCounts {
  std::int64_t added = 0;
  std::int64_t skipped = 0;
};

// The first line whose date is not a real YYYY-MM-DD day, as the refusal
// "Line {k} has an impossible date ({date}), so nothing was imported.";
// success when every date is real.
lib::Status check_line_dates(const std::vector<ImportedLine>& lines);

// The first line whose amount lies beyond what the books keep
// (lib/amounts.hpp), refused for the whole file; success when none does.
lib::Status check_line_amounts(const std::vector<ImportedLine>& lines);

// Inside an open write: one bank_imports row, then the lines in order, 90 to
// a statement. A line whose (account, external id) is already stored, from an
// earlier import or earlier in this batch, is skipped; so is one that breaks
// any other constraint of the table. An import that added nothing leaves no
// import row.
lib::Result<ImportCounts> store_import(syncing::Write& write, std::int64_t account_id,
                                       const std::vector<ImportedLine>& lines, const std::string& file_name);

// The bank's own balance of the account as of a day, as a file or download
// states it; `source` is "file" or "download".
struct BankBalance {
  std::string date;
  std::int64_t amount = 0;
  std::string source = "file";
};

// Reads {date, amount, source?}; the failure is the reader's description.
lib::Result<BankBalance> read_bank_balance(const nlohmann::ordered_json& value);

// Refuses a balance whose day doesn't exist or whose amount lies beyond what
// the books keep, for the whole import.
lib::Status check_bank_balance(const BankBalance& balance);

// Inside an open write: keeps the account's newest bank balance; one of an
// earlier day than the stored one is ignored, one of the same day replaces it.
lib::Status record_bank_balance(syncing::Write& write, std::int64_t account_id, const BankBalance& balance);

// Command import_bank_lines {accountId, lines, fileName, balance?} →
// {added, skipped}. The balance the file states is stored in the same write
// as its lines.
lib::Result<nlohmann::ordered_json> import_bank_lines(lib::App& app, const lib::Args& args);

// Command undo_bank_import {importId} → {removed, kept}: the import's lines
// still waiting for review are deleted; the ones already handled stay, and
// so does the import row while any remain.
lib::Result<nlohmann::ordered_json> undo_bank_import(lib::App& app, const lib::Args& args);

}  // namespace bank_lines
