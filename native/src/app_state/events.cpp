#include "app_state/events.hpp"

#include <algorithm>

namespace app_state {

int Events::attach(Sink sink) {
  std::lock_guard lock(mutex_);
  int id = next_id_++;
  sinks_.emplace_back(id, std::move(sink));
  return id;
}

void Events::detach(int id) {
  std::lock_guard lock(mutex_);
  std::erase_if(sinks_, [id](const auto& entry) { return entry.first == id; });
}

bool Events::emit(const std::string& name, const nlohmann::ordered_json& payload) {
  std::vector<Sink> targets;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, sink] : sinks_) targets.push_back(sink);
  }
  // Sinks run outside the lock: one may take its time handing the event over.
  for (const auto& sink : targets) sink(name, payload);
  return !targets.empty();
}

}  // namespace app_state
