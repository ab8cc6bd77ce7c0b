/*
 * Turns the locked text the app holds into the JSON record behind its prefix, or null.
 */
#include "secure/locked.hpp"

#include "app_state/app_state.hpp"

namespace secure {

lib::Result<nlohmann::ordered_json> locked_company(app_state::AppState& app, const lib::Args&) {
  auto text = app.locked_at_launch.get();
  if (!text || text->size() <= 8 || !text->starts_with(locked_prefix)) return nlohmann::ordered_json(nullptr);
  // The false makes bad JSON come back as discarded instead of throwing.
  auto record = nlohmann::ordered_json::parse(text->substr(locked_prefix.size()), nullptr, false);
  if (record.is_discarded()) return nlohmann::ordered_json(nullptr);
  return record;
}

}  // namespace secure
