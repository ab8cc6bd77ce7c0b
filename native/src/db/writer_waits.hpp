#pragma once
// Writers of one database waiting for its readers. The company file keeps a
// rollback journal, where a write commits only once no connection is reading
// the file, and while it waits no new read may start: one long read would
// hold every save, and every read after it, until it ends. A writer's
// connection notes here each time it finds the file still read; a long read of
// the page's (db/fence.hpp) sees the note and makes way.
#include <atomic>
#include <chrono>

namespace db {

class WriterWaits {
 public:
  using Clock = std::chrono::steady_clock;

  void note_wait(Clock::time_point now) { last_wait_.store(now.time_since_epoch().count(), std::memory_order_relaxed); }

  // True while a writer waits: its connection retries every few milliseconds,
  // so a note older than kFresh means it has got through or given up.
  bool writer_waiting(Clock::time_point now) const {
    const Clock::rep last = last_wait_.load(std::memory_order_relaxed);
    return last != kNever && now - Clock::time_point(Clock::duration(last)) < kFresh;
  }

  static constexpr std::chrono::milliseconds kFresh{50};

 private:
  static constexpr Clock::rep kNever = 0;  // the clock counts from the machine's start
  std::atomic<Clock::rep> last_wait_{kNever};
};

}  // namespace db
