/*
 * Turns the JSON of the stock forms into input structs. Each reader pairs JSON keys with struct
 * members in a table and names the keys that must be present; the readers for a change and a count
 * hand their lines to the matching line reader. Ranges, dates and rules between fields are left to
 * check_change and check_count.
 */
#include "inventory/input.hpp"

#include "lib/records.hpp"

namespace inventory {

using json = nlohmann::ordered_json;

lib::Result<StockLineInput> read_stock_line_input(const json& value) {
  using L = StockLineInput;
  // Built on the first call and shared by later ones.
  static const std::vector<lib::RecordField<L>> fields = {
      lib::integer_field("productId", &L::product_id),
      lib::number_field("quantity", &L::quantity),
      lib::optional_integer_field("accountId", &L::account_id),
      lib::optional_number_field("unitCost", &L::unit_cost),
      lib::optional_text_field("reason", &L::reason),
  };
  // accountId and unitCost are optional here because a build has neither; check_line demands them
  // for the kinds that need them.
  return lib::read_record(value, "StockLineInput", fields, {"productId", "quantity"});
}

lib::Result<StockChangeInput> read_stock_change_input(const json& value) {
  using C = StockChangeInput;
  static const std::vector<lib::RecordField<C>> fields = {
      lib::text_field("kind", &C::kind),
      lib::text_field("date", &C::date),
      lib::optional_text_field("memo", &C::memo),
      lib::record_list_field("lines", &C::lines, &read_stock_line_input),
  };
  return lib::read_record(value, "StockChangeInput", fields, {"kind", "date", "lines"});
}

lib::Result<CountLineInput> read_count_line_input(const json& value) {
  using L = CountLineInput;
  static const std::vector<lib::RecordField<L>> fields = {
      lib::integer_field("productId", &L::product_id),
      lib::number_field("counted", &L::counted),
  };
  return lib::read_record(value, "CountLineInput", fields, {"productId", "counted"});
}

lib::Result<CountInput> read_count_input(const json& value) {
  using C = CountInput;
  static const std::vector<lib::RecordField<C>> fields = {
      lib::text_field("date", &C::date),
      lib::optional_text_field("memo", &C::memo),
      lib::integer_field("accountId", &C::account_id),
      lib::record_list_field("lines", &C::lines, &read_count_line_input),
  };
  // The memo may be left out, but the account may not: every difference needs an offset account.
  return lib::read_record(value, "CountInput", fields, {"date", "accountId", "lines"});
}

}  // namespace inventory
