#include "secure/protected_values.hpp"

#include "app_state/app_state.hpp"
#include "lib/file_names.hpp"

namespace secure {

using json = nlohmann::ordered_json;

namespace {

bool is_ascii_letter_or_digit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The last four ASCII letters or digits of a value that has at least eight of
// them, shown beside the locked value; a long text (a whole ACH file) shows none.
std::string hint_of(std::string_view value) {
  constexpr std::size_t kLongestHinted = 200;
  if (value.size() > kLongestHinted) return {};
  std::string letters;
  for (char c : value)
    if (is_ascii_letter_or_digit(c)) letters.push_back(c);
  if (letters.size() < 8) return {};
  return letters.substr(letters.size() - 4);
}

// A call's values: each a text or null (the dispatcher checked the shape).
const json& values_of(const lib::Args& args) { return args.json("values"); }

}  // namespace

std::string protect_value(const cipher::Key& key, std::string_view value) {
  const auto sealed = cipher::seal_with_key(key, value);
  return std::string(kProtectedPrefix) + cipher::base64_encode(sealed) + ":" + hint_of(value);
}

std::optional<std::string> open_protected_value(const cipher::Key& key, std::string_view text) {
  if (text.size() <= 4 || !is_protected_value(text)) return std::nullopt;
  const std::string_view rest = text.substr(kProtectedPrefix.size());
  const auto end = rest.find(':');
  if (end == std::string_view::npos) return std::nullopt;
  auto sealed = cipher::base64_decode(rest.substr(0, end));
  if (!sealed) return std::nullopt;
  auto opened = cipher::open_with_key(key, *sealed);
  if (!opened) return std::nullopt;
  std::string value(opened->begin(), opened->end());
  if (!lib::is_valid_utf8(value)) return std::nullopt;
  return value;
}

std::optional<cipher::Key> open_company_key(const app_state::AppState& app, const db::Pool& pool) {
  auto info = cipher::company_key_info(pool);
  if (!info) return std::nullopt;
  return cipher::secure_state_key(app.secure_state.get(), *info);
}

ValueProtector::ValueProtector(const app_state::AppState& app, const db::Pool& pool) {
  auto info = cipher::company_key_info(pool);
  company_protected_ = info.has_value();
  if (info) key_ = cipher::secure_state_key(app.secure_state.get(), *info);
}

lib::Result<std::string> ValueProtector::protect(std::string value) const {
  if (value.empty() || is_protected_value(value)) return value;
  if (!company_protected_) return lib::fail(kProtectFirstText);
  if (!key_) return lib::fail(kLockedValuesText);
  return protect_value(*key_, value);
}

lib::Result<json> secure_encrypt(app_state::AppState& app, const lib::Args& args) {
  // Nothing is written here, so a read-only company is not refused.
  auto pool = app_state::company_pool(app);
  if (!pool) return pool.failure();
  const ValueProtector protector(app, *pool);
  json answer = json::array();
  for (const auto& value : values_of(args)) {
    if (value.is_null()) {
      answer.push_back(nullptr);
      continue;
    }
    auto stored = protector.protect(value.get<std::string>());
    if (!stored) return stored.failure();
    answer.push_back(std::move(*stored));
  }
  return answer;
}

lib::Result<json> secure_decrypt(app_state::AppState& app, const lib::Args& args) {
  const json& values = values_of(args);
  // With no company open there is no key to use: everything stays as it is.
  auto pool = app_state::company_pool(app);
  const auto key = pool ? open_company_key(app, *pool) : std::nullopt;
  if (!key) return values;
  json answer = json::array();
  for (const auto& value : values) {
    if (value.is_string())
      if (auto opened = open_protected_value(*key, value.get_ref<const std::string&>())) {
        answer.push_back(std::move(*opened));
        continue;
      }
    answer.push_back(value);
  }
  return answer;
}

}  // namespace secure
