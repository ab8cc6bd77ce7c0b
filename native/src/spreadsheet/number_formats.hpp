#pragma once
// Which number formats show a number as a date or a time. Workbooks store dates
// as plain serial numbers; only the cell's format says that one is a date.
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <string>
#include <vector>

namespace spreadsheet {

// Built-in format numbers that are dates or times (the same in every Excel
// format): 14 to 22, the East Asian 27 to 36 and 50 to 58, 45 to 47, and the
// Thai 71 to 81.
bool is_builtin_date_format(std::uint32_t id);

// Whether a format code shows dates or times: outside quoted text, escaped
// characters, fills and [colour]/[locale] brackets it uses a day, month, year,
// hour or second code ([h], [mm] and [ss] elapsed times count too).
bool is_date_format_code(std::string_view code);

// The formats of one workbook: its own codes by number, and for each cell
// style (the index cells refer to) whether it shows dates.
class DateStyles {
 public:
  void add_format(std::uint32_t id, std::string_view code) { custom_[id] = is_date_format_code(code); }
  // Cell styles are added in order; each names its number format.
  void add_style(std::uint32_t format_id) { styles_.push_back(is_date_format(format_id)); }
  bool is_date_style(std::uint64_t style) const { return style < styles_.size() && styles_[style]; }

 private:
  bool is_date_format(std::uint32_t id) const {
    auto found = custom_.find(id);
    return found != custom_.end() ? found->second : is_builtin_date_format(id);
  }
  std::unordered_map<std::uint32_t, bool> custom_;
  std::vector<bool> styles_;
};

}  // namespace spreadsheet
