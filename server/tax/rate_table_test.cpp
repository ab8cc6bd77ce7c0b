/*
 * Checks the rate table through its public functions: one test parses a good table and looks up
 * rates in it, the other feeds faulty text and compares the exact error sentences. Both run over
 * arrays of cases, and the text is given in memory except for one read of a missing file.
 */
#include <gtest/gtest.h>

#include "tax/rate_table.hpp"

namespace tax {
namespace {

TEST(ServerTaxRates, TheMostSpecificRowDecides) {
  const auto read = RateTable::parse(
      "# Virginia and Texas\n"
      "state,zip_prefix,tax_code,rate\n"
      "VA,,,5.3\n"
      "va,232,,6\n"
      "VA,,40030,2.5\n"
      "TX,,,6.25\n"
      "TX,787,,8.25\n"
      "TX,78701,,8.2575\n",
      "rates.csv");
  // Stops the test here on a failure, since the lines below dereference the table.
  ASSERT_TRUE(read.table) << read.error;
  // Eight lines less the comment and the column names. The row written "va" counts, and the 23220
  // case finds it under "VA".
  EXPECT_EQ(read.table->size(), 6u);
  // ZIP 78750 matches prefix 787 but not 78701, so it shows that the longest prefix wins only
  // where it matches.
  const struct {
    const char* state;
    const char* zip;
    const char* code;
    std::int64_t ppm;
  } cases[] = {
      {"VA", "22301", "0", 53'000},      // the state's rate
      {"VA", "23220", "0", 60'000},      // a ZIP prefix over the state
      {"VA", "23220", "40030", 25'000},  // a product's code over a ZIP prefix
      {"VA", "22301", "2", 0},           // "Not taxable" needs no row
      {"TX", "78701", "0", 82'575},      // the longest prefix
      {"TX", "78750", "0", 82'500},
      {"TX", "75001", "1", 62'500},
      {"CA", "90001", "0", 0},  // no row: no tax
  };
  for (const auto& c : cases) EXPECT_EQ(read.table->rate_ppm(c.state, c.zip, c.code), c.ppm) << c.state << c.zip;
}

// The first case has a good line before the bad one, and still no table comes back.
TEST(ServerTaxRates, AFaultyLineStopsTheTableWithItsNumber) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"VA,,,5.3\nVA,232,6\n", "Line 2 of t.csv: a rate needs four fields: state,zip_prefix,tax_code,rate."},
      {"Virginia,,,5.3\n", "Line 1 of t.csv: the state must be a two-letter code such as VA."},
      {"VA,23a,,5.3\n", "Line 1 of t.csv: the ZIP prefix must be up to five digits, or empty for the whole state."},
      {"VA,,food,5.3\n", "Line 1 of t.csv: the tax code must be a number such as 40030, or empty for every product."},
      {"VA,,,5.3%\n", "Line 1 of t.csv: the rate must be a percentage from 0 to 100 such as 5.3."},
      {"VA,,,101\n", "Line 1 of t.csv: the rate must be a percentage from 0 to 100 such as 5.3."},
      {"VA,,,5.12345\n", "Line 1 of t.csv: the rate must be a percentage from 0 to 100 such as 5.3."},
  };
  for (const auto& c : cases) {
    const auto read = RateTable::parse(c.text, "t.csv");
    EXPECT_FALSE(read.table) << c.text;
    EXPECT_EQ(read.error, c.error);
  }
  // A file that can't be opened is reported without a line number.
  EXPECT_EQ(RateTable::read("/nonexistent/rates.csv").error, "Couldn't read the tax rate table /nonexistent/rates.csv.");
}

}  // namespace
}  // namespace tax
