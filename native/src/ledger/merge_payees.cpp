#include "ledger/merge_payees.hpp"

#include <cstdint>
#include <string>

#include "app_state/app_state.hpp"
#include "db/sql.hpp"
#include "writes/write_path.hpp"

namespace ledger {

namespace {

using json = nlohmann::ordered_json;

// Every statement binds $1 = the merged payee and $2 = the kept one.
lib::Status run(writes::Write& write, const json& ids, std::initializer_list<std::string> statements) {
  for (const auto& sql : statements)
    if (auto done = db::execute(write.connection(), sql, ids); !done) return done.failure();
  return {};
}

// "UPDATE {table} SET {column} = kept WHERE {column} = merged" for fixed names.
std::string repoint(const char* table, const char* column) {
  return std::string("UPDATE ") + table + " SET " + column + " = $2 WHERE " + column + " = $1";
}

// The kept payee's roles are the union of both; its details are its own where
// it has them and the merged payee's where it has none. Its name and tax
// settings stay.
constexpr const char* kTakeOverDetails =
    "UPDATE payees SET "
    "is_customer = MAX(payees.is_customer, f.is_customer), "
    "is_vendor = MAX(payees.is_vendor, f.is_vendor), "
    "is_employee = MAX(payees.is_employee, f.is_employee), "
    "is_active = MAX(payees.is_active, f.is_active), "
    "track_1099 = MAX(payees.track_1099, f.track_1099), "
    "email = COALESCE(payees.email, f.email), "
    "phone = COALESCE(payees.phone, f.phone), "
    "address = COALESCE(payees.address, f.address), "
    "terms_days = COALESCE(payees.terms_days, f.terms_days), "
    "default_account_id = COALESCE(payees.default_account_id, f.default_account_id), "
    "notes = COALESCE(payees.notes, f.notes), "
    "tax_id = COALESCE(payees.tax_id, f.tax_id), "
    "company_name = COALESCE(payees.company_name, f.company_name), "
    "contact_name = COALESCE(payees.contact_name, f.contact_name), "
    "mobile = COALESCE(payees.mobile, f.mobile), "
    "fax = COALESCE(payees.fax, f.fax), "
    "other_phone = COALESCE(payees.other_phone, f.other_phone), "
    "website = COALESCE(payees.website, f.website), "
    "cc_email = COALESCE(payees.cc_email, f.cc_email), "
    "check_name = COALESCE(payees.check_name, f.check_name), "
    "ship_address = COALESCE(payees.ship_address, f.ship_address), "
    "account_number = COALESCE(payees.account_number, f.account_number), "
    "credit_limit = COALESCE(payees.credit_limit, f.credit_limit), "
    "bank_routing = COALESCE(payees.bank_routing, f.bank_routing), "
    "bank_account = COALESCE(payees.bank_account, f.bank_account), "
    "bank_type = COALESCE(payees.bank_type, f.bank_type), "
    "custom_fields = COALESCE(payees.custom_fields, f.custom_fields) "
    "FROM (SELECT * FROM payees WHERE id = $1) AS f WHERE payees.id = $2";

lib::Result<std::int64_t> merge_payee(writes::Write& write, std::int64_t from, std::int64_t into) {
  const json ids = json::array({from, into});
  auto count = db::select(write.connection(), "SELECT COUNT(*) AS n FROM payees WHERE id IN ($1, $2)", ids);
  if (!count) return count.failure();
  if ((*count)[0]["n"] != 2) return lib::fail(kPayeeGoneText);

  auto moved = db::execute(write.connection(), repoint("transactions", "payee_id"), ids);
  if (!moved) return moved.failure();

  auto status = run(write, ids, {
      repoint("bank_rules", "payee_id"),
      repoint("estimates", "payee_id"),
      repoint("time_entries", "person_id"),
      repoint("time_entries", "customer_id"),
      // Only the template's own payee; payee ids nested in its lines stay. A
      // template that isn't JSON is left alone rather than failing the merge.
      "UPDATE recurring SET template = json_set(template, '$.payeeId', $2) "
      "WHERE CASE WHEN json_valid(template) THEN json_extract(template, '$.payeeId') END = $1",
      repoint("payee_notes", "payee_id"),
      repoint("payee_contacts", "payee_id"),
      repoint("payee_attachments", "payee_id"),
      // Payroll details move only to a payee that has none of its own; the
      // merged payee's are otherwise deleted with it.
      "UPDATE employee_pay_items SET payee_id = $2 WHERE payee_id = $1 "
      "AND NOT EXISTS (SELECT 1 FROM employee_pay_items WHERE payee_id = $2)",
      "UPDATE employees SET payee_id = $2 WHERE payee_id = $1 "
      "AND NOT EXISTS (SELECT 1 FROM employees WHERE payee_id = $2)",
      kTakeOverDetails,
      "INSERT INTO audit_log (user_name, table_name, action, new_values) VALUES ((SELECT user_name "
      "FROM company WHERE id = 1), 'merges', 'insert', json_object('table', 'payees', 'from_id', "
      "$1, 'into_id', $2, 'into_name', (SELECT name FROM payees WHERE id = $2)))",
      "DELETE FROM payees WHERE id = $1",
  });
  if (!status) return status.failure();
  return moved->rows_affected;
}

}  // namespace

lib::Result<json> merge_payees(app_state::AppState& app, const lib::Args& args) {
  auto pool = writes::write_pool(app);
  if (!pool) return pool.failure();
  const std::int64_t from = args.integer("fromId");
  const std::int64_t into = args.integer("intoId");
  if (from == into) return lib::fail(kSamePayeeText);

  return writes::in_write(app.sync_wake, *pool, [&](writes::Write& write) -> lib::Result<json> {
    auto moved = merge_payee(write, from, into);
    if (!moved) return moved.failure();
    return json(*moved);
  });
}

}  // namespace ledger
