#pragma once
// The three rules that guard a company's money against a person who is
// neither owner nor admin: protected numbers (SSN, tax ID, bank account) are
// put back to the stored ones, the company's ACH settings are not changed,
// and a change to where a vendor or employee is paid is flagged for review.
#include <optional>
#include <string>
#include <vector>

#include "db/connection.hpp"
#include "lib/result.hpp"
#include "sync_apply/context.hpp"

namespace sync_apply {

// The change with its protected values put back to those stored here (a note
// when one differed).
lib::Result<Change> keep_protected_numbers(db::Connection& connection, ApplyContext& context,
                                           std::optional<std::int64_t> seq, const std::string& author,
                                           const Change& change, ApplySummary& summary);
// True (with a note) when the change is to the ACH settings and is dropped.
lib::Result<bool> skip_ach_settings(db::Connection& connection, std::optional<std::int64_t> seq,
                                    const std::string& author, const Change& change, ApplySummary& summary);
// The payee's name when the change sets bank details that differ from those
// stored here.
lib::Result<std::optional<std::string>> bank_details_changed(db::Connection& connection, ApplyContext& context,
                                                             const Change& change);

// The protected columns of the change's table that its values hold, and of
// those the ones whose value differs from the one stored here (null for a
// row not stored here).
std::vector<std::string> protected_columns_held(const Change& change);
lib::Result<std::vector<std::string>> protected_columns_changed(db::Connection& connection, ApplyContext& context,
                                                                const Change& change);
// The change without its protected values: applied, it leaves the stored
// ones as they are (none for a new row).
Change without_protected_values(const Change& change);
// True for a column the protected-number rule guards in the table.
bool is_protected_column(const std::string& table, const std::string& column);

// "tax ID and bank account number of Acme": the numbers kept back as the
// screens name them, and whose they are (the payee's name here, else the
// row's own name).
lib::Result<std::string> kept_back_numbers(db::Connection& connection, ApplyContext& context,
                                           const std::string& table, std::optional<std::int64_t> id,
                                           const std::vector<std::string>& columns,
                                           const std::optional<Json>& values);

// The display form bank details are compared in: protected account numbers by
// the last four characters of their hint.
std::optional<std::string> bank_detail_display(const std::string& column, const Json* value);

}  // namespace sync_apply
