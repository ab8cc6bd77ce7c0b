// Sales tax from the operator's rate table.
#include "api/input.hpp"
#include "api/service.hpp"
#include "api/texts.hpp"

namespace api {

using json = nlohmann::json;

namespace {

// Exactly 2,000 lines still pass; 2,001 are refused.
constexpr std::size_t kMostTaxLines = 2000;

// Checks the form alone: "ca" fails, while two capitals that name no state pass. The casts matter
// because std::isupper is undefined for negative char values.
bool is_state_code(const std::string& state) {
  return state.size() == 2 && std::isupper(static_cast<unsigned char>(state[0])) &&
         std::isupper(static_cast<unsigned char>(state[1]));
}

// Kept as text so that "02139" doesn't lose its zero; the longer form "02139-1234" is refused.
bool is_zip(const std::string& zip) {
  return zip.size() == 5 && zip.find_first_not_of("0123456789") == std::string::npos;
}

// A product tax code as the client sends it: a number, or its digits as text.
std::optional<std::string> tax_code_of(const json& line) {
  auto found = line.find("tic");
  // A line without a code, or with null, is rated under code "0" instead of being refused.
  if (found == line.end() || found->is_null()) return "0";
  if (found->is_number_unsigned() || found->is_number_integer()) return std::to_string(found->get<std::int64_t>());
  if (found->is_string() && !found->get<std::string>().empty() &&
      found->get<std::string>().find_first_not_of("0123456789") == std::string::npos)
    return found->get<std::string>();
  // Anything else, such as "12a", an empty text or a fraction, makes calculate_tax refuse the
  // request.
  return std::nullopt;
}

}  // namespace

Reply Service::calculate_tax(Call& call) {
  if (!settings_.tax_rates) return message_reply(404, texts::kNotOfferedYet);
  const auto destination = call.body.find("destination");
  if (destination == call.body.end() || !destination->is_object())
    return field_error("destination", texts::kNeedsStateAndZip);
  const std::string state = trimmed_field(*destination, "state");
  const std::string zip = trimmed_field(*destination, "zip");
  if (!is_state_code(state) || !is_zip(zip)) return field_error("destination", texts::kNeedsStateAndZip);
  const auto lines = call.body.find("lines");
  if (lines == call.body.end() || !lines->is_array() || lines->size() > kMostTaxLines)
    return field_error("lines", texts::kLinesNotReadable);

  json rated = json::array();
  // One unreadable line refuses the whole request, so a reply never holds rates for just some
  // lines. The index comes back unchanged with its rate, for the client to match them up.
  for (const json& line : *lines) {
    const auto code = line.is_object() ? tax_code_of(line) : std::nullopt;
    const auto index = line.is_object() ? line.find("index") : line.end();
    if (!code || index == line.end() || !index->is_number_integer())
      return field_error("lines", texts::kLinesNotReadable);
    rated.push_back({{"index", *index}, {"rate_ppm", settings_.tax_rates->rate_ppm(state, zip, *code)}});
  }
  return {200, {{"state", state}, {"lines", rated}}};
}

}  // namespace api
