/*
 * Folds one account into another inside a single write. The command refuses equal ids, then
 * `merge_account` runs the checks before the first change, moves the lines and other references,
 * and deletes the emptied account last. The steps share the write's connection and one pair of
 * ids, bound as $1 for the merged account and $2 for the kept one. The first failure ends the
 * sequence and is handed back through the write, so later steps don't run.
 */
#include "ledger/merge_accounts.hpp"

#include <string>

#include "app_state/app_state.hpp"
#include "db/sql.hpp"
#include "ledger/closing.hpp"
#include "lib/text.hpp"
#include "writes/write_path.hpp"

namespace ledger {

namespace {

using json = nlohmann::ordered_json;

// Matches by substring in any letter case: "accountId", "DepositAccount" and "account_id" qualify,
// "payeeId" doesn't.
bool names_an_account(const std::string& key) {
  return lib::ascii_lower(key).find("account") != std::string::npos;
}

bool is_id(const json& value, std::int64_t id) {
  // The library counts unsigned numbers as integers too, so they are excluded here and compared
  // below without a narrowing cast.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>() == id;
  // Non-negative integers parse as unsigned; those above the signed range can't match.
  if (value.is_number_unsigned())
    return id >= 0 && value.get<std::uint64_t>() == static_cast<std::uint64_t>(id);
  // Text and floating values are not ids: neither "7" nor 7.5 matches 7.
  return false;
}

// Statements of one merge, all on the open write's connection.
class Merge {
 public:
  Merge(writes::Write& write, std::int64_t from, std::int64_t into)
      : write_(write), from_(from), into_(into) {}

  // Two rows must come back, so a missing id is caught here; equal ids would give one row and are
  // refused earlier by the command. The comparisons are symmetrical because the query fixes no row
  // order.
  lib::Status check_accounts() {
    auto rows = select("SELECT type, subtype FROM accounts WHERE id IN ($1, $2)");
    if (!rows) return rows.failure();
    if (rows->size() != 2) return lib::fail(kAccountGoneText);
    const json& a = (*rows)[0];
    const json& b = (*rows)[1];
    if (a["type"] != b["type"]) return lib::fail(kDifferentTypesText);
    // Subtypes matter once either side is receivable or payable. Bank into an account without a
    // subtype passes; receivable into bank or into payable doesn't.
    if ((is_subledger(a["subtype"]) || is_subledger(b["subtype"])) && a["subtype"] != b["subtype"])
      return lib::fail(kDifferentSubledgerText);
    return {};
  }

  // Only the merged account's lines move, so only their dates must be open.
  lib::Status check_closing_date() {
    // MIN without matching rows still gives one row, holding null, so reading the first row works
    // and null means there are no lines to move. Checking the earliest date is enough: if it is
    // open, the later ones are too.
    auto earliest = select(
        "SELECT MIN(t.date) AS date FROM splits s JOIN transactions t ON t.id = s.transaction_id "
        "WHERE s.account_id = $1");
    if (!earliest) return earliest.failure();
    const json& date = (*earliest)[0]["date"];
    if (date.is_null()) return {};
    return ledger::check_closing_date(write_, {date.get<std::string>()});
  }

  // DISTINCT counts accounts, not statements: one account reconciled ten times gives 1 and passes,
  // and its reconciliations move along later.
  lib::Status check_reconciliations() {
    auto count = select(
        "SELECT COUNT(DISTINCT account_id) AS n FROM reconciliations WHERE account_id IN ($1, $2)");
    if (!count) return count.failure();
    if ((*count)[0]["n"] == 2) return lib::fail(kBothReconciledText);
    return {};
  }

  // The number of updated rows becomes the command's answer.
  lib::Result<std::int64_t> move_splits() {
    auto moved = execute("UPDATE splits SET account_id = $2 WHERE account_id = $1");
    if (!moved) return moved.failure();
    return moved->rows_affected;
  }

  // A bank line whose external id the kept account already has is a duplicate
  // of that line and goes, with its matches.
  lib::Status move_bank_lines() {
    // OR IGNORE leaves a line in place when moving it would break a unique key; whatever is still
    // on the merged account after that is deleted.
    return run({"UPDATE OR IGNORE bank_lines SET account_id = $2 WHERE account_id = $1",
                "DELETE FROM bank_lines WHERE account_id = $1"});
  }

  // Budget amounts of the same budget and month are added together; months
  // only the merged account had move as they are.
  lib::Status move_budget_lines() {
    // The order matters: shared months are added up first, then the rest move, then the leftovers,
    // already counted, are deleted. With 10000 on the merged account and 5000 on the kept one for
    // the same month, the kept row becomes 15000. EXISTS spares months only the kept account has,
    // where the inner select would give null and wipe the amount.
    return run({
        "UPDATE budget_lines SET amount = amount + (SELECT f.amount FROM budget_lines f WHERE "
        "f.account_id = ?1 AND f.budget_id = budget_lines.budget_id AND f.month = "
        "budget_lines.month) WHERE account_id = ?2 AND EXISTS (SELECT 1 FROM budget_lines f WHERE "
        "f.account_id = ?1 AND f.budget_id = budget_lines.budget_id AND f.month = "
        "budget_lines.month)",
        "UPDATE OR IGNORE budget_lines SET account_id = ?2 WHERE account_id = ?1",
        "DELETE FROM budget_lines WHERE account_id = ?1",
    });
  }

  lib::Status repoint_references() {
    // Each column has its own entry, so `bank_rules` is updated twice, once for each role an
    // account plays in it.
    static const char* const kReferences[][2] = {
        {"bank_imports", "account_id"},
        {"reconciliations", "account_id"},
        {"bank_rules", "account_id"},
        {"bank_rules", "category_id"},
        {"scheduled_payments", "pay_from_account_id"},
        {"payees", "default_account_id"},
        {"products", "income_account_id"},
        {"tax_rates", "account_id"},
        {"accounts", "parent_id"},
    };
    for (const auto& [table, column] : kReferences) {
      // Table and column names come from the list above, never from input.
      const std::string sql = std::string("UPDATE ") + table + " SET " + column + " = $2 WHERE " +
                              column + " = $1";
      if (auto status = run({sql}); !status) return status;
    }
    return {};
  }

  // Ids inside JSON text are out of reach of the updates above, so each template is parsed and
  // rewritten. Templates without a match are not written back and keep their exact text.
  lib::Status rewrite_recurring_templates() {
    auto templates = select("SELECT id, template FROM recurring");
    if (!templates) return templates.failure();
    for (const auto& row : *templates) {
      if (!row["template"].is_string()) continue;
      json value = json::parse(row["template"].get<std::string>(), nullptr, false);
      if (value.is_discarded()) continue;  // not ours to repair
      if (!rewrite_template_accounts(value, from_, into_)) continue;
      auto updated = db::execute(write_.connection(), "UPDATE recurring SET template = $1 WHERE id = $2",
                                 json::array({value.dump(), row["id"]}));
      if (!updated) return updated.failure();
    }
    return {};
  }

  // The kept account keeps its own code, name, type, subtype and flags, and
  // fills only what it lacks; it stays active when either account was.
  lib::Status take_over_details() {
    // Reads the merged account's row, so it has to run before that row is deleted.
    return run({
        "UPDATE accounts SET description = COALESCE(accounts.description, f.description), "
        "institution = COALESCE(accounts.institution, f.institution), account_last4 = "
        "COALESCE(accounts.account_last4, f.account_last4), credit_limit = "
        "COALESCE(accounts.credit_limit, f.credit_limit), detail = COALESCE(accounts.detail, "
        "f.detail), is_active = MAX(accounts.is_active, f.is_active) FROM (SELECT * FROM accounts "
        "WHERE id = $1) AS f WHERE accounts.id = $2",
    });
  }

  // The delete comes last because rows that still refer to the account make it fail on the foreign
  // key.
  lib::Status record_and_remove() {
    return run({
        "INSERT INTO audit_log (user_name, table_name, action, new_values) VALUES ((SELECT "
        "user_name FROM company WHERE id = 1), 'merges', 'insert', json_object('table', "
        "'accounts', 'from_id', $1, 'into_id', $2, 'into_name', (SELECT name FROM accounts WHERE "
        "id = $2)))",
        "DELETE FROM accounts WHERE id = $1",
    });
  }

 private:
  // A null subtype equals neither word, so it counts as no subledger.
  static bool is_subledger(const json& subtype) {
    return subtype == "receivable" || subtype == "payable";
  }

  // This order is what gives $1 and $2 their meaning in the statements that use it.
  json ids() const { return json::array({from_, into_}); }

  lib::Result<json> select(const std::string& sql) { return db::select(write_.connection(), sql, ids()); }

  lib::Result<db::ExecuteResult> execute(const std::string& sql) {
    return db::execute(write_.connection(), sql, ids());
  }

  // Stops at the first statement that fails; undoing the earlier ones is left to the surrounding
  // write.
  lib::Status run(std::initializer_list<std::string> statements) {
    for (const auto& sql : statements)
      if (auto done = execute(sql); !done) return done.failure();
    return {};
  }

  writes::Write& write_;
  std::int64_t from_;
  std::int64_t into_;
};

lib::Result<std::int64_t> merge_account(writes::Write& write, std::int64_t from, std::int64_t into) {
  Merge merge(write, from, into);
  if (auto status = merge.check_accounts(); !status) return status.failure();
  if (auto status = merge.check_closing_date(); !status) return status.failure();
  if (auto status = merge.check_reconciliations(); !status) return status.failure();
  auto moved = merge.move_splits();
  if (!moved) return moved.failure();
  // These steps run in the order listed, and `record_and_remove` must stay last.
  for (auto step : {&Merge::move_bank_lines, &Merge::move_budget_lines, &Merge::repoint_references,
                    &Merge::rewrite_recurring_templates, &Merge::take_over_details,
                    &Merge::record_and_remove})
    if (auto status = (merge.*step)(); !status) return status.failure();
  return *moved;
}

}  // namespace

bool rewrite_template_accounts(json& value, std::int64_t from, std::int64_t into) {
  bool changed = false;
  if (value.is_array()) {
    // The call stands left of `||` so that it runs for each element; the other way round, the
    // first change would end the search.
    for (auto& element : value) changed = rewrite_template_accounts(element, from, into) || changed;
  } else if (value.is_object()) {
    for (auto& [key, member] : value.items()) {
      if (names_an_account(key) && is_id(member, from)) {
        member = into;
        changed = true;
      } else {
        // An account-named member that doesn't match is still searched, so the inner id in
        // {"account":{"accountId":7}} is found. Bare numbers in an array have no key and stay.
        changed = rewrite_template_accounts(member, from, into) || changed;
      }
    }
  }
  return changed;
}

lib::Result<json> merge_accounts(app_state::AppState& app, const lib::Args& args) {
  auto pool = writes::write_pool(app);
  if (!pool) return pool.failure();
  const std::int64_t from = args.integer("fromId");
  const std::int64_t into = args.integer("intoId");
  if (from == into) return lib::fail(kSameAccountText);

  // A failure returned from the callback makes the write fail as a whole, which takes back steps
  // already done.
  return writes::in_write(app.sync_wake, *pool, [&](writes::Write& write) -> lib::Result<json> {
    auto moved = merge_account(write, from, into);
    if (!moved) return moved.failure();
    return json(*moved);
  });
}

}  // namespace ledger
