// A transaction's attached files.
#include <optional>

#include "app_state/app_state.hpp"
#include "app_state/picked_paths.hpp"
#include "attachments/commands.hpp"
#include "attachments/folder.hpp"
#include "attachments/names.hpp"
#include "attachments/rows.hpp"
#include "lib/file_names.hpp"

namespace attachments {

using json = nlohmann::ordered_json;

namespace {

std::optional<std::string> optional_text(const json& value) {
  return value.is_string() ? std::optional(value.get<std::string>()) : std::nullopt;
}

// What a transaction's files are named after: its kind and date, its payee,
// its reference and the sum of its debit lines.
constexpr const char* kTransactionForNaming =
    "SELECT t.kind AS kind, t.date AS date, p.name AS payee, t.reference AS reference, "
    "COALESCE((SELECT SUM(amount) FROM splits WHERE transaction_id = t.id AND amount > 0), 0) AS debits "
    "FROM transactions t LEFT JOIN payees p ON p.id = t.payee_id WHERE t.id = ?";

}  // namespace

lib::Result<json> add_attachment(app_state::AppState& app, const lib::Args& args) {
  const std::int64_t transaction_id = args.integer("transactionId");
  const std::string path = args.text("path");
  if (!app.picked_paths.contains(path)) return lib::fail(app_state::not_picked_text);
  auto company = company_for_changes(app);
  if (!company) return company.failure();

  auto rows = query(*company, kTransactionForNaming, json::array({transaction_id}));
  if (!rows) return rows.failure();
  if (rows->empty()) return lib::fail("Save the transaction before attaching files.");
  const json& txn = rows->front();
  const std::string kind = txn["kind"].is_string() ? txn["kind"].get<std::string>() : "";
  const std::string date = txn["date"].is_string() ? txn["date"].get<std::string>() : "";
  const std::int64_t debits = txn["debits"].is_number_integer() ? txn["debits"].get<std::int64_t>() : 0;

  const std::string file_name = shown_file_name(path, "attachment");
  auto stored = store_attachment_file(
      app.events, company->path, path, dated_folder_parts(std::string(kind_folder_name(kind)), date),
      transaction_base_name(date, optional_text(txn["payee"]), kind, optional_text(txn["reference"]), debits));
  if (!stored) return stored.failure();

  auto id = insert_with_new_id(
      *company, "attachments",
      "INSERT INTO attachments (id, transaction_id, file_name, stored_name, size) VALUES (?, ?, ?, ?, ?)",
      json::array({transaction_id, file_name, stored->stored_name, stored->size}));
  if (!id) return id.failure();
  return json{{"id", *id}, {"transaction_id", transaction_id}, {"file_name", file_name}, {"size", stored->size}};
}

lib::Result<json> remove_attachment(app_state::AppState& app, const lib::Args& args) {
  auto company = company_for_changes(app);
  if (!company) return company.failure();
  return delete_row(*company, "DELETE FROM attachments WHERE id = ?", args.integer("id"));
}

lib::Result<json> open_attachment(app_state::AppState& app, const lib::Args& args) {
  auto company = app_state::company_snapshot(app);
  if (!company) return company.failure();
  return open_stored(*company, "SELECT stored_name FROM attachments WHERE id = ?", args.integer("id"),
                     "That attachment no longer exists.");
}

lib::Result<json> email_attachment_paths(app_state::AppState& app, const lib::Args& args) {
  auto company = app_state::company_snapshot(app);
  if (!company) return company.failure();
  auto rows = query(*company, "SELECT stored_name FROM attachments WHERE transaction_id = ? AND email_with = 1 ORDER BY id",
                    json::array({args.integer("transactionId")}));
  if (!rows) return rows.failure();
  json paths = json::array();
  for (const auto& row : *rows) {
    if (!row["stored_name"].is_string()) continue;
    auto path = resolve_stored_name(company->path, row["stored_name"].get<std::string>());
    if (path && lib::metadata_readable(*path)) paths.push_back(path->string());
  }
  return paths;
}

}  // namespace attachments
