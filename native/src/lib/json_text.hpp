#pragma once
// JSON as text for the page. Stored text may hold bytes that aren't UTF-8 (a
// damaged file, an old import); they become U+FFFD instead of failing the answer.
#include <string>

#include <nlohmann/json.hpp>

namespace lib {

template <class Json>
std::string json_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace lib
