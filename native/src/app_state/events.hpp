#pragma once
// Back-end events pushed to the page ("file-opened", "company-taken", ...). The
// desktop window and the browser-mode server each attach a sink; an event sent
// while no sink is attached is dropped, which the senders tolerate.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace app_state {

class Events {
 public:
  using Sink = std::function<void(const std::string& name, const nlohmann::ordered_json& payload)>;

  // Returns an id for detach().
  int attach(Sink sink);
  void detach(int id);
  // Sends to every attached sink; false when none was attached.
  bool emit(const std::string& name, const nlohmann::ordered_json& payload);

 private:
  std::mutex mutex_;
  int next_id_ = 1;
  std::vector<std::pair<int, Sink>> sinks_;
};

}  // namespace app_state
