// Fuzzes the reader of "company.json", the recent companies: whatever it reads
// must write back out and read again as the same list. The input's bytes after
// a 0xFF byte are also used as a company path of any bytes, which the writer
// must take without failing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "company/recent.hpp"

namespace {

bool same(const company::RecentCompanies& a, const company::RecentCompanies& b) {
  if (a.last_path != b.last_path || a.recent.size() != b.recent.size()) return false;
  for (std::size_t i = 0; i < a.recent.size(); ++i) {
    const auto &x = a.recent[i], &y = b.recent[i];
    if (x.path != y.path || x.name != y.name || x.account != y.account || x.shared != y.shared) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto split = input.find('\xff');
  const auto read = company::parse_recent_file(std::string(input.substr(0, split)));
  if (!same(company::parse_recent_file(company::recent_file_text(read)), read)) __builtin_trap();
  if (split != std::string_view::npos) {
    auto with_path = read;
    with_path.last_path = std::string(input.substr(split + 1));
    with_path.recent.insert(with_path.recent.begin(), {*with_path.last_path, "Acme", std::nullopt, false});
    (void)company::recent_file_text(with_path);
  }
  return 0;
}
