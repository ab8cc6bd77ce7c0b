#include "db/fence.hpp"

#include <gtest/gtest.h>

#include <string>

#include "db/sql.hpp"
#include "lib/json_text.hpp"
#include "lib/text_blocks.hpp"

namespace {

using json = nlohmann::ordered_json;

db::Connection memory_connection() {
  auto connection = db::Connection::open(":memory:");
  EXPECT_TRUE(connection.ok()) << connection.error();
  return std::move(connection).value();
}

// The page's select writes its rows as text itself; that text must be, byte
// for byte, what the JSON library writes for the same rows as values.
std::string page_text(db::Connection& connection, const std::string& query) {
  auto rows = db::fenced_select(connection, query, json::array());
  EXPECT_TRUE(rows.ok()) << rows.error();
  return rows.ok() ? lib::json_text(*rows) : std::string();
}

std::string library_text(db::Connection& connection, const std::string& query) {
  auto rows = db::select(connection, query, json::array());
  EXPECT_TRUE(rows.ok()) << rows.error();
  return rows.ok() ? lib::json_text(*rows) : std::string();
}

TEST(PageSelectText, TextOfEveryKindIsWrittenAsTheJsonLibraryWritesIt) {
  auto connection = memory_connection();
  const char* values[] = {
      "'plain words, 2025-06-30'",
      "''",
      "'a \"quoted\" word'",
      "'a back\\slash'",
      "'line' || char(10) || 'feed, tab' || char(9) || 'and return' || char(13)",
      "'bell ' || char(7) || ' and delete ' || char(127)",
      "'café, 東京, 🙂'",
      "CAST(x'ff61' AS TEXT)",           // not UTF-8
      "CAST(x'61e282' AS TEXT)",         // cut off within a character
      "CAST(x'610062' AS TEXT)",         // a NUL inside
      "CAST(x'c0af' AS TEXT)",           // an overlong form
  };
  for (const char* value : values) {
    const std::string query = std::string("SELECT ") + value + " AS t, 1 AS n";
    EXPECT_EQ(page_text(connection, query), library_text(connection, query)) << value;
  }
}

// A sorted answer of several megabytes: past the first blocks of its text,
// through the memory given back while it is written.
TEST(PageSelectText, ALongSortedAnswerComesOutWhole) {
  auto connection = memory_connection();
  const std::string query =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
      "SELECT i AS id, printf('%04d-%02d-%02d', 2015 + i % 10, 1 + i % 12, 1 + i % 28) AS date, "
      "'Payee ' || (i % 3000) AS payee, CASE WHEN i % 7 = 0 THEN 'a \"memo\"' ELSE 'memo ' || i END AS memo, "
      "i * 37 % 90000 AS amount, CASE WHEN i % 5 = 0 THEN NULL ELSE 1.5 * i END AS rate "
      "FROM n ORDER BY date, i DESC";
  const std::string text = page_text(connection, query);
  EXPECT_GT(text.size(), lib::TextBlocks::kSmallBlockBytes * lib::TextBlocks::kSmallBlocks +
                             lib::TextBlocks::kMappedBlockBytes);
  EXPECT_TRUE(text == library_text(connection, query));
}

}  // namespace
