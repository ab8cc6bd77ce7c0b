// Fuzzes the migration history check: the input becomes the rows of a company
// file's history table (versions and checksums of any type and size, as a
// damaged or foreign file may hold them), which the opener checks against the
// program's own scripts before it migrates anything.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "company/connect.hpp"
#include "db/connection.hpp"

namespace {

// Each row takes a tag byte, then: tag & 3 picks the version's type (integer,
// text, real, null), tag >> 2 is the checksum's length (its bytes follow, or
// the true checksum of the script of that version when the length is 63).
lib::Status insert_rows(db::Connection& connection, std::span<const std::uint8_t> input,
                        const std::vector<company::Migration>& scripts) {
  auto insert = connection.prepare("INSERT INTO _migration_history (version, description, success, checksum, "
                                   "execution_time) VALUES (?1, 'fuzz', 1, ?2, 0)");
  if (!insert) return insert.failure();
  while (input.size() >= 9) {
    const std::uint8_t tag = input[0];
    std::int64_t version = 0;
    std::memcpy(&version, input.data() + 1, sizeof version);
    input = input.subspan(9);
    switch (tag & 3) {
      case 0: (void)insert->bind_int64(1, version % 80); break;
      case 1: (void)insert->bind_text(1, std::to_string(version)); break;
      case 2: (void)insert->bind_double(1, static_cast<double>(version) / 7); break;
      default: (void)insert->bind_null(1); break;
    }
    const std::size_t length = tag >> 2;
    if (length == 63) {
      const company::Migration* script = &scripts.front();
      for (const auto& candidate : scripts)
        if (candidate.version == version % 80) script = &candidate;
      (void)insert->bind_blob(2, company::migration_checksum(script->sql));
    } else {
      const auto checksum = input.first(std::min(length, input.size()));
      (void)insert->bind_blob(2, checksum);
      input = input.subspan(checksum.size());
    }
    (void)insert->run();
    insert->reset();
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto scripts = company::migration_source();
  auto connection = db::Connection::open(":memory:");
  if (!connection) return 0;
  // The table as the migrator makes it, but without the column types' checks
  // that a foreign file needn't have.
  if (!connection->exec("CREATE TABLE _migration_history (version, description, installed_on, success, "
                        "checksum, execution_time)"))
    return 0;
  if (!insert_rows(*connection, {data, size}, scripts)) return 0;
  (void)company::check_migration_history(*connection, scripts);
  (void)connection->query_value("SELECT MAX(version) FROM _migration_history");
  return 0;
}
