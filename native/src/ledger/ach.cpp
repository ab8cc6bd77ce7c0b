#include "ledger/ach.hpp"

#include "app_state/app_state.hpp"
#include "ledger/query.hpp"
#include "lib/amounts.hpp"
#include "lib/records.hpp"
#include "secure/protected_values.hpp"
#include "writes/write_path.hpp"

namespace ledger {

namespace {

lib::Result<json> record_batch(writes::Write& write, const AchBatchInput& batch) {
  auto id = writes::new_id(write, "ach_batches");
  if (!id) return id.failure();
  auto inserted = execute(write,
                          "INSERT INTO ach_batches (id, account_id, effective_date, entry_count, total, file_name, "
                          "contents) VALUES (?, ?, ?, ?, ?, ?, ?)",
                          params(*id, batch.account_id, batch.effective_date,
                                 static_cast<std::int64_t>(batch.payment_ids.size()), batch.total, batch.file_name,
                                 batch.contents));
  if (!inserted) return inserted.failure();
  for (auto payment : batch.payment_ids) {
    // Only a waiting mark is claimed: no mark, or one another file claimed
    // (say on a computer that had not synced yet), refuses the file.
    auto claimed = execute(write, "UPDATE ach_payments SET batch_id = ? WHERE payment_id = ? AND batch_id IS NULL",
                           params(*id, payment));
    if (!claimed) return claimed.failure();
    if (*claimed != 1) return lib::fail(kAchPaymentTakenText);
  }
  return json(*id);
}

}  // namespace

lib::Result<AchBatchInput> read_ach_batch_input(const json& value) {
  using B = AchBatchInput;
  static const std::vector<lib::RecordField<B>> fields = {
      lib::integer_field("accountId", &B::account_id),     lib::text_field("effectiveDate", &B::effective_date),
      lib::integer_field("total", &B::total),              lib::integer_list_field("paymentIds", &B::payment_ids),
      lib::text_field("fileName", &B::file_name),          lib::text_field("contents", &B::contents),
  };
  return lib::read_record(value, "AchBatchInput", fields,
                     {"accountId", "effectiveDate", "total", "paymentIds", "fileName", "contents"});
}

lib::Result<json> record_ach_batch(app_state::AppState& app, const lib::Args& args) {
  auto batch = lib::read_record_arg(args.json("batch"), "batch", "record_ach_batch", &read_ach_batch_input);
  if (!batch) return batch.failure();
  auto pool = writes::write_pool(app);
  if (!pool) return pool.failure();
  if (batch->contents.empty()) return lib::fail(kAchFileEmptyText);
  if (!lib::cents_in_range(batch->total)) return lib::fail(lib::kAmountTooLargeText);
  // The text holds the full account numbers of every payee in it, and the row
  // goes to every computer of the company: it is stored only protected. The
  // page protects it first; a plain text is protected here the same way (or
  // refused while the company isn't protected or its key isn't here).
  auto contents = secure::ValueProtector(app, *pool).protect(std::move(batch->contents));
  if (!contents) return contents.failure();
  batch->contents = std::move(*contents);
  return writes::in_write(app.sync_wake, *pool, [&](writes::Write& write) { return record_batch(write, *batch); });
}

}  // namespace ledger
