#pragma once
// Books for the stock-change and count tests: the ledger's test company with
// inventory on, a shrinkage and an opening-balance account, and a kit made of
// two materials; short ways to build inputs, call the commands and read back
// moves and stock-cost lines.
#include <cstdint>
#include <string>

#include "testing/ledger_test_support.hpp"

namespace inventory_testing {

using ledger_testing::json;

inline constexpr std::int64_t kShrinkage = 200, kOpeningEquity = 201;
// Products: a kit made of 2 bolts and half a tube of glue, its two
// materials, a service and a product with no materials.
inline constexpr std::int64_t kKit = 1, kBolt = 2, kGlue = 3, kInstall = 4, kLamp = 5;

// A list of one line written {line} reaches a json parameter as that line
// itself under clang (as a list under gcc): made a list again here.
inline json line_list(json lines) { return lines.is_object() ? json::array({std::move(lines)}) : lines; }

inline json stock_change(const std::string& kind, const std::string& date, json lines) {
  return {{"kind", kind}, {"date", date}, {"lines", line_list(std::move(lines))}};
}
inline json adjust(std::int64_t product, double quantity, json reason = nullptr) {
  return {{"productId", product}, {"quantity", quantity}, {"accountId", kShrinkage}, {"reason", std::move(reason)}};
}
inline json opening(std::int64_t product, double quantity, double unit_cost) {
  return {{"productId", product}, {"quantity", quantity}, {"accountId", kOpeningEquity}, {"unitCost", unit_cost}};
}
inline json built(std::int64_t product, double quantity) { return {{"productId", product}, {"quantity", quantity}}; }

class InventoryBooks : public ledger_testing::LedgerCompany {
 protected:
  void SetUp() override {
    LedgerCompany::SetUp();
    company.exec(
        "INSERT INTO accounts (id, code, name, type) VALUES (200, '6950', 'Inventory Shrinkage', 'expense'), "
        "(201, '3800', 'Opening Balance Equity', 'equity');"
        "INSERT INTO products (id, name, kind) VALUES (1, 'Kit', 'product'), (2, 'Bolt', 'material'), "
        "(3, 'Glue', 'material'), (4, 'Install', 'service'), (5, 'Lamp', 'product');"
        "INSERT INTO product_components (product_id, material_id, quantity) VALUES (1, 2, 2), (1, 3, 0.5);"
        "INSERT INTO settings (key, value) VALUES ('inventory', '1');");
  }

  static json change_args(const json& change, json id) { return {{"id", std::move(id)}, {"change", change}}; }
  std::int64_t saved_change(const json& change, json id = nullptr) {
    return id_from("save_stock_change", change_args(change, id));
  }
  std::string change_refusal(const json& change, json id = nullptr) {
    return failure_of("save_stock_change", change_args(change, id));
  }

  // "product kind quantity value" of each move of the transaction, by position.
  std::string moves_of(std::int64_t transaction) {
    return company.text(
        "SELECT group_concat(move, ', ') FROM (SELECT product_id || ' ' || kind || ' ' || quantity || ' ' || value "
        "AS move FROM stock_moves WHERE transaction_id = " + std::to_string(transaction) + " ORDER BY position)");
  }
  // "account amount" of each stock-cost line, with " #product" on inventory lines.
  std::string cost_lines_of(std::int64_t transaction) {
    return company.text(
        "SELECT group_concat(line, ', ') FROM (SELECT account_id || ' ' || amount || COALESCE(' #' || product_id, '') "
        "AS line FROM splits WHERE stock_cost = 1 AND transaction_id = " + std::to_string(transaction) +
        " ORDER BY account_id, product_id)");
  }
  double on_hand(std::int64_t product) {
    return std::stod(company.text("SELECT TOTAL(quantity) FROM stock_moves WHERE product_id = " +
                                  std::to_string(product)));
  }
  std::int64_t stock_value(std::int64_t product) {
    return company.number("SELECT COALESCE(SUM(value), 0) FROM stock_moves WHERE product_id = " +
                          std::to_string(product));
  }
  // Everything a stock change or count writes, to compare before and after a refusal.
  std::string books() {
    return company.text(
        "SELECT (SELECT group_concat(id || kind || date || IFNULL(memo, '-')) FROM transactions) || '|' || "
        "(SELECT group_concat(id || transaction_id || kind || quantity || value) FROM stock_moves) || '|' || "
        "(SELECT group_concat(id || account_id || amount) FROM splits) || '|' || "
        "(SELECT COUNT(*) FROM inventory_counts) || (SELECT COUNT(*) FROM inventory_count_lines)");
  }

  void close_books_through(const std::string& date) {
    company.exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('closing_date', '" + date + "')");
  }
};

}  // namespace inventory_testing
