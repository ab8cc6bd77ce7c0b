#pragma once
// The sync loop's wake-up: notify-one, kept until the loop next waits, several
// notifications folding into one.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace app_state {

class SyncWake {
 public:
  void notify() {
    {
      std::lock_guard lock(mutex_);
      pending_ = true;
    }
    changed_.notify_one();
  }

  // Waits for a notification or the timeout; true when woken by a notification.
  template <class Rep, class Period>
  bool wait_for(std::chrono::duration<Rep, Period> timeout) {
    std::unique_lock lock(mutex_);
    bool woken = changed_.wait_for(lock, timeout, [this] { return pending_; });
    pending_ = false;
    return woken;
  }

  bool pending() const {
    std::lock_guard lock(mutex_);
    return pending_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool pending_ = false;
};

}  // namespace app_state
