/*
 * Turns JSON statement lines into ImportedLine records through a table that ties each key to its
 * member. The list reader runs the single-line reader over the elements in order and stops at the
 * first that fails, so a caller gets every line or none.
 */
#include "bank_lines/imported_line.hpp"

#include "lib/records.hpp"

namespace bank_lines {

using json = nlohmann::ordered_json;

lib::Result<ImportedLine> read_imported_line(const json& value) {
  using L = ImportedLine;
  // Built on the first call and shared by all later ones.
  static const std::vector<lib::RecordField<L>> fields = {
      lib::text_field("date", &L::date),
      lib::integer_field("amount", &L::amount),
      lib::text_field("description", &L::description),
      lib::text_field("externalId", &L::external_id),
      lib::optional_text_field("memo", &L::memo),
      lib::optional_text_field("checkNumber", &L::check_number),
      lib::optional_text_field("payeeHint", &L::payee_hint),
      lib::optional_text_field("categoryHint", &L::category_hint),
  };
  // These names repeat the table's non-optional fields, so keep both in step.
  return lib::read_record(value, "ImportedLine", fields, {"date", "amount", "description", "externalId"});
}

lib::Result<std::vector<ImportedLine>> read_imported_lines(const json& list, std::string_view command) {
  if (!list.is_array())
    return lib::command_args_failure("lines", command,
                                              lib::describe_mismatch(list, lib::ArgType::RecordList, "ImportedLine"));
  std::vector<ImportedLine> lines;
  lines.reserve(list.size());
  for (const auto& element : list) {
    auto line = lib::read_record_arg(element, "lines", command, &read_imported_line);
    if (!line) return line.failure();
    lines.push_back(std::move(*line));
  }
  return lines;
}

}  // namespace bank_lines
