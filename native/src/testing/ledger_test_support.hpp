#pragma once
// A company for the ledger's tests: a real company file opened as the current
// company of a test application, with a bank account, two customers, a vendor
// and an employee, and short ways to build transactions and call commands.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "app_state/app_state.hpp"
#include "sync/capture.hpp"
#include "testing/company_fixture.hpp"
#include "testing/test_app.hpp"

namespace ledger_testing {

using json = nlohmann::ordered_json;

// Accounts of the starter chart, and the ones the fixture adds.
inline constexpr std::int64_t kReceivable = 3, kPayable = 5, kSales = 11, kCogs = 13, kSupplies = 17;
inline constexpr std::int64_t kChecking = 100, kSavings = 101, kCard = 102, kDiscounts = 103, kInventory = 104;
// Payees.
inline constexpr std::int64_t kAnn = 1, kBea = 2, kVic = 3, kEve = 4;

inline json line(std::int64_t account, std::int64_t amount) { return {{"accountId", account}, {"amount", amount}}; }

inline json txn(const std::string& kind, const std::string& date, json lines) {
  return {{"kind", kind}, {"date", date}, {"splits", std::move(lines)}};
}

class LedgerCompany : public ::testing::Test {
 protected:
  void SetUp() override {
    company.exec(
        "INSERT INTO accounts (id, code, name, type, subtype, detail) VALUES "
        "(100, '1000', 'Checking', 'asset', 'bank', NULL), (101, '1010', 'Savings', 'asset', 'bank', NULL), "
        "(102, '2100', 'Credit Card', 'liability', 'credit_card', NULL), "
        "(103, '4100', 'Discounts', 'income', NULL, NULL), (104, '1200', 'Inventory', 'asset', NULL, 'inventory');"
        "INSERT INTO payees (id, name, is_customer, is_vendor, is_employee) VALUES "
        "(1, 'Ann', 1, 0, 0), (2, 'Bea', 1, 0, 0), (3, 'Vic', 0, 1, 0), (4, 'Eve', 0, 0, 1);");
    app->current_company.set(company.open_company());
  }

  // Turns on change capture, so every committed write leaves outbox rows.
  void capture_changes() {
    company.exec("UPDATE sync_state SET capture = 1");
    ASSERT_TRUE(syncing::install_capture_triggers(company.pool()));
  }

  app_state::Answer call(const std::string& command, json args) {
    auto answer = testing_support::call_command(*app, command, std::move(args));
    EXPECT_TRUE(answer) << command;
    return answer.value_or(app_state::Answer::failure("no answer"));
  }

  app_state::Answer save(const json& input, json id = nullptr, json also = nullptr) {
    json args = {{"id", id}, {"txn", input}};
    if (!also.is_null()) args["also"] = also;
    return call("save_transaction", args);
  }

  // Saves and answers the id; fails the test on a refusal.
  std::int64_t saved(const json& input, json id = nullptr) {
    auto answer = save(input, id);
    EXPECT_TRUE(answer.ok) << answer.value;
    return answer.ok ? answer.value.get<std::int64_t>() : 0;
  }

  // The failure text of a save, or "saved".
  std::string refusal(const json& input, json id = nullptr) {
    auto answer = save(input, id);
    return answer.ok ? "saved" : answer.value.get<std::string>();
  }

  // A command that answers an id: the id; fails the test on a refusal.
  std::int64_t id_from(const std::string& command, json args) {
    auto answer = call(command, std::move(args));
    EXPECT_TRUE(answer.ok && answer.value.is_number_integer()) << command << ": " << answer.value;
    return answer.ok && answer.value.is_number_integer() ? answer.value.get<std::int64_t>() : 0;
  }

  // The failure text of a command, or "done".
  std::string failure_of(const std::string& command, json args) {
    auto answer = call(command, std::move(args));
    return answer.ok ? "done" : answer.value.get<std::string>();
  }

  std::int64_t count(const std::string& from_where) { return company.number("SELECT COUNT(*) FROM " + from_where); }

  std::int64_t invoice(std::int64_t customer, const std::string& number, std::int64_t total,
                       const std::string& date = "2025-05-01") {
    json input = txn("invoice", date, {line(kReceivable, total), line(kSales, -total)});
    input["payeeId"] = customer;
    input["reference"] = number;
    return saved(input);
  }

  std::int64_t bill(std::int64_t amount, const std::string& date = "2025-05-01") {
    json input = txn("bill", date, {line(kPayable, -amount), line(kSupplies, amount)});
    input["payeeId"] = kVic;
    return saved(input);
  }

  json payment(std::int64_t customer, std::int64_t amount, json applications) {
    json input = txn("payment", "2025-05-10", {line(kChecking, amount), line(kReceivable, -amount)});
    input["payeeId"] = customer;
    input["applications"] = std::move(applications);
    return input;
  }

  json bill_payment(std::int64_t amount, json applications) {
    json input = txn("bill_payment", "2025-05-10", {line(kChecking, -amount), line(kPayable, amount)});
    input["payeeId"] = kVic;
    input["applications"] = std::move(applications);
    return input;
  }

  testing_support::TestCompany company;
  testing_support::TestApp app;
};

inline json apply(std::int64_t document, std::int64_t amount) { return {{"invoiceId", document}, {"amount", amount}}; }

}  // namespace ledger_testing
