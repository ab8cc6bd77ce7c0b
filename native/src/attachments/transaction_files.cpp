/*
 * Copies files into a company's attachments folder under names built from their transaction, and
 * records them as part of the write that saves it. The list is read and checked first, then
 * prepare_copies supplies the folder, and attach_in_write copies and inserts file by file. The
 * CopiedFiles object ties the two sides together: it collects the names of newly written files and
 * deletes them on destruction unless keep() was called. The caller must therefore hold it until
 * the write has ended and call keep() only after a commit.
 */
#include "attachments/transaction_files.hpp"

#include <optional>
#include <system_error>

#include "attachments/names.hpp"
#include "db/sql.hpp"
#include "lib/app.hpp"
#include "lib/records.hpp"
#include "picked/picked.hpp"
#include "sync/write.hpp"

namespace attachments {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

// What a transaction's files are named after: its kind and date, its payee,
// its reference and the sum of its debit lines.
constexpr const char* kTransactionForNaming =
    "SELECT t.kind AS kind, t.date AS date, p.name AS payee, t.reference AS reference, "
    "COALESCE((SELECT SUM(amount) FROM splits WHERE transaction_id = t.id AND amount > 0), 0) AS debits "
    "FROM transactions t LEFT JOIN payees p ON p.id = t.payee_id WHERE t.id = ?";

// Keeps a NULL column apart from an empty text; the payee is NULL when the LEFT JOIN finds none.
std::optional<std::string> optional_text(const json& value) {
  return value.is_string() ? std::optional(value.get<std::string>()) : std::nullopt;
}

struct ReadAttachment {
  std::string path;
  std::optional<bool> email_with;
};

lib::Result<ReadAttachment> read_one(const json& value) {
  static const std::vector<lib::RecordField<ReadAttachment>> fields = {
      lib::text_field("path", &ReadAttachment::path),
      lib::optional_boolean_field("emailWith", &ReadAttachment::email_with),
  };
  return lib::read_record(value, "NewAttachment", fields, {"path"});
}

}  // namespace

lib::Result<StoredFile> store_transaction_file(db::Connection& connection, shell::Events& events,
                                               const fs::path& company_path, std::int64_t transaction_id,
                                               const std::string& path) {
  // Reads on the caller's connection, so inside an open write it sees a transaction that was
  // stored moments ago and isn't committed yet.
  auto rows = db::select(connection, kTransactionForNaming, json::array({transaction_id}));
  if (!rows) return rows.failure();
  if (rows->empty()) return lib::fail("Save the transaction before attaching files.");
  const json& txn = rows->front();
  const std::string kind = txn["kind"].is_string() ? txn["kind"].get<std::string>() : "";
  const std::string date = txn["date"].is_string() ? txn["date"].get<std::string>() : "";
  // The query adds up only positive splits: amounts of 10000, -7000 and -3000 give 10000, where a
  // plain sum would give 0. Without a positive split it is 0.
  const std::int64_t debits = txn["debits"].is_number_integer() ? txn["debits"].get<std::int64_t>() : 0;
  return store_attachment_file(
      events, company_path, path, dated_folder_parts(std::string(kind_folder_name(kind)), date),
      transaction_base_name(date, optional_text(txn["payee"]), kind, optional_text(txn["reference"]), debits));
}

lib::Result<std::vector<NewAttachment>> read_new_attachments(const json& list) {
  auto read = lib::read_list(list, &read_one);
  if (!read) return read.failure();
  std::vector<NewAttachment> files;
  // A file sent without emailWith counts as not ticked.
  for (auto& one : *read) files.push_back({std::move(one.path), one.email_with.value_or(false)});
  return files;
}

lib::Status check_picked(lib::App& app, const std::vector<NewAttachment>& files) {
  for (const auto& file : files)
    if (!app.picked_paths.contains(file.path)) return lib::fail(picked::not_picked_text);
  return {};
}

CopiedFiles::~CopiedFiles() {
  for (const auto& name : stored_names_) {
    auto path = resolve_stored_name(company_path_, name);
    std::error_code ignored;
    // The error_code overload reports a failed removal instead of throwing, which matters because
    // an exception leaving a destructor ends the program. One file that can't be removed doesn't
    // stop the rest.
    if (path) fs::remove(*path, ignored);
  }
}

void CopiedFiles::add(const StoredFile& stored) {
  if (stored.written) stored_names_.push_back(stored.stored_name);
}

lib::Result<std::optional<CopiedFiles>> prepare_copies(lib::App& app, bool any_files) {
  // An empty optional means there was nothing to prepare, which is a success; callers must tell it
  // apart from a failure.
  if (!any_files) return std::optional<CopiedFiles>();
  auto company = company_for_changes(app);
  if (!company) return company.failure();
  return std::optional<CopiedFiles>(std::in_place, company->path);
}

lib::Status attach_in_write(syncing::Write& write, FileSink sink, std::int64_t transaction_id,
                            const std::vector<NewAttachment>& files) {
  if (files.empty()) return {};
  // Only reached with files when the command prepared their folder.
  if (!sink.copied) return lib::fail("Couldn't attach the files: no company folder was prepared.");
  for (const auto& file : files) {
    auto stored =
        store_transaction_file(write.connection(), sink.events, sink.copied->company_path(), transaction_id, file.path);
    if (!stored) return stored.failure();
    // Noted before the id and the INSERT, so that if either fails the file just written is already
    // on the list to be removed.
    sink.copied->add(*stored);
    auto id = syncing::new_id(write, "attachments");
    if (!id) return id.failure();
    // The tick is stored as 1 or 0, and email_attachment_paths selects on email_with = 1.
    auto inserted = db::execute(write.connection(),
                                "INSERT INTO attachments (id, transaction_id, file_name, stored_name, size, email_with) "
                                "VALUES (?, ?, ?, ?, ?, ?)",
                                json::array({*id, transaction_id, shown_file_name(file.path, "attachment"),
                                             stored->stored_name, stored->size, file.email_with ? 1 : 0}));
    if (!inserted) return inserted.failure();
  }
  return {};
}

}  // namespace attachments
