#include "ledger/input.hpp"

#include <algorithm>
#include <functional>
#include <set>

#include "lib/args.hpp"

namespace ledger {

using json = nlohmann::ordered_json;

namespace {

// --- Reading one value ------------------------------------------------------
// Each answers the reader's description of a value that does not fit, or
// empty when it fits.

std::string integer_problem(const json& value) {
  return lib::describe_mismatch(value, lib::ArgType::Integer);
}

std::string number_problem(const json& value) {
  if (value.is_number()) return "";
  // The integer reader words a mismatch as "…, expected i64"; a number field
  // expects f64.
  std::string problem = integer_problem(value);
  if (problem.ends_with("i64")) problem.replace(problem.size() - 3, 3, "f64");
  return problem;
}

std::string text_problem(const json& value) { return lib::describe_mismatch(value, lib::ArgType::Text); }
std::string boolean_problem(const json& value) {
  return lib::describe_mismatch(value, lib::ArgType::Boolean);
}

// --- Records ----------------------------------------------------------------

template <class Record>
struct Field {
  std::string_view key;
  std::function<std::string(const json&, Record&)> read;
};

template <class Record>
Field<Record> text(std::string_view key, std::string Record::*member) {
  return {key, [member](const json& value, Record& record) {
            auto problem = text_problem(value);
            if (problem.empty()) record.*member = value.get<std::string>();
            return problem;
          }};
}

template <class Record>
Field<Record> optional_text(std::string_view key, std::optional<std::string> Record::*member) {
  return {key, [member](const json& value, Record& record) {
            if (value.is_null()) return std::string();
            auto problem = text_problem(value);
            if (problem.empty()) record.*member = value.get<std::string>();
            return problem;
          }};
}

template <class Record>
Field<Record> integer(std::string_view key, std::int64_t Record::*member) {
  return {key, [member](const json& value, Record& record) {
            auto problem = integer_problem(value);
            if (problem.empty()) record.*member = value.get<std::int64_t>();
            return problem;
          }};
}

template <class Record>
Field<Record> optional_integer(std::string_view key, std::optional<std::int64_t> Record::*member) {
  return {key, [member](const json& value, Record& record) {
            if (value.is_null()) return std::string();
            auto problem = integer_problem(value);
            if (problem.empty()) record.*member = value.get<std::int64_t>();
            return problem;
          }};
}

template <class Record>
Field<Record> optional_number(std::string_view key, std::optional<double> Record::*member) {
  return {key, [member](const json& value, Record& record) {
            if (value.is_null()) return std::string();
            auto problem = number_problem(value);
            if (problem.empty()) record.*member = value.get<double>();
            return problem;
          }};
}

template <class Record>
Field<Record> optional_boolean(std::string_view key, std::optional<bool> Record::*member) {
  return {key, [member](const json& value, Record& record) {
            if (value.is_null()) return std::string();
            auto problem = boolean_problem(value);
            if (problem.empty()) record.*member = value.get<bool>();
            return problem;
          }};
}

// A list of records read by `read_element`; null is refused (lists have a
// default, or are required).
template <class Record, class Element>
Field<Record> record_list(std::string_view key, std::vector<Element> Record::*member,
                          lib::Result<Element> (*read_element)(const json&)) {
  return {key, [member, read_element](const json& value, Record& record) {
            if (!value.is_array()) return lib::describe_mismatch(value, lib::ArgType::RecordList);
            std::vector<Element> elements;
            for (const auto& element : value) {
              auto read = read_element(element);
              if (!read) return read.error();
              elements.push_back(std::move(*read));
            }
            record.*member = std::move(elements);
            return std::string();
          }};
}

template <class Record>
Field<Record> integer_list(std::string_view key, std::vector<std::int64_t> Record::*member) {
  return {key, [member](const json& value, Record& record) {
            auto problem = lib::describe_mismatch(value, lib::ArgType::IntegerList);
            if (problem.empty()) record.*member = value.get<std::vector<std::int64_t>>();
            return problem;
          }};
}

// Walks the object's keys in their order, reading the listed ones, then
// reports the first missing required key.
template <class Record>
lib::Result<Record> read_record(const json& value, std::string_view name,
                                const std::vector<Field<Record>>& fields,
                                std::initializer_list<std::string_view> required) {
  if (!value.is_object()) return lib::fail(lib::describe_mismatch(value, lib::ArgType::Record, name));
  Record record;
  std::set<std::string_view> seen;
  for (const auto& item : value.items()) {
    const std::string& key = item.key();
    auto field = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.key == key; });
    if (field == fields.end()) continue;
    if (auto problem = field->read(item.value(), record); !problem.empty()) return lib::fail(problem);
    seen.insert(field->key);
  }
  for (auto key : required)
    if (!seen.contains(key)) return lib::fail("missing field `" + std::string(key) + "`");
  return record;
}

}  // namespace

lib::Result<SplitInput> read_split_input(const json& value) {
  using S = SplitInput;
  static const std::vector<Field<S>> fields = {
      integer("accountId", &S::account_id),
      integer("amount", &S::amount),
      optional_text("memo", &S::memo),
      optional_number("quantity", &S::quantity),
      optional_integer("unitPrice", &S::unit_price),
      optional_boolean("taxable", &S::taxable),
      optional_integer("taxRateId", &S::tax_rate_id),
      optional_integer("productId", &S::product_id),
      optional_integer("projectId", &S::project_id),
      optional_integer("track1Id", &S::track1_id),
      optional_integer("track2Id", &S::track2_id),
      optional_integer("billableCustomerId", &S::billable_customer_id),
      optional_integer("billedInvoiceId", &S::billed_invoice_id),
      optional_integer("billedCostId", &S::billed_cost_id),
      optional_integer("billedTimeId", &S::billed_time_id),
      optional_integer("poLineId", &S::po_line_id),
      optional_number("poQuantity", &S::po_quantity),
      optional_integer("id", &S::id),
  };
  return read_record(value, "SplitInput", fields, {"accountId", "amount"});
}

lib::Result<ApplicationInput> read_application_input(const json& value) {
  using A = ApplicationInput;
  static const std::vector<Field<A>> fields = {
      integer("invoiceId", &A::invoice_id),
      integer("amount", &A::amount),
  };
  return read_record(value, "ApplicationInput", fields, {"invoiceId", "amount"});
}

lib::Result<TransactionInput> read_transaction_input(const json& value) {
  using T = TransactionInput;
  static const std::vector<Field<T>> fields = {
      text("kind", &T::kind),
      text("date", &T::date),
      optional_text("reference", &T::reference),
      optional_text("memo", &T::memo),
      optional_integer("payeeId", &T::payee_id),
      optional_text("dueDate", &T::due_date),
      optional_text("shipTo", &T::ship_to),
      optional_text("delivery", &T::delivery),
      optional_text("noTaxReason", &T::no_tax_reason),
      optional_text("taxState", &T::tax_state),
      record_list("splits", &T::splits, &read_split_input),
      record_list("applications", &T::applications, &read_application_input),
      optional_integer("bankLineId", &T::bank_line_id),
      integer_list("billedLines", &T::billed_lines),
  };
  // A missing kind stays "journal", missing lists stay empty.
  return read_record(value, "TransactionInput", fields, {"date", "splits"});
}

lib::Result<PaycheckLineInput> read_paycheck_line_input(const json& value) {
  using P = PaycheckLineInput;
  static const std::vector<Field<P>> fields = {
      text("type", &P::type),
      text("code", &P::code),
      text("label", &P::label),
      optional_integer("payItemId", &P::pay_item_id),
      optional_number("hours", &P::hours),
      integer("amount", &P::amount),
  };
  return read_record(value, "PaycheckLineInput", fields, {"type", "code", "label", "amount"});
}

lib::Failure command_args_failure(std::string_view key, std::string_view command,
                                  std::string_view problem) {
  return lib::fail("invalid args `" + std::string(key) + "` for command `" + std::string(command) +
                   "`: " + std::string(problem));
}

lib::Result<TransactionInput> read_transaction_arg(const json& value, std::string_view key,
                                                   std::string_view command) {
  auto input = read_transaction_input(value);
  if (!input) return command_args_failure(key, command, input.error());
  return input;
}

// --- Kinds ------------------------------------------------------------------

const std::vector<KindInfo>& transaction_kinds() {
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

const KindInfo* find_kind(std::string_view kind) {
  for (const auto& info : transaction_kinds())
    if (info.kind == kind) return &info;
  return nullptr;
}

const ApplyRule* apply_rule(std::string_view kind) {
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

std::string_view kind_label(std::string_view kind) {
  if (kind == "bill") return "bill";
  if (kind == "credit_memo") return "credit memo";
  if (kind == "invoice") return "invoice";
  if (kind == "vendor_credit") return "vendor credit";
  return "";
}

bool is_document_kind(std::string_view kind) { return !kind_label(kind).empty(); }

std::string_view party_word(Party party) { return party == Party::Vendor ? "vendor" : "customer"; }

std::string integer_text(__int128 value) {
  if (value == 0) return "0";
  const bool negative = value < 0;
  unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(value)
                                         : static_cast<unsigned __int128>(value);
  std::string digits;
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
  std::string fraction = std::to_string(magnitude % 100);
  if (fraction.size() < 2) fraction.insert(0, "0");
  return (negative ? "-" : "") + std::to_string(magnitude / 100) + "." + fraction;
}

}  // namespace ledger
