#pragma once
// JSON reading for records in which a repeated key makes an object unreadable.
// nlohmann keeps the last of repeated keys silently, so the parse marks every
// object that repeats one.
#include <string_view>

#include <nlohmann/json.hpp>

namespace lib {

// The key added to an object that repeated a key in the text.
inline constexpr const char* kRepeatedKeyMarker = "\x01repeated";

// Parses the text (discarded on a syntax error), marking objects that repeat
// a key.
nlohmann::ordered_json parse_marking_repeats(std::string_view text);

// True when the object repeated a key in its text.
inline bool repeats_a_key(const nlohmann::ordered_json& object) {
  return object.is_object() && object.contains(kRepeatedKeyMarker);
}

// True when any object inside the value repeated a key.
bool any_repeats(const nlohmann::ordered_json& value);

}  // namespace lib
