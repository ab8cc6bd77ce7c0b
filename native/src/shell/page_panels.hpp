#pragma once
// Browser mode's file panels. There is no native panel to show, so the page
// shows one: a task asks by sending the event "panel-request" {id, kind,
// fileName, filterName, extensions, multiple} and waits; the page answers with
// the request's one-time id through the server's panel-answer endpoint. One
// panel is open at a time, and a page that never answers counts as cancelled.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_state/events.hpp"
#include "app_state/window_services.hpp"

namespace shell {

class PagePanels : public app_state::FilePanels {
 public:
  static constexpr std::chrono::minutes default_patience{10};

  explicit PagePanels(app_state::Events& events, std::chrono::milliseconds patience = default_patience);
  // Answers an open panel as cancelled and waits for its caller to leave.
  ~PagePanels() override;
  PagePanels(const PagePanels&) = delete;
  PagePanels& operator=(const PagePanels&) = delete;

  lib::Result<std::optional<std::string>> save(const app_state::SavePanelRequest& request) override;
  lib::Result<std::vector<std::string>> open(const app_state::OpenPanelRequest& request) override;

  // The page's answer, {id, paths: [...] or null (cancelled)}; refused when it
  // isn't well formed or the id isn't that of the open panel.
  lib::Status answer(const nlohmann::ordered_json& body);

 private:
  // Sends the request and blocks until the page answers; none when cancelled.
  lib::Result<std::optional<std::vector<std::string>>> ask_page(const nlohmann::ordered_json& request);

  app_state::Events& events_;
  const std::chrono::milliseconds patience_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::string> open_id_;  // the panel the page is showing
  bool answered_ = false;
  std::optional<std::vector<std::string>> paths_;
  bool closing_ = false;
};

}  // namespace shell
