// The xls reader alone: every sheet of whatever it opens.
#include "spreadsheet/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  spreadsheet::read_every_sheet(spreadsheet::open_xls(spreadsheet::fuzz_bytes(data, size)));
  return 0;
}
