/*
 * Lends connections out under one mutex: acquire() takes an idle one or opens another, and a Lease
 * that ends puts its connection back and wakes one waiter.
 */
#include "store/pool.hpp"

namespace store {

Pool::Pool(Opener opener, std::size_t size) : opener_(std::move(opener)), size_(size == 0 ? 1 : size) {}

Pool::Lease::~Lease() {
  if (connection_) pool_->give_back(std::move(connection_));
}

Pool::Lease Pool::acquire() {
  std::unique_lock lock(mutex_);
  freed_.wait(lock, [this] { return !idle_.empty() || opened_ < size_; });
  if (!idle_.empty()) {
    auto connection = std::move(idle_.back());
    idle_.pop_back();
    return Lease(*this, std::move(connection));
  }
  // Counted before unlocking, so threads arriving while opener_ runs can't exceed size_; a failed
  // open returns the place.
  ++opened_;
  lock.unlock();
  try {
    return Lease(*this, opener_());
  } catch (...) {
    lock.lock();
    --opened_;
    freed_.notify_one();
    throw;
  }
}

void Pool::give_back(std::unique_ptr<Connection> connection) {
  {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(connection));
  }
  freed_.notify_one();
}

}  // namespace store
