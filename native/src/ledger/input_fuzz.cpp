// Fuzzes the strict readers of what a transaction save carries: the
// transaction with its lines and applications, a paycheck line, and the extra
// SQL writes (`also`) with their statement check; and the ledger's other
// records: a pay run with its paychecks, an ACH batch, a check number.
// Whatever a reader accepts is then used the way the store uses it first.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ledger/ach.hpp"
#include "ledger/checks.hpp"
#include "ledger/input.hpp"
#include "ledger/payroll.hpp"
#include "lib/args.hpp"
#include "writes/writes.hpp"

namespace {

using json = nlohmann::ordered_json;

void use(const ledger::TransactionInput& input) {
  (void)ledger::find_kind(input.kind);
  (void)ledger::apply_rule(input.kind);
  __int128 total = 0;
  for (const auto& split : input.splits) {
    (void)ledger::format_cents(split.amount);
    total += split.amount;
  }
  (void)ledger::integer_text(total);
  for (const auto& application : input.applications) (void)ledger::format_cents(application.amount);
}

void read_writes(const json& value) {
  auto writes = writes::read_writes(value);
  if (writes) (void)writes::check_writes(*writes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<lib::RepeatedKey> repeated;
  const json value = lib::parse_call_text(std::string_view(reinterpret_cast<const char*>(data), size), repeated);
  if (value.is_discarded()) return 0;
  if (auto input = ledger::read_transaction_input(value)) use(*input);
  (void)ledger::read_paycheck_line_input(value);
  if (auto run = ledger::read_pay_run_input(value))
    for (const auto& paycheck : run->paychecks) use(paycheck.txn);
  (void)ledger::read_ach_batch_input(value);
  (void)ledger::read_check_number(value);
  if (value.is_array()) read_writes(value);
  if (value.is_object()) {
    if (auto txn = value.find("txn"); txn != value.end()) {
      if (auto input = ledger::read_transaction_arg(*txn, "txn", "save_transaction")) use(*input);
    }
    if (auto also = value.find("also"); also != value.end()) read_writes(*also);
  }
  return 0;
}
