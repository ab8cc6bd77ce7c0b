#include "account/sign_in.hpp"

#include <map>
#include <mutex>

namespace account {

namespace {

std::mutex tokens_mutex;
std::map<std::string, std::string> tokens;  // account identity → token

}  // namespace

std::optional<std::string> sign_in_token(const AccountConfig& config) {
  auto identity = account_identity(config);
  if (!identity) return std::nullopt;
  std::lock_guard lock(tokens_mutex);
  auto found = tokens.find(*identity);
  if (found == tokens.end()) return std::nullopt;
  return found->second;
}

void cache_sign_in_token(const AccountConfig& config, std::optional<std::string> token) {
  auto identity = account_identity(config);
  if (!identity) return;
  std::lock_guard lock(tokens_mutex);
  if (token) tokens[*identity] = std::move(*token);
  else tokens.erase(*identity);
}

void forget_sign_in(const AccountConfig& config) { cache_sign_in_token(config, std::nullopt); }

}  // namespace account
