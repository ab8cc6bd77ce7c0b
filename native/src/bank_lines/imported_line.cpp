#include "bank_lines/imported_line.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "lib/args.hpp"

namespace bank_lines {

using json = nlohmann::ordered_json;

namespace {

enum class Kind { Text, OptionalText, Integer };

struct Field {
  std::string_view key;
  Kind kind;
};

// In the record's own order; the first four are required.
constexpr std::array<Field, 8> kFields = {{
    {"date", Kind::Text},
    {"amount", Kind::Integer},
    {"description", Kind::Text},
    {"externalId", Kind::Text},
    {"memo", Kind::OptionalText},
    {"checkNumber", Kind::OptionalText},
    {"payeeHint", Kind::OptionalText},
    {"categoryHint", Kind::OptionalText},
}};

std::string problem_of(const json& value, Kind kind) {
  switch (kind) {
    case Kind::Integer: return lib::describe_mismatch(value, lib::ArgType::Integer);
    case Kind::OptionalText:
      if (value.is_null()) return "";
      [[fallthrough]];
    case Kind::Text: return lib::describe_mismatch(value, lib::ArgType::Text);
  }
  return "";
}

void store(ImportedLine& line, std::string_view key, const json& value) {
  auto optional_text = [&](std::optional<std::string>& member) {
    if (!value.is_null()) member = value.get<std::string>();
  };
  if (key == "date") line.date = value.get<std::string>();
  else if (key == "amount") line.amount = value.get<std::int64_t>();
  else if (key == "description") line.description = value.get<std::string>();
  else if (key == "externalId") line.external_id = value.get<std::string>();
  else if (key == "memo") optional_text(line.memo);
  else if (key == "checkNumber") optional_text(line.check_number);
  else if (key == "payeeHint") optional_text(line.payee_hint);
  else if (key == "categoryHint") optional_text(line.category_hint);
}

}  // namespace

lib::Result<ImportedLine> read_imported_line(const json& value) {
  if (!value.is_object()) return lib::fail(lib::describe_mismatch(value, lib::ArgType::Record, "ImportedLine"));
  ImportedLine line;
  std::array<bool, kFields.size()> seen{};
  // The object's own key order decides which problem is met first.
  for (const auto& item : value.items()) {
    const std::string& key = item.key();
    auto field = std::find_if(kFields.begin(), kFields.end(), [&](const Field& f) { return f.key == key; });
    if (field == kFields.end()) continue;
    if (auto problem = problem_of(item.value(), field->kind); !problem.empty()) return lib::fail(problem);
    store(line, field->key, item.value());
    seen[static_cast<std::size_t>(field - kFields.begin())] = true;
  }
  for (std::size_t i = 0; i < 4; ++i)
    if (!seen[i]) return lib::fail("missing field `" + std::string(kFields[i].key) + "`");
  return line;
}

lib::Result<std::vector<ImportedLine>> read_imported_lines(const json& list, std::string_view command) {
  auto refused = [&](std::string_view problem) {
    return lib::fail("invalid args `lines` for command `" + std::string(command) + "`: " + std::string(problem));
  };
  if (!list.is_array()) return refused(lib::describe_mismatch(list, lib::ArgType::RecordList, "ImportedLine"));
  std::vector<ImportedLine> lines;
  lines.reserve(list.size());
  for (const auto& element : list) {
    auto line = read_imported_line(element);
    if (!line) return refused(line.error());
    lines.push_back(std::move(*line));
  }
  return lines;
}

}  // namespace bank_lines
