#pragma once
// An update that is installed and waits for a restart.
#include <string>

#include <nlohmann/json.hpp>

#include "lib/guarded.hpp"

namespace updates {

struct UpdateInfo {
  std::string version;
  std::string notes;
};

inline nlohmann::ordered_json to_json(const UpdateInfo& info) {
  return {{"version", info.version}, {"notes", info.notes}};
}

using UpdateState = lib::Guarded<UpdateInfo>;

}  // namespace updates
