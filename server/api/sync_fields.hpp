#pragma once
// What the routes of shared companies (sync_routes.cpp, people_routes.cpp)
// read from requests alike.
#include <charconv>
#include <ctime>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "api/input.hpp"
#include "security/encoding.hpp"
#include "store/store.hpp"

namespace api::sync_fields {

// A company key sealed for one account: a sealed box (at least 48 bytes) or
// a post-quantum hybrid seal (some 1,200 bytes).
inline constexpr std::size_t kShortestLockedKey = 48;
inline constexpr std::size_t kLongestLockedKey = 8 * 1024;

// The field `key` as base64 of `shortest` to `longest` bytes; none when it
// isn't.
inline std::optional<std::string> base64_field(const nlohmann::json& body, const char* key, std::size_t shortest,
                                               std::size_t longest) {
  auto text = text_field(body, key);
  if (!text || text->size() > longest * 2) return std::nullopt;
  auto bytes = security::from_base64(*text);
  if (!bytes || bytes->size() < shortest || bytes->size() > longest) return std::nullopt;
  return text;
}

inline std::optional<std::string> locked_key_field(const nlohmann::json& body) {
  return base64_field(body, "locked_key", kShortestLockedKey, kLongestLockedKey);
}

inline std::optional<std::int64_t> integer_field(const nlohmann::json& body, const char* key) {
  auto found = body.find(key);
  if (found == body.end() || !found->is_number_integer()) return std::nullopt;
  return found->get<std::int64_t>();
}

// A whole non-negative decimal number; none otherwise.
inline std::optional<std::int64_t> count_of(const std::string& text) {
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

inline bool is_manager(const std::string& role) { return role == store::kOwner || role == store::kAdmin; }

// A role someone can be given: every role but the owner's.
inline bool role_to_give(const std::string& role) {
  return role == store::kAdmin || role == "bookkeeper" || role == "accountant" || role == store::kViewOnly;
}

// A time in milliseconds since 1970 as UTC text, "2026-03-01T09:30:00Z".
inline std::string utc_text(std::int64_t ms) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

inline nlohmann::json nullable(const std::optional<std::string>& text) {
  return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

}  // namespace api::sync_fields
