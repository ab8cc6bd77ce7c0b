#include "secure/locked.hpp"

#include "lib/app.hpp"

namespace secure {

lib::Result<nlohmann::json> locked_company(lib::App& app, const lib::Args&) {
  auto text = app.locked_at_launch.get();
  if (!text || text->size() <= 8 || !text->starts_with(locked_prefix)) return nlohmann::json(nullptr);
  auto record = nlohmann::json::parse(text->substr(locked_prefix.size()), nullptr, false);
  if (record.is_discarded()) return nlohmann::json(nullptr);
  return record;
}

}  // namespace secure
