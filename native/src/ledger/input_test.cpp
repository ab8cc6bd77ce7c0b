// The strict readers of transaction records, the kinds table and the amount
// text of messages.
#include "ledger/input.hpp"

#include <gtest/gtest.h>

namespace ledger {
namespace {

using json = nlohmann::ordered_json;

// Answers an empty string for an accepted value, so a row that expects a refusal also fails when
// the reader lets its value through.
std::string problem_of(const json& value) {
  auto read = read_transaction_input(value);
  return read ? "" : read.error();
}

// Wraps one line in an otherwise complete transaction, so a refusal can come only from the line
// itself.
json with_line(json line) {
  return {{"date", "2025-01-02"}, {"splits", json::array({line})}};
}

// Members the reader doesn't know are skipped: `key` is text on the transaction and a number on a
// line, and neither causes a refusal.
TEST(LedgerInput, ReadsTypesAndDefaults) {
  auto read = read_transaction_input(json::parse(R"({
      "date": "2025-01-02", "key": "form's own", "reference": "",
      "splits": [{"accountId": 1, "amount": 1250, "quantity": 3, "taxable": null, "key": 7},
                 {"accountId": 2, "amount": -1250, "quantity": 2.5, "taxable": false, "unitPrice": null}]})"));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->kind, "journal");  // a missing kind is a journal entry
  EXPECT_EQ(read->reference, "");    // an empty text stays a text
  EXPECT_TRUE(read->applications.empty());
  EXPECT_TRUE(read->billed_lines.empty());
  ASSERT_EQ(read->splits.size(), 2u);
  EXPECT_EQ(read->splits[0].amount, 1250);
  // The whole number 3 is accepted where a floating value is stored; the reverse, 1250.0 for an
  // amount, is refused in the next test.
  EXPECT_EQ(read->splits[0].quantity, 3.0);
  // A null `taxable` reads as not given, while the false on the second line stays a value of its
  // own.
  EXPECT_FALSE(read->splits[0].taxable.has_value());
  EXPECT_EQ(read->splits[1].quantity, 2.5);
  EXPECT_EQ(read->splits[1].taxable, false);
  EXPECT_FALSE(read->splits[1].unit_price.has_value());
}

// Compares whole messages, so a change in the readers' wording or in the order they check fields
// shows up here.
TEST(LedgerInput, RefusesWithTheReadersWords) {
  struct Case {
    json value;
    std::string problem;
  };
  // A default covers an absent member, not a null one: `kind` and `applications` may be left out,
  // yet null is refused for both. Amounts must be written as integers, so 1e3 is refused although
  // it is whole. 9223372036854775808 is one above the largest signed 64-bit value, which makes it
  // a wrong value rather than a wrong type.
  const Case cases[] = {
      {json::object(), "missing field `date`"},  // date before splits
      {{{"date", "2025-01-02"}}, "missing field `splits`"},
      {{{"splits", json::array()}, {"date", 5}}, "invalid type: integer `5`, expected a string"},
      {{{"kind", nullptr}, {"date", "d"}, {"splits", json::array()}}, "invalid type: null, expected a string"},
      {{{"date", "d"}, {"splits", json::array()}, {"applications", nullptr}},
       "invalid type: null, expected a sequence"},
      {{{"date", "d"}, {"splits", json::object()}}, "invalid type: map, expected a sequence"},
      {{{"date", "d"}, {"splits", json::array({5})}}, "invalid type: integer `5`, expected struct SplitInput"},
      {with_line({{"accountId", 1}, {"amount", 1250.0}}), "invalid type: floating point `1250.0`, expected i64"},
      {with_line({{"accountId", 1}, {"amount", 1e3}}), "invalid type: floating point `1000.0`, expected i64"},
      {with_line(json::parse(R"({"accountId": 1, "amount": 9223372036854775808})")),
       "invalid value: integer `9223372036854775808`, expected i64"},
      {with_line({{"accountId", 1}}), "missing field `amount`"},
      {with_line({{"amount", 1}}), "missing field `accountId`"},
      {with_line({{"accountId", 1}, {"amount", 1}, {"quantity", "2"}}),
       "invalid type: string \"2\", expected f64"},
      {with_line({{"accountId", 1}, {"amount", 1}, {"taxable", 1}}), "invalid type: integer `1`, expected a boolean"},
      {{{"date", "d"}, {"splits", json::array()}, {"applications", json::array({{{"invoiceId", 1}}})}},
       "missing field `amount`"},
      {{{"date", "d"}, {"splits", json::array()}, {"billedLines", json::array({1.5})}},
       "invalid type: floating point `1.5`, expected i64"},
  };
  for (const auto& c : cases) EXPECT_EQ(problem_of(c.value), c.problem) << c.value.dump();

  // A paycheck line has its own reader, which words a missing field the same way.
  auto pay_line = read_paycheck_line_input({{"type", "earning"}, {"code", "regular"}, {"amount", 100}});
  ASSERT_FALSE(pay_line);
  EXPECT_EQ(pay_line.error(), "missing field `label`");
}

// The command form puts the argument and command names in front of the reader's own text, which
// follows the colon unchanged.
TEST(LedgerInput, CommandFormOfAReadersRefusal) {
  auto read = read_transaction_arg(json::object(), "txn", "save_transaction");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "invalid args `txn` for command `save_transaction`: missing field `date`");
}

TEST(LedgerKinds, ApplyingKindsAndDocumentWords) {
  struct Case {
    std::string kind;
    std::string target;  // empty: not an applying kind
    bool required;
    std::string noun;
  };
  // An empty noun means that `kind_label` answers empty text for that kind, as it does for a
  // payment or a journal entry.
  const Case cases[] = {
      {"payment", "invoice", false, ""},        {"credit_memo", "invoice", false, "credit memo"},
      {"refund", "credit_memo", true, ""},      {"bill_payment", "bill", true, ""},
      {"vendor_credit", "bill", false, "vendor credit"}, {"vendor_refund", "vendor_credit", true, ""},
      {"invoice", "", false, "invoice"},        {"bill", "", false, "bill"},
      {"journal", "", false, ""},               {"deposit", "", false, ""},
  };
  for (const auto& c : cases) {
    // A null rule means the kind applies to nothing. It is turned into empty text to match the
    // table, and `required` is then not compared.
    const ApplyRule* rule = apply_rule(c.kind);
    EXPECT_EQ(rule ? std::string(rule->target_kind) : "", c.target) << c.kind;
    if (rule) EXPECT_EQ(rule->required, c.required) << c.kind;
    EXPECT_EQ(kind_label(c.kind), c.noun) << c.kind;
  }
  // Every kind the ledger stores, plus the two it leaves to the inventory forms.
  EXPECT_EQ(transaction_kinds().size(), 16u);
  EXPECT_FALSE(find_kind("build")->stored_by_ledger);
  // A bill's main line credits what is owed to a vendor; an invoice's debits what a customer owes.
  EXPECT_EQ(find_kind("bill")->main_side, Side::Credit);
  EXPECT_EQ(find_kind("invoice")->main_side, Side::Debit);
  EXPECT_EQ(find_kind("paycheck")->party, Party::Employee);
}

TEST(LedgerInput, FormatsCents) {
  // -5 must keep its sign although its whole part is zero, and 5 needs a padding zero. INT64_MIN
  // has no positive counterpart in 64 bits, so its digits can't come from plain negation in that
  // type.
  const std::pair<std::int64_t, const char*> cases[] = {
      {-1205, "-12.05"}, {5, "0.05"}, {0, "0.00"}, {123456789, "1234567.89"}, {-5, "-0.05"},
      {INT64_MIN, "-92233720368547758.08"},
  };
  for (const auto& [cents, text] : cases) EXPECT_EQ(format_cents(cents), text);
}

}  // namespace
}  // namespace ledger
