/*
 * Settles documents with payments, credits and refunds, and refuses any save that would settle one
 * beyond its total. The work is split around the writing of a transaction: input_total and
 * check_applications_input judge the input alone, guard_applied_changes compares it with the saved
 * row, and write_applications runs once the new lines are stored, since it reads totals back from
 * them. The stages share the payment_applications table, where payment_id is the side that pays
 * and invoice_id the side being paid. A refusal can come after rows were written, so the caller
 * must then drop the whole write.
 */
#include "ledger/applications.hpp"

#include <algorithm>
#include <limits>

#include "ledger/query.hpp"

namespace ledger {

namespace {

// Clamps to the 64-bit range instead of wrapping, so a huge sum stays huge with its sign kept and
// still fails the comparisons made with it.
std::int64_t saturated(__int128 value) {
  if (value > std::numeric_limits<std::int64_t>::max()) return std::numeric_limits<std::int64_t>::max();
  if (value < std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

// Lowers just the first ASCII letter, so a label that starts a sentence can stand inside one:
// "Vendor credit" becomes "vendor credit".
std::string lowered(std::string_view label) {
  std::string text(label);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

bool starts_with_vowel(std::string_view word) {
  return !word.empty() && std::string_view("aeiouAEIOU").find(word[0]) != std::string_view::npos;
}

// Parties of the vendor side, for the payee guard's wording.
bool is_vendor_kind(std::string_view kind) {
  return kind == "bill" || kind == "bill_payment" || kind == "vendor_credit" || kind == "vendor_refund";
}

// The documents one application names in its messages: its reference when it
// has one that isn't blank, else "#" and its id.
std::string document_name(const json& reference, std::int64_t id) {
  if (reference.is_string()) {
    const auto text = reference.get<std::string>();
    if (text.find_first_not_of(" \t\r\n\f\v") != std::string::npos) return text;
  }
  return "#" + std::to_string(id);
}

// Checks one application against its document and then stores it. The order matters: the document
// must exist, fit the rule's kind and belong to the same payee before its open amount is worked
// out, and the row is inserted last so that it can't count against itself.
lib::Status apply_one(writes::Write& write, std::int64_t payment_id, const TransactionInput& txn,
                      const ApplyRule& rule, const ApplicationInput& application) {
  const std::string label(rule.target_label);
  auto document = query_row(write,
                            "SELECT t.kind, t.payee_id, t.reference, totals.total FROM transactions t, (" +
                                std::string(kTransactionTotalSql) + ") AS totals WHERE t.id = ?1",
                            params(application.invoice_id));
  if (!document) return document.failure();
  if (!*document)
    return lib::fail(label + " #" + std::to_string(application.invoice_id) + " no longer exists.");
  const json& row = **document;

  const std::string kind = row["kind"].get<std::string>();
  // A refund has two possible targets, a credit memo or a customer payment with money left, while
  // the rule names only one. The second is allowed here.
  const bool kind_fits = kind == rule.target_kind || (rule.kind == "refund" && kind == "payment");
  if (!kind_fits) {
    const auto noun = kind_label(rule.target_kind);
    return lib::fail("Transaction #" + std::to_string(application.invoice_id) + " is not a" +
                     (starts_with_vowel(noun) ? "n" : "") + " " + std::string(noun) + ".");
  }
  const std::string name = document_name(row["reference"], application.invoice_id);
  if (optional_integer(row["payee_id"]) != txn.payee_id)
    return lib::fail(label + " " + name + " belongs to a different " + std::string(party_word(rule.party)) + ".");

  // Leaves out this payment's own rows, so remaining is what other transactions have left open.
  // With a total of 100 and 80 applied by others, 20 remains and an amount of 21 is refused.
  auto others = applied_total(write, application.invoice_id, payment_id);
  if (!others) return others.failure();
  const std::int64_t remaining = saturated(__int128(row["total"].get<std::int64_t>()) - *others);
  if (application.amount > remaining)
    return lib::fail(label + " " + name + " has only " + format_cents(remaining) + " left to pay.");

  if (auto inserted = execute(write, "INSERT INTO payment_applications (payment_id, invoice_id, amount) VALUES (?, ?, ?)",
                              params(payment_id, application.invoice_id, application.amount));
      !inserted)
    return inserted.failure();

  if (rule.target_kind == "bill") {
    // Each planned payment of the bill not yet marked is covered when it is
    // no more than this application; all of them when the bill is now paid.
    const std::int64_t left_after = remaining - application.amount;
    // For a bill of 300 planned as 100 and 200, applying 150 marks only the 100, as 150 is still
    // owed. If 150 more is applied by a later payment, nothing is left, so the 200 is marked
    // although it is larger than that application. Plans already marked by another payment are not
    // touched.
    if (auto marked = execute(write,
                              "UPDATE scheduled_payments SET payment_id = ? "
                              "WHERE bill_id = ? AND payment_id IS NULL AND (amount <= ? OR ? = 0)",
                              params(payment_id, application.invoice_id, application.amount, left_after));
        !marked)
      return marked.failure();
  }
  return {};
}

// A payment or credit may not end up applied (and refunded) beyond its total.
lib::Status check_own_total(writes::Write& write, std::int64_t id, std::string_view kind) {
  // These are the kinds that can pay documents and also be refunded, so both uses draw on one
  // total. Checking the applications alone would miss the refunds.
  if (kind != "payment" && kind != "credit_memo" && kind != "vendor_credit") return {};
  auto applied = applied_total(write, id);
  if (!applied) return applied.failure();
  auto total = transaction_total(write, id);
  if (!total) return total.failure();
  if (*applied > *total)
    return lib::fail("This " + std::string(kind == "payment" ? "payment" : "credit") + " has " +
                     format_cents(*applied) + " applied or refunded, more than its " + format_cents(*total) +
                     " total.");
  return {};
}

// A document's new total may not fall below what is already applied to it.
lib::Status check_document_total(writes::Write& write, std::int64_t id, std::string_view kind) {
  // Runs after the document's new lines are stored, so the total read here is the new one.
  // Lowering an invoice to 60 with 80 applied is refused; equal amounts pass.
  auto applied = applied_total(write, id);
  if (!applied) return applied.failure();
  auto total = transaction_total(write, id);
  if (!total) return total.failure();
  if (*applied > *total)
    return lib::fail("Payments of " + format_cents(*applied) + " are already applied to this " +
                     std::string(kind_label(kind)) + ", so its total can't be less than that.");
  return {};
}

}  // namespace

lib::Result<std::int64_t> transaction_total(writes::Write& write, std::int64_t id) {
  return query_integer(write, kTransactionTotalSql, params(id));
}

lib::Result<std::int64_t> applied_total(writes::Write& write, std::int64_t document_id,
                                        std::optional<std::int64_t> leave_out) {
  // Adds both directions: rows that pay this document and rows by which it pays others. Only the
  // first sum honours ?2. The IS NULL test is needed because comparing with NULL is never true in
  // SQL and would drop every row. COALESCE turns a sum over no rows into 0.
  return query_integer(write,
                       "SELECT COALESCE((SELECT SUM(amount) FROM payment_applications "
                       "WHERE invoice_id = ?1 AND (?2 IS NULL OR payment_id <> ?2)), 0) + "
                       "COALESCE((SELECT SUM(amount) FROM payment_applications WHERE payment_id = ?1), 0)",
                       params(document_id, or_null(leave_out)));
}

// Must agree with kTransactionTotalSql, which applies the same rule to saved rows; change the two
// together.
lib::Result<std::int64_t> input_total(writes::Write& write, const TransactionInput& txn) {
  __int128 total = 0;
  if (!is_document_kind(txn.kind)) {
    for (const auto& line : txn.splits)
      if (line.amount > 0) total += line.amount;
    return saturated(total);
  }
  json accounts = json::array();
  for (const auto& line : txn.splits) accounts.push_back(line.account_id);
  // The account ids travel as one JSON array in a single parameter, so any number of lines fits
  // one statement. Without lines the array is empty and the total is 0.
  auto rows = query_rows(write,
                         "SELECT id FROM accounts WHERE subtype IN ('receivable', 'payable') "
                         "AND id IN (SELECT value FROM json_each(?1))",
                         params(accounts.dump()));
  if (!rows) return rows.failure();
  std::vector<std::int64_t> open_item_accounts;
  for (const auto& row : *rows) open_item_accounts.push_back(row["id"].get<std::int64_t>());
  for (const auto& line : txn.splits)
    if (std::find(open_item_accounts.begin(), open_item_accounts.end(), line.account_id) !=
        open_item_accounts.end())
      total += line.amount;
  // The sign depends on the side: an invoice's receivable line of 100 and a credit memo's of -100
  // both give 100. The sign is dropped after summing, so opposite lines offset each other first.
  return saturated(total < 0 ? -total : total);
}

lib::Status check_applications_input(const TransactionInput& txn, std::int64_t total) {
  const ApplyRule* rule = apply_rule(txn.kind);
  if (!rule) {
    if (!txn.applications.empty()) return lib::fail("Only payments can be applied to invoices or bills.");
    return {};
  }
  const std::string target = lowered(rule->target_label);
  if (rule->required && txn.applications.empty())
    return lib::fail("Choose at least one " + target + " to apply this to.");
  // Summed in 128 bits so that many large amounts can't wrap around and slip under the total.
  __int128 sum = 0;
  for (const auto& application : txn.applications) {
    if (application.amount <= 0)
      return lib::fail("Each amount applied to a " + target + " must be greater than zero.");
    sum += application.amount;
  }
  // A kind that must apply has to use its amount exactly: 300 and 150 don't make a payment of 500.
  // The others may apply less, even nothing, and the rest stays as credit.
  if (rule->required) {
    if (sum != total) return lib::fail("The amount must equal the total applied to " + target + "s.");
  } else if (sum > total) {
    if (txn.kind == "payment")
      return lib::fail("You can't apply more than the " + format_cents(total) + " received.");
    return lib::fail("You can't apply more than the credit's " + format_cents(total) + " total.");
  }
  return {};
}

// Reads the applications as saved, so it has to run before write_applications deletes them. Kind
// is compared before payee, so a save changing both is told about the kind.
lib::Status guard_applied_changes(writes::Write& write, std::int64_t id, const SavedParty& saved,
                                  const TransactionInput& txn) {
  auto applied_to = query_integer(write, "SELECT COUNT(*) FROM payment_applications WHERE invoice_id = ?", params(id));
  if (!applied_to) return applied_to.failure();
  if (*applied_to >= 1) {
    std::string noun(kind_label(saved.kind));
    if (noun.empty()) noun = saved.kind == "payment" ? "payment" : "transaction";
    if (txn.kind != saved.kind)
      return lib::fail("This " + noun + " has payments, credits, or refunds applied to it, so it can't change "
                       "to another kind. Remove those first.");
    if (txn.payee_id != saved.payee_id)
      return lib::fail("This " + noun + " has payments, credits, or refunds applied to it, so its " +
                       (is_vendor_kind(saved.kind) ? "vendor" : "customer") + " can't change. Remove those first.");
  }
  // Only a change to a kind that can't apply is stopped here. A change between applying kinds
  // passes, because write_applications replaces the old rows and checks each new target.
  if (!apply_rule(txn.kind)) {
    auto applies = query_integer(write, "SELECT COUNT(*) FROM payment_applications WHERE payment_id = ?", params(id));
    if (!applies) return applies.failure();
    if (*applies >= 1) {
      const ApplyRule* saved_rule = apply_rule(saved.kind);
      const std::string noun = saved_rule ? std::string(kind_label(saved_rule->target_kind)) : "document";
      return lib::fail("This is applied to " + noun + "s, so it can't change to another kind. Remove those first.");
    }
  }
  return {};
}

lib::Status write_applications(writes::Write& write, std::int64_t id, const TransactionInput& txn) {
  const ApplyRule* rule = apply_rule(txn.kind);
  if (!rule) {
    // Invoices and bills keep what others applied to them; their total may
    // not drop below it.
    if (is_document_kind(txn.kind)) return check_document_total(write, id, txn.kind);
    return {};
  }
  // Old rows and plan marks go first, so each save starts afresh. If a bill payment is lowered
  // from 300 to 150, a planned 200 it covered is free again unless the new amount covers it.
  for (const char* forget : {"DELETE FROM payment_applications WHERE payment_id = ?",
                             "UPDATE scheduled_payments SET payment_id = NULL WHERE payment_id = ?"})
    if (auto done = execute(write, forget, params(id)); !done) return done.failure();
  for (const auto& application : txn.applications)
    if (auto applied = apply_one(write, id, txn, *rule, application); !applied) return applied;
  // Waits until every application is in, because the limit is on their sum and not on any single
  // row.
  return check_own_total(write, id, txn.kind);
}

}  // namespace ledger
