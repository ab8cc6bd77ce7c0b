#pragma once
// An application-wide optional value behind its own mutex. The lock is held only
// to read, replace or take the value, never while work is done with it.
#include <mutex>
#include <optional>
#include <utility>

namespace lib {

template <class T>
class Guarded {
 public:
  std::optional<T> get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void set(std::optional<T> value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }
  // Takes the value out, leaving none.
  std::optional<T> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(value_, std::nullopt);
  }
  // Runs fn on the value under the lock; for short read-modify-write steps only.
  template <class Fn>
  auto with(Fn&& fn) {
    std::lock_guard lock(mutex_);
    return fn(value_);
  }

 private:
  mutable std::mutex mutex_;
  std::optional<T> value_;
};

}  // namespace lib
