#pragma once
// Reading a command's named arguments. Every command declares its arguments;
// the dispatcher checks them all, in the declared order, before the command
// runs, so a command body reads values that are known to be present and of the
// right type. The first failure is the call's answer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/result.hpp"

namespace lib {

enum class ArgType {
  Text,
  Integer,          // 64-bit signed; row ids and counts
  Boolean,
  IntegerList,
  TextList,
  NullableTextList,  // texts or nulls
  Bytes,             // a list of numbers 0..255
  Record,            // a JSON object read later by the owning subsystem's own reader
  RecordList,
  Json,              // any JSON value
};

struct ArgSpec {
  std::string_view key;
  ArgType type;
  bool optional = false;         // absent or null reads as none
  std::string_view record = {};  // the record's name, for Record and RecordList
};

// A key written twice in one object of a call's text: the argument it sits in
// (at the top level, the repeated key itself) and the repeated name.
struct RepeatedKey {
  std::string argument;
  std::string field;
};

// The arguments as the window shell delivers them: a JSON object, or raw bytes.
struct CallArgs {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  bool bytes_payload = false;
  // The first repeated key of the text. A JSON reader keeps only one of two
  // equal keys, so the call is refused rather than run on a value it didn't mean.
  std::optional<RepeatedKey> repeated;
};

// Parses a call's JSON text (discarded on a syntax error), noting in
// `repeated` the first key repeated within one object, at any depth.
nlohmann::ordered_json parse_call_text(std::string_view text, std::optional<RepeatedKey>& repeated);

// "invalid args `{argument}` for command `{command}`: duplicate field `{field}`".
std::string repeated_key_failure(std::string_view command, const RepeatedKey& repeated);

// Checks every declared argument; the failure text of the first that is wrong.
Status check_args(std::string_view command, const std::vector<ArgSpec>& specs, const CallArgs& args);

// The reader's description of a value that does not fit, as in
// "invalid type: integer `5`, expected a string".
std::string describe_mismatch(const nlohmann::ordered_json& value, ArgType type, std::string_view record = {});

// Typed access to arguments that check_args accepted.
class Args {
 public:
  explicit Args(const nlohmann::ordered_json& object) : object_(object) {}

  std::string text(std::string_view key) const;
  std::optional<std::string> optional_text(std::string_view key) const;
  std::int64_t integer(std::string_view key) const;
  std::optional<std::int64_t> optional_integer(std::string_view key) const;
  bool boolean(std::string_view key) const;
  std::optional<bool> optional_boolean(std::string_view key) const;
  std::vector<std::int64_t> integers(std::string_view key) const;
  std::vector<std::string> texts(std::string_view key) const;
  std::vector<std::uint8_t> bytes(std::string_view key) const;
  // The raw JSON value of any argument (null when absent).
  const nlohmann::ordered_json& json(std::string_view key) const;
  bool has(std::string_view key) const;

 private:
  const nlohmann::ordered_json& object_;
};

}  // namespace lib
