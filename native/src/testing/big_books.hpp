#pragma once
// Books of many transactions for the tests that need size (a conversion that
// takes long enough to be cut anywhere), and a digest of everything a company
// database holds, to tell whether two files hold the same books.
#include <cstdint>
#include <map>
#include <string>

#include "db/connection.hpp"

namespace big_books {

// Adds `count` journal transactions of two to four lines each, dated ten a
// day from 2015 on, with memos and a payee on every third one, in one
// database transaction. Fails the calling test on error.
void add_transactions(db::Connection& connection, int count);

struct TableDigest {
  std::int64_t rows = 0;
  std::string sha256;  // of every row's values, in a fixed order
  bool operator==(const TableDigest&) const = default;
};

// Every table's row count and digest, by table name.
std::map<std::string, TableDigest> digest_books(db::Connection& connection);

}  // namespace big_books
