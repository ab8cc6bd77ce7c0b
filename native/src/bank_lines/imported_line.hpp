#pragma once
// One statement line as the page sends it for import (ImportedLine), and its
// strict reader. The reader tests JSON types and presence only, as every
// command argument reader does: the text fields must be strings, the amount
// an integer number of cents, optional keys may be missing or null, unknown
// keys are ignored. Whether the values make sense (a real date) is the
// import's business.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/result.hpp"

namespace bank_lines {

struct ImportedLine {
  std::string date;           // ISO date the bank gave
  std::int64_t amount = 0;    // cents, the effect on the account in debit terms
  std::string description;
  std::string external_id;    // "ofx:…", "csv:…" or "plaid:…", unique per account
  std::optional<std::string> memo;
  std::optional<std::string> check_number;
  std::optional<std::string> payee_hint;
  std::optional<std::string> category_hint;
};

// One line; a failure is the reader's description ("missing field
// `externalId`", "invalid type: string \"12\", expected i64").
lib::Result<ImportedLine> read_imported_line(const nlohmann::ordered_json& value);

// Every line of a list, or the first line's problem worded as the dispatcher
// words an unreadable argument of `command`.
lib::Result<std::vector<ImportedLine>> read_imported_lines(const nlohmann::ordered_json& list,
                                                           std::string_view command);

}  // namespace bank_lines
