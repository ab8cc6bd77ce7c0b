// Fuzz target: statement lines as the bridge hands them to import_bank_lines.
// The body is parsed as the bridge parses it, then read as a list of lines
// (or one line). A line that reads must read again the same from what it
// holds; nothing may crash or throw.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bank_lines/imported_line.hpp"

namespace {

using json = nlohmann::ordered_json;

json to_json(const bank_lines::ImportedLine& line) {
  auto optional = [](const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); };
  return {{"date", line.date},
          {"amount", line.amount},
          {"description", line.description},
          {"externalId", line.external_id},
          {"memo", optional(line.memo)},
          {"checkNumber", optional(line.check_number)},
          {"payeeHint", optional(line.payee_hint)},
          {"categoryHint", optional(line.category_hint)}};
}

void require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const json body = json::parse(std::string_view(reinterpret_cast<const char*>(data), size), nullptr,
                                /*allow_exceptions=*/false);
  if (body.is_discarded()) return 0;
  const json list = body.is_object() && body.contains("lines") ? body["lines"] : json::array({body});
  auto lines = bank_lines::read_imported_lines(list, "import_bank_lines");
  if (!lines) {
    require(lines.error().starts_with("invalid args `lines` for command `import_bank_lines`: "));
    return 0;
  }
  require(lines->size() == list.size());
  for (const auto& line : *lines) {
    auto again = bank_lines::read_imported_line(to_json(line));
    require(again.ok() && to_json(*again) == to_json(line));
  }
  return 0;
}
