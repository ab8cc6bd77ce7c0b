#pragma once
// The three rules that guard a company's money against a person who is
// neither owner nor admin: protected numbers (SSN, tax ID, bank account) are
// put back to the stored ones, the company's ACH settings are not changed,
// and a change to where a vendor or employee is paid is flagged for review.
#include <optional>
#include <string>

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

// The display form bank details are compared in: protected account numbers by
// the last four characters of their hint.
std::optional<std::string> bank_detail_display(const std::string& column, const Json* value);

}  // namespace sync_apply
