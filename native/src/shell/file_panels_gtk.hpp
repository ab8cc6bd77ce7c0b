#pragma once
// The desktop's file panels for the back end's own commands: each panel is
// shown on the GTK main thread, over the main window, while the task thread
// that asked waits for the user's answer.
#include <gtk/gtk.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app_state/window_services.hpp"
#include "shell/native_dialogs.hpp"

namespace shell {

class GtkFilePanels : public app_state::FilePanels {
 public:
  // Make on the main thread, with the window the panels belong to.
  explicit GtkFilePanels(GtkWindow* parent);
  // Answers any panel still waiting as cancelled and waits for its caller to
  // leave, so a quitting window never leaves a task waiting for ever.
  ~GtkFilePanels() override;
  GtkFilePanels(const GtkFilePanels&) = delete;
  GtkFilePanels& operator=(const GtkFilePanels&) = delete;

  lib::Result<std::optional<std::string>> save(const app_state::SavePanelRequest& request) override;
  lib::Result<std::vector<std::string>> open(const app_state::OpenPanelRequest& request) override;

  struct Waiting;  // one panel's answer, shared with the main thread

 private:
  struct ShowJob;
  static gboolean show_on_main_thread(gpointer data);
  // Shows the panel and blocks until it is closed; none when cancelled.
  std::optional<std::vector<std::string>> show_and_wait(ChooserRequest request);

  GtkWindow* parent_;  // read on the main thread only; cleared by GTK when the window goes

  std::mutex mutex_;
  std::condition_variable callers_left_;
  std::vector<std::shared_ptr<Waiting>> waiting_;
  bool closing_ = false;
};

}  // namespace shell
