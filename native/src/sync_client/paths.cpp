/*
 * Builds sync routes from a cleaned reference: "a/b?c-1" becomes "abc-1", while rest is appended
 * unchanged, so callers must pass it ready for use.
 */
#include "sync_client/paths.hpp"

namespace sync_client {

std::string url_slug(std::string_view text) {
  std::string slug;
  for (char c : text)
    if (c == '-' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) slug += c;
  return slug;
}

std::string company_route(std::string_view company_ref, std::string_view rest) {
  return "/api/sync/" + url_slug(company_ref) + std::string(rest);
}

}  // namespace sync_client
