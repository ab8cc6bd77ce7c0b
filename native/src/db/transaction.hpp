#pragma once
// A transaction on one connection that rolls back unless it was committed, so
// an early return or a failure never leaves a write half done.
#include "db/connection.hpp"
#include "lib/result.hpp"

namespace db {

enum class BeginMode {
  // Takes the write lock at the first write (SQLite's plain BEGIN).
  Deferred,
  // Takes the write lock at once, so a writer waits here (under the busy
  // timeout) rather than failing when it upgrades from reading to writing.
  Immediate,
  Exclusive,
};

class Transaction {
 public:
  static lib::Result<Transaction> begin(Connection& connection,
                                        BeginMode mode = BeginMode::Immediate);

  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&& other) noexcept;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  // Commits; when the commit fails, the transaction is rolled back and the
  // failure returned.
  lib::Status commit();
  lib::Status rollback();

  bool active() const { return connection_ != nullptr; }
  Connection& connection() const { return *connection_; }

 private:
  explicit Transaction(Connection& connection) : connection_(&connection) {}
  Connection* connection_ = nullptr;  // none once committed or rolled back
};

}  // namespace db
