#pragma once
// A fixed number of connections shared by the request threads. A request
// borrows one for each short stretch of database work and gives it back at
// once, so a slow step (hashing a password) never holds a connection.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "store/connection.hpp"

namespace store {

class Pool {
 public:
  using Opener = std::function<std::unique_ptr<Connection>()>;

  // Opens connections with `opener` as they are first needed, at most `size`.
  Pool(Opener opener, std::size_t size);

  class Lease {
   public:
    Lease(Pool& pool, std::unique_ptr<Connection> connection) : pool_(&pool), connection_(std::move(connection)) {}
    Lease(Lease&&) = default;
    Lease& operator=(Lease&&) = delete;
    ~Lease();
    Connection& operator*() const { return *connection_; }
    Connection* operator->() const { return connection_.get(); }

   private:
    Pool* pool_;
    std::unique_ptr<Connection> connection_;
  };

  // Waits until a connection is free.
  Lease acquire();

 private:
  void give_back(std::unique_ptr<Connection> connection);

  Opener opener_;
  std::size_t size_;
  std::size_t opened_ = 0;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace store
