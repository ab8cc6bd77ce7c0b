/*
 * Lets a task thread ask for a file panel and sleep until the user answers. save and open turn
 * their request into a ChooserRequest for show_and_wait, which queues a ShowJob on the GTK main
 * loop and waits on a Waiting shared with that job. The chooser's callback fills in the answer and
 * wakes the sleeper. The answer needs a running main loop, so save and open must not be called on
 * the main thread.
 */
#include "shell/file_panels_gtk.hpp"

#include <algorithm>

namespace shell {

struct GtkFilePanels::Waiting {
  std::mutex mutex;
  std::condition_variable changed;
  bool answered = false;
  std::optional<std::vector<std::string>> paths;  // none: cancelled

  void answer(std::optional<std::vector<std::string>> chosen) {
    {
      std::lock_guard lock(mutex);
      // The first answer stands: once the destructor has cancelled, a later response from a
      // chooser that is still open changes nothing.
      if (answered) return;
      answered = true;
      paths = std::move(chosen);
    }
    changed.notify_all();
  }

  bool is_answered() {
    std::lock_guard lock(mutex);
    return answered;
  }
};

struct GtkFilePanels::ShowJob {
  GtkFilePanels* panels;
  ChooserRequest request;
  std::shared_ptr<Waiting> waiting;
};

GtkFilePanels::GtkFilePanels(GtkWindow* parent) : parent_(parent) {
  if (parent_) g_object_add_weak_pointer(G_OBJECT(parent_), reinterpret_cast<gpointer*>(&parent_));
}

GtkFilePanels::~GtkFilePanels() {
  std::unique_lock lock(mutex_);
  closing_ = true;
  // Takes each Waiting's mutex while holding mutex_. show_and_wait never holds both at once, so
  // the two can't deadlock.
  for (auto& waiting : waiting_) waiting->answer(std::nullopt);
  // The wait releases mutex_ while it sleeps, which lets the woken callers erase their entries.
  callers_left_.wait(lock, [this] { return waiting_.empty(); });
  lock.unlock();
  // Without this GObject would later write null into the memory of a destroyed object.
  if (parent_) g_object_remove_weak_pointer(G_OBJECT(parent_), reinterpret_cast<gpointer*>(&parent_));
}

// Runs on the main thread. The destructor runs there too, so a job whose panel
// was already answered (cancelled by the destructor) never reaches `panels`.
gboolean GtkFilePanels::show_on_main_thread(gpointer data) {
  // Takes ownership back from g_idle_add, so the job is freed on every return below.
  std::unique_ptr<ShowJob> job(static_cast<ShowJob*>(data));
  if (job->waiting->is_answered()) return G_SOURCE_REMOVE;
  GtkWindow* parent = job->panels->parent_;
  if (!parent) {  // the window is gone: nothing to show the panel over
    job->waiting->answer(std::nullopt);
    return G_SOURCE_REMOVE;
  }
  // The callback holds the shared Waiting and not `panels`, since the user may close the chooser
  // after the panels object has been destroyed.
  show_file_chooser(parent, std::move(job->request),
                    [waiting = job->waiting](std::optional<std::vector<std::string>> chosen) {
                      waiting->answer(std::move(chosen));
                    });
  return G_SOURCE_REMOVE;
}

std::optional<std::vector<std::string>> GtkFilePanels::show_and_wait(ChooserRequest request) {
  auto waiting = std::make_shared<Waiting>();
  {
    std::lock_guard lock(mutex_);
    // Checked under the same lock as the push, so a request is either refused here or in the list
    // the destructor cancels.
    if (closing_) return std::nullopt;
    waiting_.push_back(waiting);
  }
  // An idle source always runs in the loop's own thread; g_main_context_invoke
  // would run the job right here whenever the loop isn't holding its context.
  g_idle_add(show_on_main_thread, new ShowJob{this, std::move(request), waiting});
  std::optional<std::vector<std::string>> chosen;
  {
    std::unique_lock lock(waiting->mutex);
    waiting->changed.wait(lock, [&] { return waiting->answered; });
    chosen = std::move(waiting->paths);
  }
  {
    std::lock_guard lock(mutex_);
    std::erase(waiting_, waiting);
  }
  callers_left_.notify_all();
  return chosen;
}

lib::Result<std::optional<std::string>> GtkFilePanels::save(const app_state::SavePanelRequest& request) {
  ChooserRequest chooser;
  chooser.action = GTK_FILE_CHOOSER_ACTION_SAVE;
  chooser.name = request.file_name;
  chooser.filters.push_back({request.filter_name, request.extensions, true});
  auto chosen = show_and_wait(std::move(chooser));
  // A cancel is a successful result that holds no path, not an error.
  if (!chosen || chosen->empty()) return std::optional<std::string>();
  return std::optional<std::string>(chosen->front());
}

lib::Result<std::vector<std::string>> GtkFilePanels::open(const app_state::OpenPanelRequest& request) {
  ChooserRequest chooser;
  chooser.action = GTK_FILE_CHOOSER_ACTION_OPEN;
  chooser.multiple = request.multiple;
  if (!request.extensions.empty())
    chooser.filters.push_back({request.filter_name.value_or(""), request.extensions, true});
  auto chosen = show_and_wait(std::move(chooser));
  return chosen ? std::move(*chosen) : std::vector<std::string>();
}

}  // namespace shell
