/*
 * Moves waiting bank lines on to another state, each command inside one write. The updates test
 * the status in their WHERE clause and then look at the number of rows changed, so the check and
 * the change can't drift apart. Matching and merging fail when a line is no longer waiting, and
 * the failure returned from the lambda undoes what the write did so far; excluding and deleting
 * share a helper that passes over such lines and reports how many it changed.
 */
#include "bank_lines/line_commands.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "attachments/transaction_files.hpp"
#include "ledger/query.hpp"
#include "lib/app.hpp"
#include "lib/records.hpp"
#include "sync/write.hpp"

namespace bank_lines {

using json = nlohmann::ordered_json;
using ledger::execute;
using ledger::params;
using ledger::query_row;

namespace {

constexpr const char* kAlreadyHandledText = "That line was already handled.";

// Runs `head` + " WHERE status = 'new' AND id IN (?, …)" over the ids, 500 to
// a statement; answers the rows changed. Lines no longer waiting are left
// alone and not counted.
lib::Result<json> change_waiting_lines(lib::App& app, const lib::Args& args, const std::string& head) {
  // `head` becomes part of the SQL text, so it must be a fixed string from this code; the ids are
  // bound as parameters.
  const auto ids = args.integers("ids");
  return syncing::gated_write(app, [&](syncing::Write& write) -> lib::Result<json> {
    std::int64_t changed = 0;
    // With 1,200 ids the starts are 0, 500 and 1000 and the counts 500, 500 and 200. An empty list
    // runs no statement and answers 0.
    for (std::size_t start = 0; start < ids.size(); start += kIdsPerStatement) {
      const std::size_t count = std::min(kIdsPerStatement, ids.size() - start);
      std::string sql = head + " WHERE status = 'new' AND id IN (";
      json values = json::array();
      for (std::size_t i = 0; i < count; ++i) {
        sql += i == 0 ? "?" : ", ?";
        values.push_back(ids[start + i]);
      }
      auto done = execute(write, sql + ")", values);
      if (!done) return done.failure();
      // An id repeated in a later statement is not counted twice, because its line is no longer
      // waiting by then.
      changed += *done;
    }
    return json(changed);
  });
}

}  // namespace

lib::Result<json> match_bank_lines(lib::App& app, const lib::Args& args) {
  std::vector<attachments::NewAttachment> files;
  if (args.has("attachments")) {
    auto read = attachments::read_new_attachments(args.json("attachments"));
    if (!read) return lib::command_args_failure("attachments", "match_bank_lines", read.error());
    files = std::move(*read);
  }
  auto pool = syncing::write_pool(app);
  if (!pool) return pool.failure();
  const auto line_ids = args.integers("lineIds");
  const auto transaction_ids = args.integers("transactionIds");
  // With both lists empty this message wins. The check also guarantees that there is a first
  // transaction to take inside the write.
  if (transaction_ids.empty()) return lib::fail("Choose at least one transaction.");
  if (line_ids.empty()) return lib::fail("Choose at least one bank line.");
  if (auto picked = attachments::check_picked(app, files); !picked) return picked.failure();
  // The files chosen on the lines are copied inside the write and go again
  // unless it commits.
  auto copied = attachments::prepare_copies(app, !files.empty());
  if (!copied) return copied.failure();
  auto matched = syncing::in_write(app.sync_wake, *pool, [&](syncing::Write& write) -> lib::Result<json> {
    // Every line keeps the first transaction sent; a deposit of several
    // checks lists them all in its match rows.
    const std::int64_t first = transaction_ids.front();
    for (auto line_id : line_ids) {
      auto matched = execute(write,
                             "UPDATE bank_lines SET status = 'matched', transaction_id = ? WHERE id = ? AND status = 'new'",
                             params(first, line_id));
      if (!matched) return matched.failure();
      // A line id sent twice ends here as well: its second update finds the line already matched,
      // and the whole command is refused.
      if (*matched != 1) return lib::fail(kAlreadyHandledText);
      // OR IGNORE lets a transaction sent twice pass as one row. It doesn't cover foreign keys, so
      // a transaction that doesn't exist still fails the command.
      for (auto transaction_id : transaction_ids)
        if (auto row = execute(write, "INSERT OR IGNORE INTO bank_line_matches (bank_line_id, transaction_id) VALUES (?, ?)",
                               params(line_id, transaction_id));
            !row)
          return row.failure();
    }
    const attachments::FileSink sink{app.events, *copied ? &**copied : nullptr};
    if (auto attached = attachments::attach_in_write(write, sink, first, files); !attached) return attached.failure();
    return json(nullptr);
  });
  // This waits for in_write to answer, since the write isn't committed yet when the lambda ends.
  if (matched && *copied) (*copied)->keep();
  return matched;
}

lib::Result<json> merge_bank_line(lib::App& app, const lib::Args& args) {
  const auto waiting_id = args.integer("waitingId");
  const auto handled_id = args.integer("handledId");
  return syncing::gated_write(app, [&](syncing::Write& write) -> lib::Result<json> {
    // A line that is waiting, excluded or gone gives no row here, as it has no place in the books
    // to hand over.
    auto handled = query_row(write,
                             "SELECT status, transaction_id FROM bank_lines WHERE id = ? AND status IN ('added', 'matched')",
                             params(handled_id));
    if (!handled) return handled.failure();
    if (!*handled) return lib::fail("That line is no longer in your books.");
    const json& was = **handled;
    // Naming the same line twice is refused by this guard, because a line just found added or
    // matched can't also be 'new'.
    auto taken = execute(write, "UPDATE bank_lines SET status = ?, transaction_id = ? WHERE id = ? AND status = 'new'",
                         params(was["status"], was["transaction_id"], waiting_id));
    if (!taken) return taken.failure();
    if (*taken != 1) return lib::fail(kAlreadyHandledText);
    // Rows that would clash with one the waiting line already has stay behind
    // and go with the handled line.
    if (auto moved = execute(write, "UPDATE OR IGNORE bank_line_matches SET bank_line_id = ? WHERE bank_line_id = ?",
                             params(waiting_id, handled_id));
        !moved)
      return moved.failure();
    // The delete has to follow the move: match rows still on the handled line are lost with it.
    if (auto gone = execute(write, "DELETE FROM bank_lines WHERE id = ?", params(handled_id)); !gone)
      return gone.failure();
    return json(nullptr);
  });
}

// An excluded line stays in the table with its external id, so importing the same statement again
// skips it.
lib::Result<json> exclude_bank_lines(lib::App& app, const lib::Args& args) {
  return change_waiting_lines(app, args, "UPDATE bank_lines SET status = 'excluded'");
}

// Deleting frees the external id, so a later import of the same statement can bring the line back.
lib::Result<json> delete_bank_lines(lib::App& app, const lib::Args& args) {
  return change_waiting_lines(app, args, "DELETE FROM bank_lines");
}

}  // namespace bank_lines
