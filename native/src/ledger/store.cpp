/*
 * Stores one transaction in stages: checks on the input alone, checks against the saved row and
 * the closing date, then the header, the lines and the records tied to them. Each stage answers a
 * failure that store_transaction hands straight up, so the first refusal decides the message. An
 * update replaces the lines instead of patching them: update_header gathers the reconciled lines
 * and old line ids before deleting, write_lines reuses the ids, and carry_reconciliations puts the
 * marks back. Everything goes through the caller's write, so rows written before a late refusal
 * disappear only when the caller drops that write.
 */
#include "ledger/store.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "ledger/applications.hpp"
#include "ledger/billing.hpp"
#include "ledger/closing.hpp"
#include "ledger/query.hpp"
#include "lib/amounts.hpp"
#include "stock/stock.hpp"

namespace ledger {

namespace {

// --- Checks on the input alone ------------------------------------------------

lib::Status check_kind_and_date(const TransactionInput& txn) {
  const KindInfo* kind = find_kind(txn.kind);
  // Tested before the unknown-kind check, so a kind that find_kind knows but this store doesn't
  // write, such as "build", gets the hint about its own form.
  if (kind && !kind->stored_by_ledger)
    return lib::fail("Builds and stock adjustments are saved from their own forms.");
  // check_party dereferences find_kind without a null test and relies on this refusal having come
  // first.
  if (!kind) return lib::fail("Unknown transaction kind '" + txn.kind + "'.");
  // The table only checks the date's shape; a day that doesn't exist would be
  // stored and sorted among real ones.
  if (!is_calendar_date(txn.date)) return lib::fail(kChooseDateText);
  return {};
}

// A zero line is allowed only as a free item line: on an invoice or credit
// memo with unit price 0 and a quantity, or as an invoice's first
// (receivable) line with unit price 0.
bool zero_line_allowed(const TransactionInput& txn, const SplitInput& line, bool first) {
  // A missing unit price is not a price of 0: the optional must hold a value, so a line that
  // merely lacks a price never counts as free.
  const bool free_price = line.unit_price && *line.unit_price == 0;
  if (!free_price) return false;
  if ((txn.kind == "invoice" || txn.kind == "credit_memo") && line.quantity && *line.quantity > 0) return true;
  // An invoice made up of free items has a receivable total of 0, and that line carries no
  // quantity. The exemption goes by position, so the same line placed second is refused, as it is
  // on a credit memo.
  return txn.kind == "invoice" && first;
}

// Amounts and quantities the page could not count exactly are refused with
// the page's own words for a line (lib/amounts.hpp), before any is summed.
lib::Status check_ranges(const TransactionInput& txn) {
  for (std::size_t i = 0; i < txn.splits.size(); ++i) {
    const SplitInput& line = txn.splits[i];
    // Only the range is tested here, whatever the wording says: an amount of 0 passes and is
    // judged by the zero-line rule in check_lines.
    if (!lib::cents_in_range(line.amount))
      return lib::fail("Line " + std::to_string(i + 1) + " needs a non-zero amount in whole cents.");
    if (!lib::optional_cents_in_range(line.unit_price)) return lib::fail(lib::kAmountTooLargeText);
    if (!lib::optional_quantity_in_range(line.quantity) || !lib::optional_quantity_in_range(line.po_quantity))
      return lib::fail(lib::kQuantityTooLargeText);
  }
  // Application amounts are tested here too, before check_applications_input compares them with
  // the transaction's total.
  for (const auto& application : txn.applications)
    if (!lib::cents_in_range(application.amount)) return lib::fail(lib::kAmountTooLargeText);
  return {};
}

// The order decides which refusal the user sees: line count, ranges, zero lines, then balance. A
// one-line entry is therefore told about its missing line, not about being out of balance.
lib::Status check_lines(const TransactionInput& txn) {
  if (txn.splits.size() < 2) return lib::fail("A transaction needs at least two lines.");
  if (auto ranges = check_ranges(txn); !ranges) return ranges;
  for (std::size_t i = 0; i < txn.splits.size(); ++i)
    if (txn.splits[i].amount == 0 && !zero_line_allowed(txn, txn.splits[i], i == 0))
      return lib::fail("Every line needs a non-zero amount.");
  // Each amount is within 2^53 - 1 by now, but 1025 lines at that limit would already pass what 64
  // bits hold. The wider sum can't wrap round to a false zero.
  __int128 sum = 0;
  for (const auto& line : txn.splits) sum += line.amount;
  // The sign of the difference is kept in the message: lines of 100 and -99 are out by 1, lines of
  // -100 and 99 by -1.
  if (sum != 0)
    return lib::fail("Debits and credits are out of balance by " + integer_text(sum) + " cents.");
  return {};
}

// Runs after check_kind_and_date. It asks only whether a payee was given; nothing here looks up
// whether that payee is a vendor, customer or employee.
lib::Status check_party(const TransactionInput& txn) {
  if (!txn.payee_id) {
    switch (find_kind(txn.kind)->party) {
      case Party::Vendor: return lib::fail("Choose a vendor.");
      case Party::Customer: return lib::fail("Choose a customer.");
      case Party::Employee: return lib::fail("Choose an employee.");
      case Party::None: break;
    }
  }
  if (txn.kind == "invoice") {
    // A reference holding only whitespace counts as missing, so "   " is refused just like no
    // reference.
    const bool blank = !txn.reference ||
                       txn.reference->find_first_not_of(" \t\r\n\f\v") == std::string::npos;
    if (blank) return lib::fail("An invoice needs a number.");
  }
  return {};
}

// --- The saved transaction ----------------------------------------------------

struct SavedRow {
  // Stays false, with no date, when the id matches no row. The date is also what tells
  // store_transaction whether there is an earlier day to check.
  bool exists = false;
  SavedParty party;
  std::optional<std::string> date;
};

// Reads what the update must respect and refuses before anything is written. A void row is refused
// first, then guard_applied_changes compares the saved kind and payee with the new input; for
// instance, an invoice with 5.00 of payments applied can't drop to 3.50.
lib::Result<SavedRow> check_saved(writes::Write& write, std::int64_t id, const TransactionInput& txn) {
  auto row = query_row(write, "SELECT voided_at, kind, payee_id, date FROM transactions WHERE id = ?", params(id));
  if (!row) return row.failure();
  SavedRow saved;
  // A missing row is no refusal yet. The update in update_header then changes 0 rows and reports
  // that the transaction no longer exists.
  if (!*row) return saved;
  const json& values = **row;
  if (!values["voided_at"].is_null())
    return lib::fail("This one is void, so it can't be changed. Enter a new one instead.");
  saved.exists = true;
  saved.party.kind = values["kind"].get<std::string>();
  if (values["payee_id"].is_number_integer()) saved.party.payee_id = values["payee_id"].get<std::int64_t>();
  if (auto guarded = guard_applied_changes(write, id, saved.party, txn); !guarded) return guarded.failure();
  auto date = transaction_date(write, id);
  if (!date) return date.failure();
  saved.date = *date;
  return saved;
}

// --- Writing ------------------------------------------------------------------

lib::Failure invoice_number_error(lib::Failure failure, const TransactionInput& txn) {
  // SQLite names the column in its constraint message, which is how a repeated number is told from
  // other failures. Those pass through unchanged.
  if (txn.kind == "invoice" && failure.message.find("transactions.reference") != std::string::npos)
    return lib::fail("Invoice number " + txn.reference.value_or("") + " is already used.");
  return failure;
}

// These ten values follow the column order of both statements below, so a new column must be added
// here and in each of them at the same position. Absent optionals become null, which means an
// update clears a field the input leaves out.
json header_values(const TransactionInput& txn) {
  return params(txn.kind, txn.date, or_null(txn.reference), or_null(txn.memo), or_null(txn.payee_id),
                or_null(txn.due_date), or_null(txn.ship_to), or_null(txn.delivery), or_null(txn.no_tax_reason),
                or_null(txn.tax_state));
}

lib::Result<std::int64_t> create_header(writes::Write& write, const TransactionInput& txn) {
  auto id = writes::new_id(write, "transactions");
  if (!id) return id.failure();
  json values = header_values(txn);
  // The insert takes the id as its first value; the update appends it last, for its WHERE clause.
  values.insert(values.begin(), *id);
  auto inserted = execute(write,
                          "INSERT INTO transactions (id, kind, date, reference, memo, payee_id, due_date, ship_to, "
                          "delivery, no_tax_reason, tax_state) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                          values);
  if (!inserted) return invoice_number_error(inserted.failure(), txn);
  return *id;
}

// Stays empty for a new transaction, which leaves write_lines no ids to reuse and
// carry_reconciliations nothing to carry.
struct ReplacedLines {
  std::vector<ReconciledLine> reconciled;
  std::vector<std::int64_t> saved_ids;
};

// Updates the row, then reads what the old lines carried and deletes them.
lib::Result<ReplacedLines> update_header(writes::Write& write, std::int64_t id, const TransactionInput& txn) {
  json values = header_values(txn);
  values.push_back(id);
  auto updated = execute(write,
                         "UPDATE transactions SET kind = ?, date = ?, reference = ?, memo = ?, payee_id = ?, "
                         "due_date = ?, ship_to = ?, delivery = ?, no_tax_reason = ?, tax_state = ? WHERE id = ?",
                         values);
  if (!updated) return invoice_number_error(updated.failure(), txn);
  // execute answers the number of rows changed, so 0 means the id isn't there.
  if (*updated == 0) return lib::fail("Transaction #" + std::to_string(id) + " no longer exists.");

  ReplacedLines replaced;
  // Both reads must come before the delete below, since the marks and ids live on the rows being
  // removed. Deleting before write_lines runs also frees those ids for the new rows.
  auto reconciled = reconciled_lines(write, id);
  if (!reconciled) return reconciled.failure();
  replaced.reconciled = std::move(*reconciled);
  auto ids = query_rows(write, "SELECT id FROM splits WHERE transaction_id = ?", params(id));
  if (!ids) return ids.failure();
  for (const auto& row : *ids) replaced.saved_ids.push_back(row["id"].get<std::int64_t>());
  if (auto deleted = execute(write, "DELETE FROM splits WHERE transaction_id = ?", params(id)); !deleted)
    return deleted.failure();
  return replaced;
}

// Account and amount are what carry_reconciliations matches on; the id says which row receives the
// mark.
struct WrittenLine {
  std::int64_t id;
  std::int64_t account_id;
  std::int64_t amount;
};

// The line's values in the column order of the insert; the kind decides
// which links a line may carry.
json line_values(std::int64_t line_id, std::int64_t transaction_id, bool updating, const TransactionInput& txn,
                 const SplitInput& line) {
  const bool invoice = txn.kind == "invoice";
  // The purchase-order line and its quantity are stored together or not at all, so a quantity
  // without a line id is dropped.
  const bool billed_from_po = (txn.kind == "expense" || txn.kind == "bill") && line.po_line_id;
  json taxable = line.taxable ? json(*line.taxable ? 1 : 0) : json(nullptr);
  // billed_invoice_id is taken from the input only on an update. A new line can't claim to be
  // billed already, so its value is stored as null.
  return params(line_id, transaction_id, line.account_id, line.amount, or_null(line.memo), or_null(line.quantity),
                or_null(line.unit_price), taxable, or_null(line.tax_rate_id), or_null(line.product_id),
                or_null(line.project_id), or_null(line.track1_id), or_null(line.track2_id),
                or_null(line.billable_customer_id), updating ? or_null(line.billed_invoice_id) : json(nullptr),
                invoice ? or_null(line.billed_cost_id) : json(nullptr),
                billed_from_po ? or_null(line.po_line_id) : json(nullptr),
                billed_from_po ? or_null(line.po_quantity) : json(nullptr),
                invoice ? or_null(line.billed_time_id) : json(nullptr));
}

lib::Result<std::vector<WrittenLine>> write_lines(writes::Write& write, std::int64_t transaction_id, bool updating,
                                                  const TransactionInput& txn, std::vector<std::int64_t> reusable_ids) {
  std::vector<WrittenLine> written;
  for (const auto& line : txn.splits) {
    // A saved line id is kept once; a repeat, or an id of another
    // transaction's line, gets a new one.
    auto kept = writes::kept_or_new_id(write, "splits", reusable_ids, line.id);
    if (!kept) return kept.failure();
    const std::int64_t line_id = *kept;
    auto inserted = execute(write,
                            "INSERT INTO splits (id, transaction_id, account_id, amount, memo, quantity, unit_price, "
                            "taxable, tax_rate_id, product_id, project_id, track1_id, track2_id, billable_customer_id, "
                            "billed_invoice_id, billed_cost_id, po_line_id, po_quantity, billed_time_id) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                            line_values(line_id, transaction_id, updating, txn, line));
    if (!inserted) return inserted.failure();
    written.push_back({line_id, line.account_id, line.amount});
  }
  return written;
}

// Each saved reconciled line hands its mark to the first new line of the same
// account and amount; a mark with no such line can't be kept.
lib::Status carry_reconciliations(writes::Write& write, const std::vector<ReconciledLine>& reconciled,
                                  std::vector<WrittenLine> partners) {
  // Matching ignores line ids, so a line may be re-entered or reordered and keep its mark. A
  // reconciled -100 split into -60 and -40 finds no partner and is refused.
  for (const auto& line : reconciled) {
    auto partner = std::find_if(partners.begin(), partners.end(), [&](const WrittenLine& written) {
      return written.account_id == line.account_id && written.amount == line.amount;
    });
    if (partner == partners.end())
      return lib::fail("The " + line.account_name + " line (" + format_cents(line.amount) + ") was reconciled on the " +
                       line.statement_date +
                       " statement, so its account and amount can't change. Undo that reconciliation first.");
    if (auto marked = execute(write, "UPDATE splits SET reconciliation_id = ? WHERE id = ?",
                              params(line.reconciliation_id, partner->id));
        !marked)
      return marked.failure();
    // A partner takes one mark only: two reconciled lines of -50 on one account need two new lines
    // of -50, not one.
    partners.erase(partner);
  }
  return {};
}

lib::Status link_bank_line(writes::Write& write, std::int64_t id, std::int64_t bank_line_id) {
  // The status condition makes check and claim a single step. A line that is already taken, or an
  // id that doesn't exist, changes 0 rows and is refused below.
  auto linked = execute(write,
                        "UPDATE bank_lines SET status = 'added', transaction_id = ? WHERE id = ? AND status = 'new'",
                        params(id, bank_line_id));
  if (!linked) return linked.failure();
  if (*linked != 1) return lib::fail("That bank line was already added, matched, or excluded.");
  return {};
}

// Hands over the new date along with the saved one, which is empty for a new transaction.
lib::Status move_stock(writes::Write& write, std::int64_t id, const TransactionInput& txn,
                       const std::optional<std::string>& saved_date) {
  stock::SavedTransaction saved{id, txn.kind, txn.date, saved_date, {}};
  const bool billed_from_po_kind = txn.kind == "expense" || txn.kind == "bill";
  for (const auto& line : txn.splits) {
    stock::ItemLine item{line.account_id, line.amount, line.product_id, line.quantity, std::nullopt, std::nullopt};
    // Same condition as in line_values, so stock sees a purchase-order link exactly where one was
    // stored.
    if (billed_from_po_kind && line.po_line_id) {
      item.po_line_id = line.po_line_id;
      item.po_quantity = line.po_quantity;
    }
    saved.lines.push_back(item);
  }
  return stock::store_stock_moves(write, saved);
}

}  // namespace

lib::Result<std::int64_t> store_transaction(writes::Write& write, std::optional<std::int64_t> id,
                                            const TransactionInput& txn) {
  // Order matters: check_party needs a kind that check_kind_and_date has accepted.
  for (auto check : {check_kind_and_date, check_lines, check_party})
    if (auto status = check(txn); !status) return status.failure();
  std::int64_t total = 0;
  // Kinds without an apply rule keep a total of 0 but still go through check_applications_input,
  // which refuses a journal that carries applications.
  if (apply_rule(txn.kind)) {
    auto counted = input_total(write, txn);
    if (!counted) return counted.failure();
    total = *counted;
  }
  if (auto applications = check_applications_input(txn, total); !applications) return applications.failure();

  SavedRow saved;
  if (id) {
    auto read = check_saved(write, *id, txn);
    if (!read) return read.failure();
    saved = std::move(*read);
  }
  // Both days count: an entry may neither be moved into a closed period nor out of one.
  std::vector<std::string> dates{txn.date};
  if (saved.date) dates.push_back(*saved.date);
  if (auto closed = check_closing_date(write, dates); !closed) return closed.failure();
  // Must run before update_header, which deletes the lines that carry the marks.
  if (id && saved.date && *saved.date != txn.date) {
    auto reconciled = has_reconciled_splits(write, *id);
    if (!reconciled) return reconciled.failure();
    if (*reconciled)
      return lib::fail("This is reconciled, so its date can't change. Undo that reconciliation first.");
  }

  std::int64_t transaction_id = 0;
  ReplacedLines replaced;
  if (id) {
    auto updated = update_header(write, *id, txn);
    if (!updated) return updated.failure();
    replaced = std::move(*updated);
    transaction_id = *id;
  } else {
    auto created = create_header(write, txn);
    if (!created) return created.failure();
    transaction_id = *created;
  }
  auto written = write_lines(write, transaction_id, id.has_value(), txn, replaced.saved_ids);
  if (!written) return written.failure();
  // Needs the new rows in place, because the marks are written onto their ids.
  if (auto carried = carry_reconciliations(write, replaced.reconciled, std::move(*written)); !carried)
    return carried.failure();
  if (txn.bank_line_id)
    if (auto linked = link_bank_line(write, transaction_id, *txn.bank_line_id); !linked) return linked.failure();

  // These steps take the transaction's id and so follow the header and lines. A failure in any of
  // them still refuses the whole save.
  if (auto billed = write_billed_costs_and_time(write, transaction_id, txn); !billed) return billed.failure();
  if (auto moved = move_stock(write, transaction_id, txn, saved.date); !moved) return moved.failure();
  if (auto applied = write_applications(write, transaction_id, txn); !applied) return applied.failure();
  return transaction_id;
}

}  // namespace ledger
