#pragma once
// JSON as text for the page. Stored text may hold bytes that aren't UTF-8 (a
// damaged file, an old import); they become U+FFFD instead of failing the answer.
//
// A large answer (the rows of a select) can be written as text while it is
// read, instead of as a tree of values that costs many times its size: it
// travels in a JSON value as bytes of the subtype below and is written out
// as it is.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace lib {

inline constexpr std::uint64_t kJsonTextSubtype = 0x4A53;  // "JS"

// Wraps `text`, which must already be JSON.
template <class Json>
Json json_written(std::vector<std::uint8_t> text) {
  return Json::binary(std::move(text), kJsonTextSubtype);
}

// The JSON text a value carries when it was made by json_written, else null.
template <class Json>
const std::vector<std::uint8_t>* written_text(const Json& value) {
  if (!value.is_binary()) return nullptr;
  const auto& bytes = value.get_binary();
  return bytes.has_subtype() && bytes.subtype() == kJsonTextSubtype ? &bytes : nullptr;
}

template <class Json>
std::string json_text(const Json& value) {
  if (const auto* text = written_text(value)) return std::string(text->begin(), text->end());
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The value as a tree, reading what json_written carries (for code and tests
// that look inside an answer).
template <class Json>
Json json_tree(const Json& value) {
  if (const auto* text = written_text(value)) return Json::parse(text->begin(), text->end());
  return value;
}

}  // namespace lib
