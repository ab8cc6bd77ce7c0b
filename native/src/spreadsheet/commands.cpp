/*
 * Takes the bytes from the call and converts them, returning a failure of either step as it came,
 * message included.
 */
#include "spreadsheet/commands.hpp"

#include "spreadsheet/workbook_to_csv.hpp"

namespace spreadsheet {

lib::Result<nlohmann::ordered_json> spreadsheet_to_csv(const lib::Args& args) {
  auto bytes = args.file_bytes("bytes");
  if (!bytes) return bytes.failure();
  auto csv = workbook_to_csv(*bytes);
  if (!csv) return csv.failure();
  return nlohmann::ordered_json(std::move(*csv));
}

}  // namespace spreadsheet
