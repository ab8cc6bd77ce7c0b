// The compound-file directory repair, and the reader on what it gives.
#include "spreadsheet/cfb.hpp"
#include "spreadsheet/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto bytes = spreadsheet::fuzz_bytes(data, size);
  auto repaired = spreadsheet::repair_cfb_directory(bytes);
  if (!repaired) return 0;
  auto file = spreadsheet::CompoundFile::open(*repaired);
  if (!file) return 0;
  for (const char16_t* name : {u"Workbook", u"Book", u"EncryptedPackage"})
    if (auto stream = file->find_stream(name)) (void)file->read_stream(*stream);
  return 0;
}
