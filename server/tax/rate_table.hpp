#pragma once
// The sales-tax rates the operator gives the server (--tax-rates FILE), for
// /api/tax/calculate. One rate per line of a CSV file:
//
//   state,zip_prefix,tax_code,rate
//   VA,,,5.3
//   VA,232,,6
//   VA,,40030,2.5
//
// `state` is the two-letter code of the state the goods go to; `zip_prefix`
// the start of its ZIP code (empty: the whole state); `tax_code` a product
// tax code (empty: every product); `rate` a percentage. A line's rate is the
// most specific row that matches it: a row for its tax code before a row
// for every product, then the longest ZIP prefix. No matching row: 0. The
// code the app marks "Not taxable" (2) is never taxed.
// Blank lines and lines starting with "#" are skipped, and so is a first
// line that names the columns.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tax {

inline constexpr const char* kNotTaxable = "2";

struct Rate {
  std::string state;
  std::string zip_prefix;
  std::string tax_code;
  std::int64_t rate_ppm = 0;  // parts per million: 5.3% is 53,000
};

class RateTable {
 public:
  struct Read;
  // Reads the file; on a fault, the sentence saying which line and why.
  static Read read(const std::filesystem::path& file);
  static Read parse(const std::string& text, const std::string& file_name);

  std::int64_t rate_ppm(const std::string& state, const std::string& zip, const std::string& tax_code) const;
  std::size_t size() const { return rates_.size(); }

 private:
  std::vector<Rate> rates_;
};

struct RateTable::Read {
  std::optional<RateTable> table;
  std::string error;
};

}  // namespace tax
