#pragma once
// The records a transaction travels in from the page: the header
// (TransactionInput), its lines (SplitInput), the documents a payment or credit
// pays (ApplicationInput) and a paycheck's pay lines (PaycheckLineInput); the
// strict readers that turn command arguments into them; and the transaction
// kinds with what each one records.
//
// The readers test JSON types and presence only: an integer must be written
// as one (1250.0 is refused), an optional key may be missing or null, a key
// with a default may be missing but not null, unknown keys are ignored.
// Whether the values make sense is the store's business.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/result.hpp"

namespace ledger {

struct SplitInput {
  std::int64_t account_id = 0;
  std::int64_t amount = 0;  // cents; debit positive, credit negative
  std::optional<std::string> memo;
  std::optional<double> quantity;
  std::optional<std::int64_t> unit_price;  // 0 marks a free invoice line
  std::optional<bool> taxable;
  std::optional<std::int64_t> tax_rate_id;
  std::optional<std::int64_t> product_id;
  std::optional<std::int64_t> project_id;
  std::optional<std::int64_t> track1_id;
  std::optional<std::int64_t> track2_id;
  std::optional<std::int64_t> billable_customer_id;
  std::optional<std::int64_t> billed_invoice_id;
  std::optional<std::int64_t> billed_cost_id;
  std::optional<std::int64_t> billed_time_id;
  std::optional<std::int64_t> po_line_id;
  std::optional<double> po_quantity;
  std::optional<std::int64_t> id;  // on an edit: the saved line this one continues
};

struct ApplicationInput {
  std::int64_t invoice_id = 0;  // the document paid or credited, whatever its kind
  std::int64_t amount = 0;
};

struct TransactionInput {
  std::string kind = "journal";
  std::string date;
  std::optional<std::string> reference;
  std::optional<std::string> memo;
  std::optional<std::int64_t> payee_id;
  std::optional<std::string> due_date;
  std::optional<std::string> ship_to;
  std::optional<std::string> delivery;
  std::optional<std::string> no_tax_reason;
  std::optional<std::string> tax_state;
  std::vector<SplitInput> splits;
  std::vector<ApplicationInput> applications;
  std::optional<std::int64_t> bank_line_id;
  std::vector<std::int64_t> billed_lines;  // cost lines an invoice bills
};

struct PaycheckLineInput {
  std::string type;  // earning, deduction, reimbursement, employee_tax, employer_tax
  std::string code;
  std::string label;
  std::optional<std::int64_t> pay_item_id;
  std::optional<double> hours;
  std::int64_t amount = 0;
};

// The readers (lib/records.hpp). A failure is the reader's description
// ("missing field `date`", "invalid type: floating point `1250.0`, expected
// i64", …); the command puts it into its "invalid args" sentence with
// lib::command_args_failure.
lib::Result<TransactionInput> read_transaction_input(const nlohmann::ordered_json& value);
lib::Result<SplitInput> read_split_input(const nlohmann::ordered_json& value);
lib::Result<ApplicationInput> read_application_input(const nlohmann::ordered_json& value);
lib::Result<PaycheckLineInput> read_paycheck_line_input(const nlohmann::ordered_json& value);

// A transaction argument read for a command, refused in that form.
lib::Result<TransactionInput> read_transaction_arg(const nlohmann::ordered_json& value,
                                                   std::string_view key, std::string_view command);

// --- Kinds ---------------------------------------------------------------

enum class Party { None, Vendor, Customer, Employee };
enum class Side { Any, Debit, Credit };

struct KindInfo {
  std::string_view kind;
  std::string_view label;  // as the page shows it
  Party party;             // who the store requires as payee
  // The main line: sent first, on an account of one of these subtypes, on
  // this side. No subtypes: the kind has no main line of its own.
  std::vector<std::string_view> main_subtypes;
  Side main_side;
  bool stored_by_ledger;  // false for builds and stock adjustments
};

// Every kind, in the order of the kinds table; none for an unknown kind.
const std::vector<KindInfo>& transaction_kinds();
const KindInfo* find_kind(std::string_view kind);

// How an applying kind settles documents.
struct ApplyRule {
  std::string_view kind;         // the applying kind
  std::string_view target_kind;  // the document kind it settles
  std::string_view target_label; // "Invoice", "Bill", "Credit memo", "Vendor credit"
  Party party;                   // Customer or Vendor
  bool required;                 // applications required and equal to the total
};

// The rule of an applying kind (payment, credit_memo, refund, bill_payment,
// vendor_credit, vendor_refund); none for every other kind.
const ApplyRule* apply_rule(std::string_view kind);

// The noun of a document kind in sentences ("bill", "credit memo", "invoice",
// "vendor credit"); empty for every other kind.
std::string_view kind_label(std::string_view kind);

// Kinds whose total is the absolute sum of their receivable and payable
// lines (invoice, bill, credit_memo, vendor_credit); every other kind's total
// is the sum of its debits.
bool is_document_kind(std::string_view kind);

// "vendor" or "customer".
std::string_view party_word(Party party);

// The amount text of messages: "-" when negative, whole units without
// grouping, ".", two digits of cents (-1205 → "-12.05", 5 → "0.05").
std::string format_cents(std::int64_t cents);

// A signed integer of any size the ledger adds up, as plain digits.
std::string integer_text(__int128 value);

}  // namespace ledger
