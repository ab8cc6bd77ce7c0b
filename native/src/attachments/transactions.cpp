// A transaction's attached files.
#include "attachments/commands.hpp"
#include "attachments/folder.hpp"
#include "attachments/rows.hpp"
#include "attachments/transaction_files.hpp"
#include "company/file_names.hpp"
#include "company/open.hpp"
#include "lib/app.hpp"
#include "picked/picked.hpp"

namespace attachments {

using json = nlohmann::ordered_json;

lib::Result<json> add_attachment(lib::App& app, const lib::Args& args) {
  const std::int64_t transaction_id = args.integer("transactionId");
  const std::string path = args.text("path");
  if (!app.picked_paths.contains(path)) return lib::fail(picked::not_picked_text);
  auto company = company_for_changes(app);
  if (!company) return company.failure();

  // The lambda limits the lease to the lookup and the copy. It is given back before
  // insert_with_new_id acquires its own, so the command never holds two connections at once.
  auto stored = [&]() -> lib::Result<StoredFile> {
    auto lease = company->pool->acquire();
    if (!lease) return lease.failure();
    return store_transaction_file(lease->connection(), app.events, company->path, transaction_id, path);
  }();
  if (!stored) return stored.failure();

  const std::string file_name = shown_file_name(path, "attachment");

  // Leaves email_with out of the INSERT, so the column takes the default of its table; only
  // attach_in_write sets it.
  auto id = insert_with_new_id(
      *company, "attachments",
      "INSERT INTO attachments (id, transaction_id, file_name, stored_name, size) VALUES (?, ?, ?, ?, ?)",
      json::array({transaction_id, file_name, stored->stored_name, stored->size}));
  if (!id) return id.failure();
  // A braced list of pairs that each start with a string becomes a JSON object, not an array of
  // arrays.
  return json{{"id", *id}, {"transaction_id", transaction_id}, {"file_name", file_name}, {"size", stored->size}};
}

lib::Result<json> remove_attachment(lib::App& app, const lib::Args& args) {
  auto company = company_for_changes(app);
  if (!company) return company.failure();
  // Takes away the row only; the command doesn't touch the file that the row named.
  return delete_row(*company, "DELETE FROM attachments WHERE id = ?", args.integer("id"));
}

lib::Result<json> open_attachment(lib::App& app, const lib::Args& args) {
  auto company = company::company_snapshot(app);
  if (!company) return company.failure();
  return open_stored(*company, "SELECT stored_name FROM attachments WHERE id = ?", args.integer("id"),
                     "That attachment no longer exists.");
}

// Answers full paths for the ticked files of one transaction, in id order. A row is passed over
// without an error when its stored name is NULL, doesn't resolve inside the company's folder or
// leads to a file whose metadata can't be read. With three ticked files of which one is gone, the
// answer holds two paths, so a caller can't take its length as the number ticked.
lib::Result<json> email_attachment_paths(lib::App& app, const lib::Args& args) {
  auto company = company::company_snapshot(app);
  if (!company) return company.failure();
  auto rows = query(*company, "SELECT stored_name FROM attachments WHERE transaction_id = ? AND email_with = 1 ORDER BY id",
                    json::array({args.integer("transactionId")}));
  if (!rows) return rows.failure();
  json paths = json::array();
  for (const auto& row : *rows) {
    if (!row["stored_name"].is_string()) continue;
    auto path = resolve_stored_name(company->path, row["stored_name"].get<std::string>());
    if (path && company::metadata_readable(*path)) paths.push_back(path->string());
  }
  return paths;
}

}  // namespace attachments
