/*
 * Runs each backup on its own thread and keeps the latest state for each company path. Starting
 * one records it as running, its thread later replaces that entry with the outcome, and readers
 * get copies taken under the same mutex.
 */
#include "app_state/daily_backups.hpp"

#include "lib/file_names.hpp"

namespace app_state {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

json daily_backup_json(const DailyBackupState& state) {
  return json{{"running", state.running},
              {"made", state.made ? json(*state.made) : json(nullptr)},
              {"failure", state.failure ? json(*state.failure) : json(nullptr)}};
}

DailyBackups::~DailyBackups() { wait_all(); }

std::optional<DailyBackupState> DailyBackups::state_of(const std::string& company_path) const {
  std::lock_guard guard(mutex_);
  auto found = states_.find(company_path);
  if (found == states_.end()) return std::nullopt;
  return found->second;
}

bool DailyBackups::running(const std::string& company_path) const {
  auto state = state_of(company_path);
  return state && state->running;
}

void DailyBackups::run(const std::string& company_path, std::function<lib::Result<fs::path>()> work,
                       std::function<void(const DailyBackupState&)> on_end) {
  std::lock_guard guard(mutex_);
  states_[company_path] = DailyBackupState{true, std::nullopt, std::nullopt};
  threads_.emplace_back([this, company_path, work = std::move(work), on_end = std::move(on_end)] {
    auto made = work();
    DailyBackupState ended;
    if (made) ended.made = lib::lossy_text(made->string());
    else ended.failure = made.error();
    {
      std::lock_guard guard(mutex_);
      states_[company_path] = ended;
    }
    // Called after the outcome is stored and the mutex released, so the callback can query the
    // state and sees the finished entry.
    if (on_end) on_end(ended);
  });
}

void DailyBackups::wait_all() {
  // The threads are moved out and joined without the mutex, because each needs it to record its
  // outcome; joining while holding it would deadlock.
  std::vector<std::thread> threads;
  {
    std::lock_guard guard(mutex_);
    threads.swap(threads_);
  }
  for (auto& thread : threads)
    if (thread.joinable()) thread.join();
}

}  // namespace app_state
