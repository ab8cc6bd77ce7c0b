/*
 * Parses the operator's CSV into a list of rates and looks up the one that applies to a sale. read
 * loads the whole file and hands its text to parse, which checks each line in turn and gives up at
 * the first fault, so the caller gets a complete table or an error sentence, never part of a
 * table. rate_ppm then scans the rows and keeps the best match.
 */
#include "tax/rate_table.hpp"

#include <cctype>
#include <fstream>
#include <sstream>

namespace tax {

namespace {

// Dropping "\r" lets files with Windows line ends parse the same way.
std::string trimmed(const std::string& text) {
  const auto start = text.find_first_not_of(" \t\r");
  if (start == std::string::npos) return "";
  return text.substr(start, text.find_last_not_of(" \t\r") - start + 1);
}

// True for empty text too, which lets the ZIP prefix and tax code be left empty.
bool all_digits(const std::string& text) { return text.find_first_not_of("0123456789") == std::string::npos; }

// "5.3" as parts per million; at most four decimals, from 0 to 100.
std::optional<std::int64_t> percent_ppm(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const auto point = text.find('.');
  const std::string whole = text.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
  // The length limits also keep stoll in range. Both "5." and ".5" are refused.
  if (whole.empty() || whole.size() > 3 || !all_digits(whole) || !all_digits(fraction) || fraction.size() > 4 ||
      (point != std::string::npos && fraction.empty()))
    return std::nullopt;
  // One percent is 10,000 parts per million. The fraction is padded to four digits: "6.25" gives
  // 60,000 plus 2,500, so 62,500.
  const std::int64_t ppm = std::stoll(whole) * 10'000 + (fraction.empty() ? 0 : std::stoll((fraction + "000").substr(0, 4)));
  if (ppm > 1'000'000) return std::nullopt;
  return ppm;
}

std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, ',')) fields.push_back(trimmed(field));
  // getline yields nothing after a final comma, so "VA,,," would otherwise count three fields
  // instead of four.
  if (!line.empty() && line.back() == ',') fields.emplace_back();
  return fields;
}

}  // namespace

RateTable::Read RateTable::read(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return {std::nullopt, "Couldn't read the tax rate table " + file.string() + "."};
  std::stringstream text;
  text << in.rdbuf();
  return parse(text.str(), file.string());
}

RateTable::Read RateTable::parse(const std::string& text, const std::string& file_name) {
  RateTable table;
  std::stringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    // Counted before anything is skipped, so the number in an error matches the line in the file.
    ++number;
    line = trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    if (table.rates_.empty() && line.rfind("state", 0) == 0) continue;  // the column names
    const auto fault = [&](const std::string& why) {
      return Read{std::nullopt, "Line " + std::to_string(number) + " of " + file_name + ": " + why};
    };
    const auto fields = fields_of(line);
    if (fields.size() != 4) return fault("a rate needs four fields: state,zip_prefix,tax_code,rate.");
    Rate rate{fields[0], fields[1], fields[2], 0};
    // rate_ppm compares states exactly, so rows are stored in capitals and callers must pass
    // capitals.
    for (char& c : rate.state) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (rate.state.size() != 2 || !std::isalpha(static_cast<unsigned char>(rate.state[0])) ||
        !std::isalpha(static_cast<unsigned char>(rate.state[1])))
      return fault("the state must be a two-letter code such as VA.");
    if (rate.zip_prefix.size() > 5 || !all_digits(rate.zip_prefix))
      return fault("the ZIP prefix must be up to five digits, or empty for the whole state.");
    if (rate.tax_code.size() > 10 || !all_digits(rate.tax_code))
      return fault("the tax code must be a number such as 40030, or empty for every product.");
    const auto ppm = percent_ppm(fields[3]);
    if (!ppm) return fault("the rate must be a percentage from 0 to 100 such as 5.3.");
    rate.rate_ppm = *ppm;
    table.rates_.push_back(rate);
  }
  return {std::move(table), ""};
}

std::int64_t RateTable::rate_ppm(const std::string& state, const std::string& zip, const std::string& tax_code) const {
  if (tax_code == kNotTaxable) return 0;
  const Rate* best = nullptr;
  // A tax code is worth 10 and a prefix at most 5, so any row with a code outranks any row without
  // one: 40030 alone scores 10, prefix 232 alone scores 3.
  auto rank = [](const Rate& rate) { return (rate.tax_code.empty() ? 0 : 10) + static_cast<int>(rate.zip_prefix.size()); };
  for (const Rate& rate : rates_) {
    if (rate.state != state) continue;
    // A ZIP shorter than the prefix doesn't match, and an empty prefix matches any ZIP.
    if (zip.compare(0, rate.zip_prefix.size(), rate.zip_prefix) != 0) continue;
    if (!rate.tax_code.empty() && rate.tax_code != tax_code) continue;
    // On equal rank the earlier row stays.
    if (!best || rank(rate) > rank(*best)) best = &rate;
  }
  return best ? best->rate_ppm : 0;
}

}  // namespace tax
