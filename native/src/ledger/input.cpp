/*
 * Turns the JSON of command arguments into typed records and holds the fixed tables that describe
 * the transaction kinds. Each reader pairs JSON keys with struct members and leaves the checking
 * to lib::read_record; the transaction reader calls the split and application readers for its
 * lists, so one call reads the whole nested input. The kind and rule lookups hand out references
 * and pointers into static tables that live as long as the program and must not be freed. The
 * functions at the end write amounts and whole numbers as message text and keep no state.
 */
#include "ledger/input.hpp"

#include <algorithm>

#include "lib/records.hpp"

namespace ledger {

using json = nlohmann::ordered_json;

lib::Result<SplitInput> read_split_input(const json& value) {
  using S = SplitInput;
  // Built once, on the first call, and shared by later calls. A new member of SplitInput is not
  // read from the page until it has an entry here.
  static const std::vector<lib::RecordField<S>> fields = {
      lib::integer_field("accountId", &S::account_id),
      lib::integer_field("amount", &S::amount),
      lib::optional_text_field("memo", &S::memo),
      lib::optional_number_field("quantity", &S::quantity),
      lib::optional_integer_field("unitPrice", &S::unit_price),
      lib::optional_boolean_field("taxable", &S::taxable),
      lib::optional_integer_field("taxRateId", &S::tax_rate_id),
      lib::optional_integer_field("productId", &S::product_id),
      lib::optional_integer_field("projectId", &S::project_id),
      lib::optional_integer_field("track1Id", &S::track1_id),
      lib::optional_integer_field("track2Id", &S::track2_id),
      lib::optional_integer_field("billableCustomerId", &S::billable_customer_id),
      lib::optional_integer_field("billedInvoiceId", &S::billed_invoice_id),
      lib::optional_integer_field("billedCostId", &S::billed_cost_id),
      lib::optional_integer_field("billedTimeId", &S::billed_time_id),
      lib::optional_integer_field("poLineId", &S::po_line_id),
      lib::optional_number_field("poQuantity", &S::po_quantity),
      lib::optional_integer_field("id", &S::id),
  };
  // The last argument names the keys that must be present. A new required key has to go into this
  // list as well as into the table; otherwise a missing one leaves the struct's default in place.
  return lib::read_record(value, "SplitInput", fields, {"accountId", "amount"});
}

lib::Result<ApplicationInput> read_application_input(const json& value) {
  using A = ApplicationInput;
  static const std::vector<lib::RecordField<A>> fields = {
      lib::integer_field("invoiceId", &A::invoice_id),
      lib::integer_field("amount", &A::amount),
  };
  // Both keys are required, since a missing one would otherwise pass as the struct's default of 0.
  return lib::read_record(value, "ApplicationInput", fields, {"invoiceId", "amount"});
}

lib::Result<TransactionInput> read_transaction_input(const json& value) {
  using T = TransactionInput;
  static const std::vector<lib::RecordField<T>> fields = {
      lib::text_field("kind", &T::kind),
      lib::text_field("date", &T::date),
      lib::optional_text_field("reference", &T::reference),
      lib::optional_text_field("memo", &T::memo),
      lib::optional_integer_field("payeeId", &T::payee_id),
      lib::optional_text_field("dueDate", &T::due_date),
      lib::optional_text_field("shipTo", &T::ship_to),
      lib::optional_text_field("delivery", &T::delivery),
      lib::optional_text_field("noTaxReason", &T::no_tax_reason),
      lib::optional_text_field("taxState", &T::tax_state),
      lib::record_list_field("splits", &T::splits, &read_split_input),
      lib::record_list_field("applications", &T::applications, &read_application_input),
      lib::optional_integer_field("bankLineId", &T::bank_line_id),
      lib::integer_list_field("billedLines", &T::billed_lines),
  };
  // A missing kind stays "journal", missing lists stay empty.
  return lib::read_record(value, "TransactionInput", fields, {"date", "splits"});
}

lib::Result<PaycheckLineInput> read_paycheck_line_input(const json& value) {
  using P = PaycheckLineInput;
  static const std::vector<lib::RecordField<P>> fields = {
      lib::text_field("type", &P::type),
      lib::text_field("code", &P::code),
      lib::text_field("label", &P::label),
      lib::optional_integer_field("payItemId", &P::pay_item_id),
      lib::optional_number_field("hours", &P::hours),
      lib::integer_field("amount", &P::amount),
  };
  // The four required keys are the ones without an optional reader. Pay item and hours may be left
  // out, as not every pay line has them.
  return lib::read_record(value, "PaycheckLineInput", fields, {"type", "code", "label", "amount"});
}

lib::Result<TransactionInput> read_transaction_arg(const json& value, std::string_view key,
                                                   std::string_view command) {
  // The key and command serve the refusal text, as in "invalid args `create` for command
  // `replace_transactions`: missing field `date`".
  return lib::read_record_arg(value, key, command, &read_transaction_input);
}

// --- Kinds ------------------------------------------------------------------

const std::vector<KindInfo>& transaction_kinds() {
  // Party::None means that no payee is demanded, not that none may be given: an expense can still
  // name one. A kind can have a side without subtypes, as payment does with Debit, so code that
  // looks for a main line has to test the subtypes and not the side.
  static const std::vector<KindInfo> kinds = {
      {"journal", "Journal entry", Party::None, {}, Side::Any, true},
      {"transfer", "Transfer", Party::None, {}, Side::Credit, true},
      {"expense", "Expense", Party::None, {"bank", "credit_card"}, Side::Credit, true},
      {"deposit", "Deposit", Party::None, {"bank"}, Side::Debit, true},
      {"card_credit", "Credit card credit", Party::None, {"credit_card"}, Side::Debit, true},
      {"invoice", "Invoice", Party::Customer, {"receivable"}, Side::Debit, true},
      {"credit_memo", "Credit memo", Party::Customer, {"receivable"}, Side::Credit, true},
      {"payment", "Payment", Party::Customer, {}, Side::Debit, true},
      {"bill", "Bill", Party::Vendor, {"payable"}, Side::Credit, true},
      {"vendor_credit", "Vendor credit", Party::Vendor, {"payable"}, Side::Debit, true},
      {"bill_payment", "Bill payment", Party::Vendor, {}, Side::Credit, true},
      {"refund", "Refund", Party::Customer, {}, Side::Credit, true},
      {"vendor_refund", "Vendor refund", Party::Vendor, {}, Side::Debit, true},
      {"paycheck", "Paycheck", Party::Employee, {}, Side::Any, true},
      {"build", "Build", Party::None, {}, Side::Any, false},
      {"stock_adjustment", "Stock adjustment", Party::None, {}, Side::Any, false},
  };
  return kinds;
}

// The comparison is exact, including upper and lower case. An unknown kind gives a null pointer,
// so check the result before using it.
const KindInfo* find_kind(std::string_view kind) {
  for (const auto& info : transaction_kinds())
    if (info.kind == kind) return &info;
  return nullptr;
}

const ApplyRule* apply_rule(std::string_view kind) {
  // Each applying kind has one row, and the search stops at the first match, so a second row for
  // the same kind would never be found. credit_memo and vendor_credit appear in both roles: a
  // credit memo settles an invoice and is itself settled by a refund.
  static const ApplyRule rules[] = {
      {"payment", "invoice", "Invoice", Party::Customer, false},
      {"credit_memo", "invoice", "Invoice", Party::Customer, false},
      {"refund", "credit_memo", "Credit memo", Party::Customer, true},
      {"bill_payment", "bill", "Bill", Party::Vendor, true},
      {"vendor_credit", "bill", "Bill", Party::Vendor, false},
      {"vendor_refund", "vendor_credit", "Vendor credit", Party::Vendor, true},
  };
  for (const auto& rule : rules)
    if (rule.kind == kind) return &rule;
  return nullptr;
}

// The empty result is also what is_document_kind tests. Giving another kind a noun here would
// therefore change how its total is defined, not just its wording.
std::string_view kind_label(std::string_view kind) {
  if (kind == "bill") return "bill";
  if (kind == "credit_memo") return "credit memo";
  if (kind == "invoice") return "invoice";
  if (kind == "vendor_credit") return "vendor credit";
  return "";
}

bool is_document_kind(std::string_view kind) { return !kind_label(kind).empty(); }

// Every party except Vendor comes out as "customer", None and Employee included, so the word fits
// only where the party is known to be a vendor or a customer.
std::string_view party_word(Party party) { return party == Party::Vendor ? "vendor" : "customer"; }

std::string integer_text(__int128 value) {
  // Zero needs its own answer, because the loop below would add no digit for it.
  if (value == 0) return "0";
  const bool negative = value < 0;
  // The value is made unsigned before it is negated. Negating the most negative value as a signed
  // number would overflow.
  unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(value)
                                         : static_cast<unsigned __int128>(value);
  std::string digits;
  // Digits come out lowest first and the sign is added last, so the text is reversed at the end:
  // -120 builds "021-" and becomes "-120".
  while (magnitude > 0) {
    digits.push_back(static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  }
  if (negative) digits.push_back('-');
  std::reverse(digits.begin(), digits.end());
  return digits;
}

std::string format_cents(std::int64_t cents) {
  const bool negative = cents < 0;
  // Unsigned, so the most negative amount has a magnitude too.
  const std::uint64_t magnitude =
      negative ? std::uint64_t{0} - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  // The remainder loses its leading zero as a number, so one is put back. For -7 the magnitude is
  // 7, the fraction "07" and the whole part 0, which gives "-0.07"; the sign must come from the
  // flag, because a whole part of 0 can't carry it.
  std::string fraction = std::to_string(magnitude % 100);
  if (fraction.size() < 2) fraction.insert(0, "0");
  return (negative ? "-" : "") + std::to_string(magnitude / 100) + "." + fraction;
}

}  // namespace ledger
