#pragma once
// Test books for the stock engine's tests: a real company file with an
// inventory account, the chart's Cost of Goods Sold account and helpers that
// write products, transactions and moves with chosen ids, then run the
// engine inside a real write.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app_state/sync_wake.hpp"
#include "lib/result.hpp"
#include "testing/company_fixture.hpp"
#include "writes/write_path.hpp"

namespace stock_testing {

inline constexpr std::int64_t kInventory = 9001;  // asset, detail inventory
inline constexpr std::int64_t kCogs = 13;          // the chart's Cost of Goods Sold
inline constexpr std::int64_t kSupplies = 9003;    // an ordinary expense account
inline constexpr std::int64_t kShrinkage = 9004;   // an adjustment's offset account

class StockBooks : public ::testing::Test {
 protected:
  void SetUp() override {
    books.exec(
        "INSERT INTO accounts (id, name, type, detail) VALUES (9001, 'Inventory', 'asset', "
        "'inventory');"
        "INSERT INTO accounts (id, name, type) VALUES (9003, 'Supplies', 'expense');"
        "INSERT INTO accounts (id, name, type) VALUES (9004, 'Shrinkage', 'expense');"
        "INSERT OR REPLACE INTO settings (key, value) VALUES ('inventory', '1');");
  }

  void product(std::int64_t id, const std::string& kind = "product",
               const std::string& cost = "NULL") {
    books.exec("INSERT INTO products (id, name, kind, cost) VALUES (" + std::to_string(id) +
               ", 'Item " + std::to_string(id) + "', '" + kind + "', " + cost + ")");
  }

  void component(std::int64_t product_id, std::int64_t material_id, double quantity) {
    books.exec("INSERT INTO product_components (product_id, material_id, quantity) VALUES (" +
               std::to_string(product_id) + ", " + std::to_string(material_id) + ", " +
               std::to_string(quantity) + ")");
  }

  void transaction(std::int64_t id, const std::string& date, const std::string& kind = "journal") {
    books.exec("INSERT INTO transactions (id, kind, date) VALUES (" + std::to_string(id) + ", '" +
               kind + "', '" + date + "')");
  }

  // A move written as stored, without the engine.
  void move(std::int64_t id, std::int64_t transaction_id, std::int64_t position,
            std::int64_t product_id, const std::string& kind, double quantity, std::int64_t value,
            const std::string& build_of = "NULL", const std::string& offset = "NULL") {
    books.exec("INSERT INTO stock_moves (id, transaction_id, position, product_id, kind, quantity, "
               "value, build_of, offset_account_id) VALUES (" +
               std::to_string(id) + ", " + std::to_string(transaction_id) + ", " +
               std::to_string(position) + ", " + std::to_string(product_id) + ", '" + kind +
               "', " + std::to_string(quantity) + ", " + std::to_string(value) + ", " + build_of +
               ", " + offset + ")");
  }

  void setting(const std::string& key, const std::string& value) {
    books.exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('" + key + "', '" + value +
               "')");
  }

  // Runs `work` inside one write and commits it when it succeeds; a failure
  // drops the write and is answered.
  lib::Status in_write(const std::function<lib::Status(writes::Write&)>& work) {
    auto write = writes::begin_write(books.pool());
    if (!write) return write.failure();
    if (auto status = work(*write); !status) return status;
    return writes::commit_write(std::move(*write), wake);
  }

  std::int64_t value_of(std::int64_t move_id) {
    return books.number("SELECT value FROM stock_moves WHERE id = " + std::to_string(move_id));
  }

  // "account:amount" for each stock-cost line of the transaction, with
  // ":product" for inventory lines, in id order.
  std::vector<std::string> cost_lines(std::int64_t transaction_id) {
    const std::string rows = books.text(
        "SELECT group_concat(line, ' ') FROM (SELECT account_id || ':' || amount || "
        "COALESCE(':' || product_id, '') AS line FROM splits WHERE stock_cost = 1 AND "
        "transaction_id = " +
        std::to_string(transaction_id) + " ORDER BY id)");
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < rows.size()) {
      auto end = rows.find(' ', start);
      if (end == std::string::npos) end = rows.size();
      lines.push_back(rows.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }

  testing_support::TestCompany books;
  app_state::SyncWake wake;
};

}  // namespace stock_testing
