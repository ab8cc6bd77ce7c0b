#pragma once
// How attached files are named inside the attachments folder: readable pieces
// made safe for a file name, a folder per kind of transaction with its year
// and month, and a base name that says what the file belongs to.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace attachments {

// One piece of a file name made safe: control characters and / \ : * ? " < > |
// become "-", white space and dots leave both ends; "Other" when nothing is left.
std::string clean_name_part(std::string_view text);

// The folder of a transaction kind ("Bills", "Journal entries", … "Other").
std::string_view kind_folder_name(std::string_view kind);
// The singular label of a transaction kind, for a base name without a payee.
std::string_view kind_file_label(std::string_view kind);

// The label, then the year and month of an ISO date when the date has them.
std::vector<std::string> dated_folder_parts(std::string label, std::string_view date);

// "{date} {payee or kind label} [{reference}] {amount}", the amount as whole
// units and two-digit cents without sign or grouping.
std::string transaction_base_name(std::string_view date, const std::optional<std::string>& payee, std::string_view kind,
                                  const std::optional<std::string>& reference, std::int64_t cents);

// The extension of a file name, lower-cased, with its dot (".pdf"); empty when
// the name has no dot after its first character.
std::string extension_of(std::string_view name);
// The file name without that extension.
std::string stem_of(std::string_view name);

// At most the first `limit` bytes of UTF-8 text, ending after a whole
// character: file names are limited in bytes, and a cut character would not
// be text.
std::string_view first_bytes(std::string_view text, std::size_t limit);

// At most the first `count` characters (not bytes) of UTF-8 text.
std::string_view first_characters(std::string_view text, std::size_t count);

}  // namespace attachments
