/*
 * Lends database connections to callers in arrival order and, apart from that, lets one writer at
 * a time have its turn. acquire() reuses an idle connection or makes a new one up to the limit;
 * the Lease it returns hands the connection back when it ends or is assigned over. Leases and
 * writer turns share ownership of the State, so it outlives the Pool object while one is held.
 * close() refuses further leases and then blocks until the last connection is gone.
 */
#include "db/pool.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>

namespace db {

using Clock = std::chrono::steady_clock;

// `mutex` guards the connections and their queue, `writer_mutex` the writers' queue. No code here
// holds both at once.
struct Pool::State {
  struct IdleConnection {
    Connection connection;
    Clock::time_point created;
    Clock::time_point returned;
  };

  ConnectFunction connect;
  PoolOptions options;

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<IdleConnection> idle;  // the most recently returned at the back
  std::size_t open = 0;             // lent out, idle, or being made
  std::deque<std::uint64_t> waiting;  // tickets of acquire() calls, in arrival order
  std::uint64_t next_ticket = 0;
  bool closed = false;

  // The writers' queue: tickets in arrival order, the first holds the turn.
  std::mutex writer_mutex;
  std::condition_variable writer_changed;
  std::deque<std::uint64_t> writers;
  std::uint64_t next_writer_ticket = 0;
  bool writer_active = false;

  // Every connection lent out notes its waits as a writer here.
  std::shared_ptr<WriterWaits> writer_waits = std::make_shared<WriterWaits>();

  bool too_old(Clock::time_point created, Clock::time_point now) const {
    return now - created >= options.max_lifetime;
  }

  // Closes the idle connections that may no longer be lent out. Connections
  // are closed before they stop counting as open, so once close() sees none
  // open, no file handle of the database is left.
  void close_stale(Clock::time_point now) {
    // The caller holds `mutex`. The whole deque is scanned because connections are ordered by
    // return, not by creation, so one past its lifetime can sit anywhere. Only acquire() runs
    // this: in a pool nobody asks, stale connections stay open.
    for (auto it = idle.begin(); it != idle.end();) {
      if (too_old(it->created, now) || now - it->returned >= options.idle_timeout) {
        it = idle.erase(it);
        --open;
      } else {
        ++it;
      }
    }
  }

  void leave_queue(std::uint64_t ticket) {
    waiting.erase(std::find(waiting.begin(), waiting.end(), ticket));
    // Wakes every waiter, since only the new front ticket may proceed and a single wake-up could
    // reach another one.
    changed.notify_all();
  }
};

lib::Result<Pool> Pool::open(ConnectFunction connect, PoolOptions options) {
  auto state = std::make_shared<State>();
  state->connect = std::move(connect);
  state->options = options;
  // With a limit of 0, acquire() could make no replacement once the first connection went stale,
  // and callers would time out.
  if (state->options.max_connections == 0) state->options.max_connections = 1;
  auto first = state->connect();
  if (!first) return first.failure();
  const auto now = Clock::now();
  state->idle.push_back(State::IdleConnection{std::move(*first), now, now});
  state->open = 1;
  return Pool(std::move(state));
}

lib::Result<Lease> Pool::acquire() const {
  State& pool = *state_;
  std::unique_lock lock(pool.mutex);
  if (pool.closed) return lib::fail(kPoolClosedText);
  const std::uint64_t ticket = pool.next_ticket++;
  pool.waiting.push_back(ticket);
  const auto deadline = Clock::now() + pool.options.acquire_timeout;

  for (;;) {
    if (pool.closed) {
      pool.leave_queue(ticket);
      return lib::fail(kPoolClosedText);
    }
    // Only the front ticket may take a connection, so a newcomer can't overtake a waiter even when
    // one is idle.
    if (pool.waiting.front() == ticket) {
      pool.close_stale(Clock::now());
      if (!pool.idle.empty()) {
        State::IdleConnection taken = std::move(pool.idle.back());
        pool.idle.pop_back();
        pool.leave_queue(ticket);
        lock.unlock();
        taken.connection.report_writer_waits_to(pool.writer_waits);
        return Lease(state_, std::move(taken.connection), taken.created);
      }
      if (pool.open < pool.options.max_connections) {
        // The place is counted before the lock is released for the slow connect. With a limit of
        // 4, three lent out and one being made leave no room for a fifth caller, and close() waits
        // for the one being made.
        ++pool.open;
        pool.leave_queue(ticket);
        lock.unlock();
        auto made = pool.connect();
        if (!made) {
          std::lock_guard relock(pool.mutex);
          --pool.open;
          // The freed place may let a waiter try, or let close() finish.
          pool.changed.notify_all();
          return made.failure();
        }
        made->report_writer_waits_to(pool.writer_waits);
        return Lease(state_, std::move(*made), Clock::now());
      }
    }
    // Checked after the attempt above, so even a timeout of zero can get a connection that is free
    // at once.
    if (Clock::now() >= deadline) {
      pool.leave_queue(ticket);
      return lib::fail("Timed out waiting for a free database connection.");
    }
    pool.changed.wait_until(lock, deadline);
  }
}

std::shared_ptr<const WriterWaits> Pool::writer_waits() const { return state_->writer_waits; }

lib::Result<WriterTurn> Pool::writer_turn() const {
  State& pool = *state_;
  std::unique_lock lock(pool.writer_mutex);
  const std::uint64_t ticket = pool.next_writer_ticket++;
  pool.writers.push_back(ticket);
  // A turn is held for one write; the wait allows for a long queue of them
  // behind a write that itself waited for a long page read.
  const auto deadline = Clock::now() + 2 * pool.options.acquire_timeout;
  const bool turn_came = pool.writer_changed.wait_until(
      lock, deadline, [&] { return !pool.writer_active && pool.writers.front() == ticket; });
  pool.writers.erase(std::find(pool.writers.begin(), pool.writers.end(), ticket));
  if (!turn_came) {
    // If the ticket that gave up was at the front, the next writer must look again. After a
    // success no wake-up is needed, because `writer_active` holds the others back.
    pool.writer_changed.notify_all();
    return lib::fail(kBusyText);
  }
  pool.writer_active = true;
  return WriterTurn(state_);
}

WriterTurn::~WriterTurn() {
  if (!pool_) return;
  {
    std::lock_guard lock(pool_->writer_mutex);
    pool_->writer_active = false;
  }
  pool_->writer_changed.notify_all();
}

void Pool::close() const {
  State& pool = *state_;
  std::unique_lock lock(pool.mutex);
  pool.closed = true;
  pool.open -= pool.idle.size();
  pool.idle.clear();
  pool.changed.notify_all();
  // With five open and two idle, `open` drops to 3 and this waits, without a time limit, for those
  // three. A thread that still holds a lease must not call it: it would wait for itself.
  pool.changed.wait(lock, [&] { return pool.open == 0; });
}

bool Pool::closed() const {
  std::lock_guard lock(state_->mutex);
  return state_->closed;
}

std::size_t Pool::size() const {
  std::lock_guard lock(state_->mutex);
  return state_->open;
}

std::size_t Pool::idle_count() const {
  std::lock_guard lock(state_->mutex);
  return state_->idle.size();
}

lib::Result<Pool> connect_pool(ConnectOptions options, PoolOptions pool_options) {
  return Pool::open([options = std::move(options)] { return connect(options); }, pool_options);
}

Lease& Lease::operator=(Lease&& other) noexcept {
  if (this != &other) {
    give_back();
    pool_ = std::move(other.pool_);
    connection_ = std::move(other.connection_);
    created_ = other.created_;
  }
  return *this;
}

Lease::~Lease() { give_back(); }

void Lease::give_back() {
  if (!pool_) return;
  // Emptying `pool_` makes a second call do nothing. The local pointer is declared before the
  // lock, so the mutex still exists when the lock releases it.
  std::shared_ptr<Pool::State> pool = std::move(pool_);
  // The next holder must start outside any transaction this one left open.
  if (connection_.is_open() && connection_.in_transaction()) (void)connection_.exec("ROLLBACK");
  const auto now = Clock::now();
  std::lock_guard lock(pool->mutex);
  const bool keep = !pool->closed && connection_.is_open() && !connection_.in_transaction() &&
                    !pool->too_old(created_, now);
  if (keep) {
    // Keeps the original creation time, so reuse doesn't extend a connection's lifetime; only the
    // idle time starts afresh.
    pool->idle.push_back(Pool::State::IdleConnection{std::move(connection_), created_, now});
  } else {
    connection_.close();
    --pool->open;
  }
  pool->changed.notify_all();
}

}  // namespace db
