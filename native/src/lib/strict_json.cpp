/*
 * Parses JSON with a callback that keeps a stack of the objects still open and the keys each has
 * shown, then searches a parsed value recursively for the mark left in objects that repeated a
 * key.
 */
#include "lib/strict_json.hpp"

#include <set>
#include <string>
#include <vector>

namespace lib {

using json = nlohmann::ordered_json;

json parse_marking_repeats(std::string_view text) {
  struct Seen {
    std::set<std::string> keys;
    bool repeated = false;
  };
  // Innermost object last, so {"a":{"a":1}} repeats nothing, while {"a":1,"a":2} does.
  std::vector<Seen> open;
  auto callback = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start: open.emplace_back(); break;
      case json::parse_event_t::key:
        if (!open.back().keys.insert(parsed.get<std::string>()).second) open.back().repeated = true;
        break;
      case json::parse_event_t::object_end:
        if (open.back().repeated) parsed[kRepeatedKeyMarker] = true;
        open.pop_back();
        break;
      default: break;
    }
    return true;
  };
  return json::parse(text.begin(), text.end(), callback, false);
}

bool any_repeats(const json& value) {
  if (repeats_a_key(value)) return true;
  if (value.is_structured())
    for (const auto& item : value)
      if (any_repeats(item)) return true;
  return false;
}

}  // namespace lib
