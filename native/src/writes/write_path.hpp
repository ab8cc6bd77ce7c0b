#pragma once
// The write path every command that changes the books goes through:
//
//   auto pool = write_pool(app);             // may the open company be changed?
//   auto write = begin_write(*pool);         // one transaction, one change set
//   ... the command's reads, checks and SQL on write->connection(),
//       every new row's id from new_id(*write, table) ...
//   commit_write(std::move(*write), app.sync_wake);
//
// A write that is dropped without commit_write rolls back, so a command that
// fails half-way returns its failure and leaves the books as they were.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_state/sync_wake.hpp"
#include "db/pool.hpp"
#include "db/transaction.hpp"
#include "lib/args.hpp"
#include "lib/result.hpp"
#include "sync/ids.hpp"

namespace app_state {
class AppState;
}

namespace writes {

inline constexpr const char* kNoCompanyOpenText = "No company file is open.";
inline constexpr const char* kViewOnlyText =
    "You can view this company's books but not change them: your role is View only. The owner "
    "or an admin can change it in Settings → People.";
inline constexpr const char* kReadOnlyText =
    "These books are open read-only, so nothing can be changed here.";

// The write gate: the open company's pool, or why its books can't be changed
// (no company, then the View only role, then a read-only file, in that order).
// The open company is looked at only for this moment; the write that follows
// works on its own handle of the pool.
lib::Result<db::Pool> write_pool(app_state::AppState& app);

// One open write: a pooled connection inside a deferred transaction that holds
// the write's change set open in "sync_sets". Dropping it rolls back.
class Write {
 public:
  Write(Write&&) noexcept = default;
  Write& operator=(Write&&) = delete;
  Write(const Write&) = delete;
  Write& operator=(const Write&) = delete;
  ~Write() = default;

  db::Connection& connection() { return lease_->connection(); }

 private:
  friend lib::Result<Write> begin_write(const db::Pool& pool);
  friend lib::Status commit_write(Write write, app_state::SyncWake& wake);
  Write(db::WriterTurn turn, std::unique_ptr<db::Lease> lease, db::Transaction transaction)
      : turn_(std::move(turn)), lease_(std::move(lease)), transaction_(std::move(transaction)) {}

  // The pool's writers take turns; this write's turn ends after its
  // transaction and its connection, so the next writer finds the lock free.
  db::WriterTurn turn_;
  // The lease lives on the heap so the transaction's reference to its
  // connection survives moves of the Write. Declared first: the transaction
  // rolls back before the connection goes back to the pool.
  std::unique_ptr<db::Lease> lease_;
  db::Transaction transaction_;
};

// Takes a connection, begins a transaction and opens a new change set (closing
// any set left open). On failure nothing is left behind.
lib::Result<Write> begin_write(const db::Pool& pool);

// Deletes the change set when it captured no change, closes it, commits, and
// only then wakes the sync loop. On failure everything is rolled back and
// nothing is woken.
lib::Status commit_write(Write write, app_state::SyncWake& wake);

// new_id on an open write: the id is kept only if the write commits.
lib::Result<std::int64_t> new_id(Write& write, std::string_view table);
// A run of `count` consecutive new ids on an open write; answers the first.
lib::Result<std::int64_t> new_ids(Write& write, std::string_view table, std::int64_t count);

// The id of a row that is written again: `wanted` when it is one of the
// `reusable` ids (which then gives it up, so a repeat is not kept twice and no
// row overwrites another), else a new id of the table.
lib::Result<std::int64_t> kept_or_new_id(Write& write, std::string_view table, std::vector<std::int64_t>& reusable,
                                         std::optional<std::int64_t> wanted);

// Begins a write on the pool, runs body(Write&) on it and commits what it did,
// waking the sync loop; a failure of the body drops the write, undoing it all.
template <class Body>
auto in_write(app_state::SyncWake& wake, const db::Pool& pool, Body body) -> decltype(body(std::declval<Write&>())) {
  auto write = begin_write(pool);
  if (!write) return write.failure();
  auto answer = body(*write);
  if (!answer) return answer.failure();
  if (auto committed = commit_write(std::move(*write), wake); !committed) return committed.failure();
  return answer;
}

// The write gate, then body(Write&) in one write (see in_write): the shape of
// a command that has nothing to check between the gate and the write.
lib::Result<nlohmann::ordered_json> gated_write(
    app_state::AppState& app, const std::function<lib::Result<nlohmann::ordered_json>(Write&)>& body);

// Command new_row_id {table, count}: reserves an id (or a run of `count`
// consecutive ids, answering the first) at once, outside any write, so the
// page can insert the rows with its own SQL. An importer adding a thousand
// payees asks once instead of a thousand times.
lib::Result<nlohmann::ordered_json> new_row_id(app_state::AppState& app, const lib::Args& args);

}  // namespace writes
