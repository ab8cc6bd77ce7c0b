#pragma once
// A set of connections to one database, shared between threads. Connections
// are made on demand by a connect function (which applies the connection's
// pragmas) up to a maximum; acquire() lends one out and the lease gives it
// back when it ends. Callers that have to wait are served in arrival order.
// Copies of a Pool are handles to the same pool.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "db/connection.hpp"
#include "lib/result.hpp"

namespace db {

struct PoolOptions {
  std::size_t max_connections = 10;
  // How long acquire() waits for a connection to come free.
  std::chrono::milliseconds acquire_timeout{30'000};
  // A connection left unused this long is closed instead of lent out again.
  std::chrono::milliseconds idle_timeout{600'000};
  // Every connection is closed once it is this old.
  std::chrono::milliseconds max_lifetime{1'800'000};
};

using ConnectFunction = std::function<lib::Result<Connection>()>;

// The text acquire() fails with once the pool is closed.
inline constexpr const char* kPoolClosedText = "The database has been closed.";

class Lease;
class WriterTurn;


class Pool {
 public:
  // Makes the first connection straight away, so a database that can't be
  // opened fails here, with that connection's failure text.
  static lib::Result<Pool> open(ConnectFunction connect, PoolOptions options = {});

  // Lends out a free connection, making one when fewer than the maximum exist.
  lib::Result<Lease> acquire() const;

  // Waits for this pool's writers before it to finish, in arrival order, and
  // answers the turn, held until it ends. SQLite lets one writer in at a
  // time and makes the others retry on a timer, which is neither fair nor
  // bounded under many writers; queueing them here is both.
  lib::Result<WriterTurn> writer_turn() const;

  // Where this pool's connections note that they wait, as writers, for the
  // file's readers to leave (db/writer_waits.hpp).
  std::shared_ptr<const WriterWaits> writer_waits() const;

  // Refuses further acquires, closes the free connections and waits until
  // every lent-out connection has come back and been closed. Don't call it
  // while this thread holds a lease of the same pool.
  void close() const;
  bool closed() const;

  // Connections open now, lent out or free.
  std::size_t size() const;
  std::size_t idle_count() const;

  struct State;

 private:
  explicit Pool(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// A pool of connections made with `options` (see connect()).
lib::Result<Pool> connect_pool(ConnectOptions options, PoolOptions pool_options = {});

// A connection lent out by a pool; it goes back when the lease ends. A
// transaction the holder left open is rolled back first.
class Lease {
 public:
  Lease(Lease&& other) noexcept = default;
  Lease& operator=(Lease&& other) noexcept;
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  ~Lease();

  Connection& connection() { return connection_; }
  // Closes the connection instead of giving it back: for a connection whose
  // state can't be trusted any more.
  void discard() { connection_.close(); }
  Connection& operator*() { return connection_; }
  Connection* operator->() { return &connection_; }

 private:
  friend class Pool;
  using Clock = std::chrono::steady_clock;
  Lease(std::shared_ptr<Pool::State> pool, Connection connection, Clock::time_point created)
      : pool_(std::move(pool)), connection_(std::move(connection)), created_(created) {}
  void give_back();

  std::shared_ptr<Pool::State> pool_;
  Connection connection_;
  Clock::time_point created_;
};

}  // namespace db

namespace db {

// One writer's turn on a pool (see Pool::writer_turn); the next writer goes
// when it ends.
class WriterTurn {
 public:
  WriterTurn(WriterTurn&& other) noexcept : pool_(std::move(other.pool_)) {}
  WriterTurn& operator=(WriterTurn&&) = delete;
  WriterTurn(const WriterTurn&) = delete;
  WriterTurn& operator=(const WriterTurn&) = delete;
  ~WriterTurn();

 private:
  friend class Pool;
  explicit WriterTurn(std::shared_ptr<Pool::State> pool) : pool_(std::move(pool)) {}
  std::shared_ptr<Pool::State> pool_;
};

}  // namespace db
