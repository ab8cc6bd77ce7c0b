/*
 * Turns describe_mismatch into one-argument checks, which the field builders can hold as function
 * pointers, and words a refused command argument.
 */
#include "lib/records.hpp"

namespace lib {

using json = nlohmann::ordered_json;

std::string integer_problem(const json& value) { return describe_mismatch(value, ArgType::Integer); }

std::string number_problem(const json& value) {
  if (value.is_number()) return "";
  // The integer reader words a mismatch as "…, expected i64"; a number field
  // expects f64.
  std::string problem = integer_problem(value);
  // Only the ending changes: "..., expected i64" becomes "..., expected f64". A description that
  // ends otherwise passes through unchanged.
  if (problem.ends_with("i64")) problem.replace(problem.size() - 3, 3, "f64");
  return problem;
}

std::string text_problem(const json& value) { return describe_mismatch(value, ArgType::Text); }

std::string boolean_problem(const json& value) { return describe_mismatch(value, ArgType::Boolean); }

Failure command_args_failure(std::string_view key, std::string_view command, std::string_view problem) {
  return fail("invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " +
              std::string(problem));
}

}  // namespace lib
