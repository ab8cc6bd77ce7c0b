#pragma once
// Reading a command's named arguments. Every command declares its arguments;
// the dispatcher checks them all, in the declared order, before the command
// runs, so a command body reads values that are known to be present and of the
// right type. The first failure is the call's answer.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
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

// Byte arrays are files the page has read: none may be larger than this, and
// a reader keeps at most one byte more (enough to tell) however many are sent.
inline constexpr std::size_t kMaxFileBytes = 20 * 1024 * 1024;
inline constexpr const char* kFileTooLargeText = "That file is larger than 20 MB.";

// A Bytes argument read straight from the call's text: the bytes (at most
// kMaxFileBytes + 1 of them), and the reader's description of the first
// element that isn't a byte, if any.
struct ByteArray {
  std::vector<std::uint8_t> bytes;
  std::string problem;
};
using ByteArrays = std::map<std::string, ByteArray, std::less<>>;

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
  // Top-level Bytes arguments given as arrays; the object holds an empty array
  // in their place.
  ByteArrays byte_arrays = {};
  // The first repeated key of the text. A JSON reader keeps only one of two
  // equal keys, so the call is refused rather than run on a value it didn't mean.
  std::optional<RepeatedKey> repeated = {};
};

// Parses a call's JSON text into args.object, noting in args.repeated the
// first key repeated within one object, at any depth. The arrays given for the
// Bytes arguments among specs go into args.byte_arrays as they are read, never
// as one JSON value per byte (a 20 MB file would take a gigabyte that way).
// False when the text isn't JSON.
bool read_call_text(std::string_view text, const std::vector<ArgSpec>& specs, CallArgs& args);

// A call whose body is a file's own bytes (sent as application/octet-stream,
// as the page sends every file it reads) rather than JSON: the body becomes
// the value of the command's one Bytes argument (kept up to kMaxFileBytes + 1
// bytes, enough to tell it is too large), and the call has no other argument.
// Answers false, leaving args a bytes payload that check_args refuses, for a
// command that has no Bytes argument or more than one.
bool take_file_body(std::string_view body, const std::vector<ArgSpec>& specs, CallArgs& args);

// Parses JSON text (discarded on a syntax error) as read_call_text does for a
// command without Bytes arguments, noting the first repeated key in `repeated`.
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
  explicit Args(const CallArgs& args) : object_(args.object), byte_arrays_(&args.byte_arrays) {}

  std::string text(std::string_view key) const;
  std::optional<std::string> optional_text(std::string_view key) const;
  std::int64_t integer(std::string_view key) const;
  std::optional<std::int64_t> optional_integer(std::string_view key) const;
  bool boolean(std::string_view key) const;
  std::optional<bool> optional_boolean(std::string_view key) const;
  std::vector<std::int64_t> integers(std::string_view key) const;
  std::vector<std::string> texts(std::string_view key) const;
  // At most kMaxFileBytes + 1 bytes when read from a call's text; valid while
  // these arguments are.
  std::span<const std::uint8_t> bytes(std::string_view key) const;
  // A file's contents sent as a Bytes argument: refused with kFileTooLargeText
  // when there are more than kMaxFileBytes of them (the reader of the call's
  // text stops keeping bytes once it knows).
  Result<std::span<const std::uint8_t>> file_bytes(std::string_view key) const;
  // The raw JSON value of any argument (null when absent).
  const nlohmann::ordered_json& json(std::string_view key) const;
  bool has(std::string_view key) const;

 private:
  const ByteArray* byte_array(std::string_view key) const;

  const nlohmann::ordered_json& object_;
  const ByteArrays* byte_arrays_ = nullptr;
  mutable ByteArrays converted_;  // Bytes arguments held as JSON arrays, once asked for
};

}  // namespace lib
