#include "db/transaction.hpp"

#include <utility>

namespace db {

namespace {

const char* begin_sql(BeginMode mode) {
  switch (mode) {
    case BeginMode::Deferred:
      return "BEGIN";
    case BeginMode::Exclusive:
      return "BEGIN EXCLUSIVE";
    case BeginMode::Immediate:
      break;
  }
  return "BEGIN IMMEDIATE";
}

}  // namespace

lib::Result<Transaction> Transaction::begin(Connection& connection, BeginMode mode) {
  if (auto status = connection.exec(begin_sql(mode)); !status) return status.failure();
  return Transaction(connection);
}

Transaction::Transaction(Transaction&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)) {}

Transaction& Transaction::operator=(Transaction&& other) noexcept {
  if (this != &other) {
    if (active()) (void)rollback();
    connection_ = std::exchange(other.connection_, nullptr);
  }
  return *this;
}

Transaction::~Transaction() {
  if (active()) (void)rollback();
}

lib::Status Transaction::commit() {
  Connection* connection = std::exchange(connection_, nullptr);
  if (!connection) return lib::fail("The transaction has already ended.");
  auto status = connection->exec("COMMIT");
  // A failed COMMIT (a busy reader, a full disk) can leave the transaction
  // open; end it so nothing of it is written later by accident.
  if (!status && connection->in_transaction()) (void)connection->exec("ROLLBACK");
  return status;
}

lib::Status Transaction::rollback() {
  Connection* connection = std::exchange(connection_, nullptr);
  if (!connection) return lib::fail("The transaction has already ended.");
  // SQLite may already have rolled back by itself (after a full disk, say).
  if (!connection->in_transaction()) return {};
  return connection->exec("ROLLBACK");
}

}  // namespace db
