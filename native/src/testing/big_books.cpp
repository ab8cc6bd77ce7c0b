/*
 * Fills a database with many predictable transactions and reduces a database to one SHA-256 per
 * table, so that two files can be compared without keeping their rows. The inserted values follow
 * from the loop index alone, apart from the ids the database supplies, so equal starting files get
 * equal books. digest_books lists the tables, scans each one and passes its rows through
 * digest_row into that table's hash. Both public functions work on the caller's connection and
 * report errors as gtest failures of the running test.
 */
#include "testing/big_books.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <vector>

namespace big_books {

namespace {

// A failed prepare is recorded as a test failure and gives an empty list, which the account check
// in add_transactions then stops on.
std::vector<std::int64_t> ids_of(db::Connection& connection, const std::string& sql) {
  std::vector<std::int64_t> ids;
  auto statement = connection.prepare(sql);
  EXPECT_TRUE(statement) << statement.error();
  if (!statement) return ids;
  while (true) {
    auto row = statement->step();
    if (!row || !*row) break;
    ids.push_back(statement->column_int64(0));
  }
  return ids;
}

// Feeds one row's values into the digest: each value's type, its length and
// its bytes, so no two different rows feed the same bytes.
void digest_row(EVP_MD_CTX* context, sqlite3_stmt* statement) {
  const int columns = sqlite3_column_count(statement);
  for (int column = 0; column < columns; ++column) {
    // The type goes first so that the integer 1 and the text "1" feed different bytes. A NULL
    // feeds this byte and nothing more.
    const unsigned char type = static_cast<unsigned char>(sqlite3_column_type(statement, column));
    EVP_DigestUpdate(context, &type, 1);
    if (type == SQLITE_INTEGER) {
      const sqlite3_int64 value = sqlite3_column_int64(statement, column);
      EVP_DigestUpdate(context, &value, sizeof value);
    } else if (type == SQLITE_FLOAT) {
      const double value = sqlite3_column_double(statement, column);
      EVP_DigestUpdate(context, &value, sizeof value);
    } else if (type != SQLITE_NULL) {
      const void* bytes = type == SQLITE_BLOB ? sqlite3_column_blob(statement, column)
                                              : static_cast<const void*>(sqlite3_column_text(statement, column));
      // Asked for after sqlite3_column_text, so it is the length of the UTF-8 text just fetched.
      // Fed before the bytes, it keeps the columns "ab", "c" apart from "a", "bc".
      const int length = sqlite3_column_bytes(statement, column);
      EVP_DigestUpdate(context, &length, sizeof length);
      EVP_DigestUpdate(context, bytes, static_cast<std::size_t>(length));
    }
  }
}

std::string hex_of(const unsigned char* digest, unsigned int length) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) out += std::string{hex[digest[i] >> 4], hex[digest[i] & 15]};
  return out;
}

}  // namespace

void add_transactions(db::Connection& connection, int count) {
  auto accounts = ids_of(connection, "SELECT id FROM accounts ORDER BY id LIMIT 6");
  // A transaction has up to four lines on consecutive accounts of this list, so four accounts are
  // the least that keeps its lines on different ones.
  ASSERT_GE(accounts.size(), 4u);
  ASSERT_TRUE(connection.exec("BEGIN"));
  for (int i = 0; i < 60; ++i)
    ASSERT_TRUE(connection.exec("INSERT INTO payees (name) VALUES ('Payee " + std::to_string(i) + "')"));
  auto payees = ids_of(connection, "SELECT id FROM payees ORDER BY id");
  auto transaction = connection.prepare(
      "INSERT INTO transactions (date, kind, memo, payee_id) VALUES (?1, 'journal', ?2, ?3)");
  auto split = connection.prepare("INSERT INTO splits (transaction_id, account_id, amount, memo) VALUES (?1, ?2, ?3, ?4)");
  ASSERT_TRUE(transaction) << transaction.error();
  ASSERT_TRUE(split) << split.error();
  for (int i = 0; i < count; ++i) {
    const int day = i / 10;
    char date[11];
    // Months have 28 days here, so every date is valid and a year is 336 days. Entry 3400 falls on
    // day 340: 2015 + 1, month 1 + 12 % 12, day 1 + 4, which is 2016-01-05. The buffer holds those
    // ten characters and the ending zero.
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", 2015 + day / 336, 1 + day / 28 % 12, 1 + day % 28);
    transaction->reset();
    ASSERT_TRUE(transaction->bind_text(1, date));
    ASSERT_TRUE(transaction->bind_text(2, "Entry " + std::to_string(i) + " for the books"));
    // The null is bound explicitly because SQLite keeps bound values across a reset; without it
    // the previous payee would stay on the next entries.
    ASSERT_TRUE(i % 3 == 0 ? transaction->bind_int64(3, payees[i % payees.size()]) : transaction->bind_null(3));
    ASSERT_TRUE(transaction->run());
    // Read before the splits go in, as each of those inserts changes the last rowid.
    const std::int64_t id = connection.last_insert_rowid();
    const int lines = 2 + i % 3;
    std::int64_t total = 0;
    for (int line = 0; line < lines; ++line) {
      // The last line takes the negated sum of the others, so every transaction adds up to zero.
      // Entry 1 has three lines: 137, 148 and -285.
      const std::int64_t amount = line + 1 < lines ? 100 + (i * 37 + line * 11) % 90000 : -total;
      total += amount;
      split->reset();
      ASSERT_TRUE(split->bind_int64(1, id));
      ASSERT_TRUE(split->bind_int64(2, accounts[(i + line) % accounts.size()]));
      ASSERT_TRUE(split->bind_int64(3, amount));
      ASSERT_TRUE(split->bind_text(4, "line " + std::to_string(line)));
      ASSERT_TRUE(split->run());
    }
  }
  ASSERT_TRUE(connection.exec("COMMIT"));
}

std::map<std::string, TableDigest> digest_books(db::Connection& connection) {
  std::map<std::string, TableDigest> digests;
  std::vector<std::string> tables;
  {
    // SQLite's own tables, such as sqlite_sequence, are listed too when the file has them, so a
    // difference there also counts.
    auto statement = connection.prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    EXPECT_TRUE(statement) << statement.error();
    if (!statement) return digests;
    while (true) {
      auto row = statement->step();
      if (!row || !*row) break;
      tables.push_back(statement->column_text(0));
    }
  }
  for (const auto& table : tables) {
    // A quote inside a name is doubled, so a"b becomes "a""b"; the closing quote is added in the
    // SELECT.
    std::string quoted = "\"";
    for (char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    // A whole-table scan reads rows in key order, the same in any copy of
    // the same rows.
    auto statement = connection.prepare("SELECT * FROM " + quoted + "\"");
    EXPECT_TRUE(statement) << statement.error();
    if (!statement) continue;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    // An empty table still gets an entry, with 0 rows and the hash of no bytes, so it differs from
    // a table that is absent.
    TableDigest digest;
    while (true) {
      auto row = statement->step();
      EXPECT_TRUE(row) << row.error();
      if (!row || !*row) break;
      digest_row(context, statement->handle());
      ++digest.rows;
    }
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, bytes, &length);
    EVP_MD_CTX_free(context);
    digest.sha256 = hex_of(bytes, length);
    digests[table] = std::move(digest);
  }
  return digests;
}

}  // namespace big_books
