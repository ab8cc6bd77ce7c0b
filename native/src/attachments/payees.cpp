// Files a customer, vendor or employee keeps.
#include "app_state/app_state.hpp"
#include "app_state/picked_paths.hpp"
#include "attachments/commands.hpp"
#include "attachments/folder.hpp"
#include "attachments/rows.hpp"

namespace attachments {

using json = nlohmann::ordered_json;

namespace {

constexpr const char* kAttachmentGoneText = "That attachment no longer exists.";

// Only the integer 1 counts as set, so a NULL column, a JSON true or any other number reads as
// unset.
bool flag_set(const json& value) { return value.is_number_integer() && value.get<std::int64_t>() == 1; }

// The folder of the payee's role, employees first.
const char* role_folder(const json& payee) {
  // The first flag that is set decides, so a payee with is_vendor and is_customer both 1 gets
  // "Vendors", and one with none of the three gets "Contacts".
  if (flag_set(payee["is_employee"])) return "Employees";
  if (flag_set(payee["is_vendor"])) return "Vendors";
  if (flag_set(payee["is_customer"])) return "Customers";
  return "Contacts";
}

}  // namespace

lib::Result<json> add_payee_attachment(app_state::AppState& app, const lib::Args& args) {
  const std::int64_t payee_id = args.integer("payeeId");
  const std::string path = args.text("path");
  if (!app.picked_paths.contains(path)) return lib::fail(app_state::not_picked_text);
  // Asked for before the file is copied, so a refusal here leaves nothing in the company's folder.
  auto company = company_for_changes(app);
  if (!company) return company.failure();
  const std::string file_name = shown_file_name(path, "attachment");

  // Read before the copy because the payee's role and name choose the folder; an id with no row
  // ends the command while the folder is still untouched.
  auto rows = query(*company, "SELECT name, is_employee, is_vendor, is_customer FROM payees WHERE id = ?",
                    json::array({payee_id}));
  if (!rows) return rows.failure();
  if (rows->empty()) return lib::fail("That contact no longer exists.");
  const json& payee = rows->front();
  const std::string name = payee["name"].is_string() ? payee["name"].get<std::string>() : "";

  // The copy comes before the INSERT because the row records the stored name and size that the
  // copy reports.
  auto stored = store_attachment_file(app.events, company->path, path, {role_folder(payee), name}, std::nullopt);
  if (!stored) return stored.failure();
  // The array holds four values for five placeholders: insert_with_new_id puts the new id in front
  // of them.
  auto id = insert_with_new_id(
      *company, "payee_attachments",
      "INSERT INTO payee_attachments (id, payee_id, file_name, stored_name, size) VALUES (?, ?, ?, ?, ?)",
      json::array({payee_id, file_name, stored->stored_name, stored->size}));
  if (!id) return id.failure();
  return json(*id);
}

lib::Result<json> open_payee_attachment(app_state::AppState& app, const lib::Args& args) {
  auto company = app_state::company_snapshot(app);
  if (!company) return company.failure();
  return open_stored(*company, "SELECT stored_name FROM payee_attachments WHERE id = ?", args.integer("id"),
                     kAttachmentGoneText);
}

lib::Result<json> remove_payee_attachment(app_state::AppState& app, const lib::Args& args) {
  auto company = company_for_changes(app);
  if (!company) return company.failure();
  // Only the row is deleted here; no step of this command touches the stored file.
  return delete_row(*company, "DELETE FROM payee_attachments WHERE id = ?", args.integer("id"));
}

}  // namespace attachments
