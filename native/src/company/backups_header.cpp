/*
 * Builds the header that a backup of a protected company file starts with and puts it on disk.
 * copy_fresh_header reads the company file's header, fresh_header turns its lock box into JSON
 * followed by a digest and lays that into a zeroed block, and write_and_sync stores the block in
 * the target. Failures travel back as values, and the target's path is added to them in the last
 * step.
 */
#include "company/backups_header.hpp"

#include <fcntl.h>
#include <openssl/sha.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

namespace company {

namespace {

using ordered_json = nlohmann::ordered_json;

std::string sha256_hex(std::string_view text) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : digest) {
    hex += kHex[byte >> 4];
    hex += kHex[byte & 0x0F];
  }
  return hex;
}

// The slot's JSON, fields in their written order.
ordered_json slot_json(const cipher::Unlock& unlock) {
  ordered_json holders = ordered_json::array();
  for (const auto& holder : unlock.holders) {
    ordered_json entry = ordered_json::object();
    entry["kind"] = holder.kind;
    // A missing label is written as null, so the key is there for each holder, while a missing
    // sync below leaves its key out altogether.
    entry["label"] = holder.label ? ordered_json(*holder.label) : ordered_json(nullptr);
    entry["salt"] = holder.salt;
    entry["wrapped"] = holder.wrapped;
    holders.push_back(std::move(entry));
  }
  ordered_json box = ordered_json::object();
  box["key_id"] = unlock.key_id;
  box["check"] = unlock.check;
  box["holders"] = std::move(holders);
  if (unlock.sync) box["sync"] = *unlock.sync;
  ordered_json slot = ordered_json::object();
  slot["generation"] = 1;
  slot["unlock"] = std::move(box);
  return slot;
}

// Writes from offset 0 without truncating, so what an existing file holds past these bytes stays.
lib::Status write_and_sync(const std::filesystem::path& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return lib::fail(std::strerror(errno));
  std::size_t done = 0;
  // write may take fewer bytes than asked: done moves on by what it took and the next round sends
  // the rest.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close may set errno itself.
      const int error = errno;
      ::close(fd);
      return lib::fail(std::strerror(error));
    }
    done += static_cast<std::size_t>(n);
  }
  int synced;
  do synced = ::fsync(fd);
  while (synced != 0 && errno == EINTR);
  const int error = errno;
  ::close(fd);
  if (synced != 0) return lib::fail(std::strerror(error));
  return {};
}

}  // namespace

lib::Result<std::string> fresh_header(const cipher::Unlock& unlock) {
  const std::string text = slot_json(unlock).dump();
  // The digest covers the JSON alone, not the line break. Together they add 1 + 64 bytes, so JSON
  // longer than kSlotSize - 65 is refused.
  const std::string encoded = text + "\n" + sha256_hex(text);
  if (encoded.size() > cipher::kSlotSize) return lib::fail("the lock box doesn't fit in the header");
  std::string header(cipher::kHeaderSize, '\0');
  std::copy_n(cipher::kHeaderLine, cipher::kHeaderLineSize, header.begin());
  std::copy(encoded.begin(), encoded.end(),
            header.begin() + static_cast<std::ptrdiff_t>(cipher::kSlotOffsets[0]));
  return header;
}

lib::Status copy_fresh_header(const std::filesystem::path& company_path, const std::filesystem::path& target) {
  const auto read = cipher::read_company_header(company_path);
  if (!read.has_header()) return {};
  auto header = fresh_header(read.unlock);
  lib::Status written = header ? write_and_sync(target, *header) : lib::Status(header.failure());
  if (!written) return lib::fail("Couldn't write " + target.string() + ": " + written.error());
  return {};
}

}  // namespace company
