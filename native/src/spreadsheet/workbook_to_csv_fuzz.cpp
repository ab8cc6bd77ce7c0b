// The whole conversion, readers and repair together, on any bytes.
#include "spreadsheet/fuzz_support.hpp"
#include "spreadsheet/workbook_to_csv.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)spreadsheet::workbook_to_csv(spreadsheet::fuzz_bytes(data, size));
  return 0;
}
