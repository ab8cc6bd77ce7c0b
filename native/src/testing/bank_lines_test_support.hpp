#pragma once
// A company for the bank line tests: the ledger's test company, with short
// ways to build statement lines and read back what was stored.
#include <string>

#include "testing/ledger_test_support.hpp"

namespace bank_lines_testing {

using json = nlohmann::ordered_json;
using ledger_testing::kChecking;
using ledger_testing::kSavings;

// A statement line as the page sends it.
inline json imported(const std::string& external_id, std::int64_t amount, const std::string& date = "2025-03-03",
                     const std::string& description = "COFFEE") {
  return {{"date", date}, {"amount", amount}, {"description", description}, {"externalId", external_id}};
}

class BankLinesCompany : public ledger_testing::LedgerCompany {
 protected:
  // The command's answer, or its failure text as a JSON string.
  json answer(const std::string& command, json args) { return call(command, std::move(args)).value; }

  // "status|transaction id" of a line, "-" for no transaction; "gone" when
  // the line is not there.
  std::string line_state(std::int64_t id) {
    const std::string state = company.text("SELECT status || '|' || COALESCE(transaction_id, '-') FROM bank_lines WHERE id = " +
                                           std::to_string(id));
    return state.empty() ? "gone" : state;
  }

  // Inserts waiting lines with the given ids into the checking account.
  void waiting_lines(std::initializer_list<std::int64_t> ids) {
    for (auto id : ids)
      company.exec("INSERT INTO bank_lines (id, account_id, external_id, date, amount, description) VALUES (" +
                   std::to_string(id) + ", 100, 'csv:" + std::to_string(id) + "', '2025-03-03', -500, 'Line')");
  }
};

}  // namespace bank_lines_testing
