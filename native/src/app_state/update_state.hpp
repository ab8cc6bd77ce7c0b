#pragma once
// An update that is installed and waits for a restart.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "lib/guarded.hpp"

namespace app_state {

struct UpdateInfo {
  std::string version;
  std::optional<std::string> notes;  // none when the release came without notes
};

// {"version": …, "notes": … or null}, version first.
inline nlohmann::ordered_json write_update_info(const UpdateInfo& info) {
  nlohmann::ordered_json value = nlohmann::ordered_json::object();
  value["version"] = info.version;
  value["notes"] = info.notes ? nlohmann::ordered_json(*info.notes) : nlohmann::ordered_json(nullptr);
  return value;
}

using UpdateState = lib::Guarded<UpdateInfo>;

}  // namespace app_state
