/*
 * Stores a batch of transactions, with their extra writes and files, in a single write. The
 * command reads the whole call into a SaveCall, makes the checks that don't need the books,
 * prepares the file copies, then opens the write and hands over to store_saves. The ids stored so
 * far are the shared state: each save appends its own, and a later save finds an earlier
 * transaction by its place in that list. This relies on the reader having refused any place that
 * isn't earlier.
 */
#include "ledger/saves.hpp"

#include <string>

#include "ledger/closing.hpp"
#include "ledger/store.hpp"
#include "lib/app.hpp"
#include "lib/records.hpp"

namespace ledger {

using json = nlohmann::ordered_json;

namespace {

// One appliesToSaved entry as read. The place stays signed until it is checked, so a refused -1
// appears as -1 in the message.
struct ReadApplied {
  std::int64_t save = 0;
  std::int64_t amount = 0;
};

lib::Result<ReadApplied> read_applied(const json& value) {
  static const std::vector<lib::RecordField<ReadApplied>> fields = {
      lib::integer_field("save", &ReadApplied::save),
      lib::integer_field("amount", &ReadApplied::amount),
  };
  return lib::read_record(value, "AppliedToSaved", fields, {"save", "amount"});
}

// A list read by `read`, where null counts as an empty list.
template <class Element>
lib::RecordField<TransactionSave> list_field(std::string_view key, std::vector<Element> TransactionSave::*member,
                                             lib::Result<std::vector<Element>> (*read)(const json&)) {
  // The setter answers with error text, and an empty string means the value was accepted. It
  // captures the member pointer and the reader by copy because the field outlives this call.
  return {key, [member, read](const json& value, TransactionSave& save) {
            if (value.is_null()) return std::string();
            auto elements = read(value);
            if (!elements) return elements.error();
            save.*member = std::move(*elements);
            return std::string();
          }};
}

// One save, with what it applies to earlier saves checked against its place.
lib::Result<TransactionSave> read_save(const json& value, std::size_t place) {
  std::vector<ReadApplied> applied;
  // Built anew for each save, unlike the static list in read_applied, because one setter refers to
  // the local `applied`.
  const std::vector<lib::RecordField<TransactionSave>> fields = {
      lib::optional_integer_field("id", &TransactionSave::id),
      lib::record_field("txn", &TransactionSave::txn, &read_transaction_input),
      {"appliesToSaved",
       [&applied](const json& list, TransactionSave&) {
         if (list.is_null()) return std::string();
         auto read = lib::read_list(list, &read_applied);
         if (!read) return read.error();
         applied = std::move(*read);
         return std::string();
       }},
      list_field("also", &TransactionSave::also, &writes::read_writes),
      list_field("attachments", &TransactionSave::attachments, &attachments::read_new_attachments),
  };
  auto save = lib::read_record(value, "TransactionSave", fields, {"txn"});
  if (!save) return save.failure();
  for (const auto& one : applied) {
    // For the third save the place is 2, so 0 and 1 pass while 2, the save itself, is refused. The
    // first save has place 0 and can't name one at all.
    if (one.save < 0 || static_cast<std::size_t>(one.save) >= place)
      return lib::fail("appliesToSaved names save " + std::to_string(one.save) +
                       ", which isn't saved before this one");
    save->applies_to_saved.push_back({static_cast<std::size_t>(one.save), one.amount});
  }
  return save;
}

// Stores one save: the transaction with what it applies to earlier ones, its
// extra writes, then its files. `saved` holds the ids stored so far and takes
// this one's.
lib::Status store_one(syncing::Write& write, const TransactionSave& save, std::vector<std::int64_t>& saved,
                      attachments::FileSink files) {
  // A copy, because the save is const and its applications grow here: an entry naming save 0
  // becomes an application to the id at saved[0].
  TransactionInput txn = save.txn;
  for (const auto& applied : save.applies_to_saved)
    txn.applications.push_back({saved.at(applied.save), applied.amount});
  auto id = store_transaction(write, save.id, txn);
  if (!id) return id.failure();
  // Added before the extra writes run, so the list they are given already includes this
  // transaction at its own place.
  saved.push_back(*id);
  if (auto ran = writes::run_writes(write, save.also, writes::SavedIds{*id, saved}); !ran) return ran.failure();
  return attachments::attach_in_write(write, files, *id, save.attachments);
}

bool has_files(const std::vector<TransactionSave>& saves) {
  for (const auto& save : saves)
    if (!save.attachments.empty()) return true;
  return false;
}

}  // namespace

lib::Result<std::vector<TransactionSave>> read_saves(const json& list) {
  if (!list.is_array()) return lib::fail(lib::describe_mismatch(list, lib::ArgType::RecordList));
  std::vector<TransactionSave> saves;
  for (const auto& element : list) {
    // The element's place is the number of saves read so far, which holds because each one is
    // appended as soon as it is read and a failure ends the loop.
    auto save = read_save(element, saves.size());
    if (!save) return save.failure();
    saves.push_back(std::move(*save));
  }
  return saves;
}

lib::Result<std::vector<std::int64_t>> store_saves(syncing::Write& write, const SaveCall& call,
                                                   attachments::FileSink files) {
  // Nothing is stored yet, so these writes get an empty SavedIds.
  if (auto ran = writes::run_writes(write, call.before, writes::SavedIds{}); !ran) return ran.failure();
  for (auto id : call.deleted)
    if (auto deleted = delete_one_transaction(write, id); !deleted) return deleted.failure();
  // Filled in step with call.saves, so saved[k] is the id of save k. Skipping a save without
  // ending the loop would shift the references of those after it.
  std::vector<std::int64_t> saved;
  for (const auto& save : call.saves)
    if (auto stored = store_one(write, save, saved, files); !stored) return stored.failure();
  return saved;
}

lib::Result<json> save_transactions(lib::App& app, const lib::Args& args) {
  SaveCall call;
  auto saves = read_saves(args.json("saves"));
  if (!saves) return lib::command_args_failure("saves", "save_transactions", saves.error());
  call.saves = std::move(*saves);
  if (args.has("before")) {
    auto read = writes::read_writes(args.json("before"));
    if (!read) return lib::command_args_failure("before", "save_transactions", read.error());
    call.before = std::move(*read);
  }
  if (args.has("delete")) call.deleted = args.integers("delete");
  auto pool = syncing::write_pool(app);
  if (!pool) return pool.failure();
  // Refusals that need nothing of the books come before anything begins.
  if (auto checked = writes::check_writes(call.before); !checked) return checked.failure();
  for (const auto& save : call.saves) {
    if (auto checked = writes::check_writes(save.also); !checked) return checked.failure();
    if (auto picked = attachments::check_picked(app, save.attachments); !picked) return picked.failure();
  }
  // An empty call opens no write and answers an empty list, but it comes after the pool check, so
  // a failure there is still reported.
  if (call.saves.empty() && call.before.empty() && call.deleted.empty()) return json::array();

  // Files are copied into the company's folder inside the write; the copies
  // go again unless it commits.
  auto copied = attachments::prepare_copies(app, has_files(call.saves));
  if (!copied) return copied.failure();
  auto answer = syncing::in_write(app.sync_wake, *pool, [&](syncing::Write& write) -> lib::Result<json> {
    // The result may hold no copies object; the sink then gets a null pointer.
    auto ids = store_saves(write, call, attachments::FileSink{app.events, *copied ? &**copied : nullptr});
    if (!ids) return ids.failure();
    return json(*ids);
  });
  // Done only after in_write has returned without a failure. Keeping the copies inside the
  // callback would leave files behind if the write then failed to commit.
  if (answer && *copied) (*copied)->keep();
  return answer;
}

}  // namespace ledger
