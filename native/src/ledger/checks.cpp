/*
 * Gives printed checks their numbers and takes them off the print queue. number_checks reads the
 * whole list into CheckNumber records before it opens a write, then passes them one by one to
 * number_one, which validates, sets the reference and deletes the queue row. The first refusal is
 * returned out of the write and stops the loop.
 */
#include "ledger/checks.hpp"

#include "app_state/app_state.hpp"
#include "ledger/closing.hpp"
#include "ledger/input.hpp"
#include "ledger/query.hpp"
#include "lib/records.hpp"
#include "lib/text.hpp"
#include "writes/write_path.hpp"

namespace ledger {

namespace {

lib::Status number_one(writes::Write& write, const CheckNumber& check) {
  // The trimmed text is what gets compared and stored, so " 0500 " counts as the present number
  // "0500".
  const std::string number(lib::trim_white_space(check.number));
  if (number.empty()) return lib::fail(kCheckNeedsNumberText);
  auto row = query_row(write, "SELECT kind, reference, date FROM transactions WHERE id = ?", params(check.id));
  if (!row) return row.failure();
  if (!*row) return lib::fail(kCheckGoneText);
  const json& saved = **row;
  const auto kind = saved["kind"].get<std::string>();
  if (kind != "expense" && kind != "paycheck" && kind != "bill_payment") return lib::fail(kNotACheckText);

  // Confirming the number a check already has changes nothing of the books,
  // so it is allowed in a closed period too.
  if (saved["reference"] != json(number)) {
    // A check with no reference yet also lands here, since null differs from any text. Its own
    // date is tested, not today's.
    if (auto closed = check_closing_date(write, {saved["date"].get<std::string>()}); !closed) return closed;
    if (auto set = execute(write, "UPDATE transactions SET reference = ? WHERE id = ?", params(number, check.id)); !set)
      return set.failure();
  }
  // Runs for a confirmed number as well, and deleting no row is no failure, so a check that isn't
  // queued can still be numbered.
  if (auto dequeued = execute(write, "DELETE FROM checks_to_print WHERE transaction_id = ?", params(check.id));
      !dequeued)
    return dequeued.failure();
  return {};
}

}  // namespace

lib::Result<CheckNumber> read_check_number(const json& value) {
  using C = CheckNumber;
  static const std::vector<lib::RecordField<C>> fields = {lib::integer_field("id", &C::id), lib::text_field("number", &C::number)};
  // Both fields are required; a record without `number` is refused before any write begins.
  return lib::read_record(value, "CheckNumber", fields, {"id", "number"});
}

lib::Result<json> number_checks(app_state::AppState& app, const lib::Args& args) {
  std::vector<CheckNumber> checks;
  for (const auto& element : args.json("checks")) {
    auto check = lib::read_record_arg(element, "checks", "number_checks", &read_check_number);
    if (!check) return check.failure();
    checks.push_back(std::move(*check));
  }
  return writes::gated_write(app, [&](writes::Write& write) -> lib::Result<json> {
    for (const auto& check : checks)  // each fully handled before the next
      if (auto numbered = number_one(write, check); !numbered) return numbered.failure();
    return json(nullptr);
  });
}

}  // namespace ledger
