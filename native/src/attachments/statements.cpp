// The statement kept with a finished reconciliation.
#include "attachments/commands.hpp"
#include "attachments/folder.hpp"
#include "attachments/names.hpp"
#include "attachments/rows.hpp"
#include "company/open.hpp"
#include "db/sql.hpp"
#include "lib/app.hpp"
#include "lib/text.hpp"
#include "picked/picked.hpp"
#include "sync/write.hpp"

namespace attachments {

using json = nlohmann::ordered_json;

namespace {

std::string text_of(const json& value) { return value.is_string() ? value.get<std::string>() : ""; }

// "{date} {account} ••{last digits}", the digits left out when the account's
// name already shows them.
std::string statement_base_name(const std::string& date, const std::string& account, const json& last4) {
  std::string digits(last4.is_string() ? lib::trim_white_space(last4.get<std::string>()) : std::string_view());
  if (digits.empty() || account.find(digits) != std::string::npos) return date + " " + account;
  return date + " " + account + " \u2022\u2022" + digits;
}

}  // namespace

lib::Result<json> attach_statement(lib::App& app, const lib::Args& args) {
  const std::int64_t reconciliation_id = args.integer("reconciliationId");
  const std::string path = args.text("path");
  if (!app.picked_paths.contains(path)) return lib::fail(picked::not_picked_text);
  // The gate before anything is copied: a view-only or read-only company
  // gets its refusal, not a stray file in its folder.
  auto pool = syncing::write_pool(app);
  if (!pool) return pool.failure();
  auto company = company::company_snapshot(app);
  if (!company) return company.failure();

  auto rows = query(*company,
                    "SELECT r.statement_date AS date, a.name AS name, a.account_last4 AS last4 "
                    "FROM reconciliations r JOIN accounts a ON a.id = r.account_id WHERE r.id = ?",
                    json::array({reconciliation_id}));
  if (!rows) return rows.failure();
  if (rows->empty()) return lib::fail("That reconciliation no longer exists.");
  const json& row = rows->front();
  const std::string date = text_of(row["date"]);
  const std::string file_name = shown_file_name(path, "statement");

  auto stored = store_attachment_file(app.events, company->path, path, dated_folder_parts("Statements", date),
                                      statement_base_name(date, text_of(row["name"]), row["last4"]));
  if (!stored) return stored.failure();
  // Through the write path, so a shared company's other computers get the
  // statement's name with the rest of the reconciliation.
  return syncing::in_write(app.sync_wake, *pool, [&](syncing::Write& write) -> lib::Result<json> {
    auto updated = db::execute(
        write.connection(), "UPDATE reconciliations SET statement_file_name = ?, statement_stored_name = ? WHERE id = ?",
        json::array({file_name, stored->stored_name, reconciliation_id}));
    if (!updated) return updated.failure();
    return json(nullptr);
  });
}

lib::Result<json> open_statement(lib::App& app, const lib::Args& args) {
  auto company = company::company_snapshot(app);
  if (!company) return company.failure();
  return open_stored(*company, "SELECT statement_stored_name FROM reconciliations WHERE id = ?",
                     args.integer("reconciliationId"), "No statement is attached to that reconciliation.");
}

}  // namespace attachments
