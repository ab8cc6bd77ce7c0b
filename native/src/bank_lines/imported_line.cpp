#include "bank_lines/imported_line.hpp"

#include "lib/record_reader.hpp"

namespace bank_lines {

using json = nlohmann::ordered_json;

lib::Result<ImportedLine> read_imported_line(const json& value) {
  namespace r = lib::records;
  using L = ImportedLine;
  static const std::vector<r::Field<L>> fields = {
      r::text("date", &L::date),
      r::integer("amount", &L::amount),
      r::text("description", &L::description),
      r::text("externalId", &L::external_id),
      r::optional_text("memo", &L::memo),
      r::optional_text("checkNumber", &L::check_number),
      r::optional_text("payeeHint", &L::payee_hint),
      r::optional_text("categoryHint", &L::category_hint),
  };
  return r::read_record(value, "ImportedLine", fields, {"date", "amount", "description", "externalId"});
}

lib::Result<std::vector<ImportedLine>> read_imported_lines(const json& list, std::string_view command) {
  if (!list.is_array())
    return lib::records::command_args_failure("lines", command,
                                              lib::describe_mismatch(list, lib::ArgType::RecordList, "ImportedLine"));
  std::vector<ImportedLine> lines;
  lines.reserve(list.size());
  for (const auto& element : list) {
    auto line = lib::records::read_arg(element, "lines", command, &read_imported_line);
    if (!line) return line.failure();
    lines.push_back(std::move(*line));
  }
  return lines;
}

}  // namespace bank_lines
