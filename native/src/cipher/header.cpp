#include "cipher/header.hpp"

#include <fcntl.h>
#include <openssl/sha.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include <nlohmann/json.hpp>

#include "company/strict_json.hpp"

namespace cipher {

namespace {

using json = nlohmann::ordered_json;

std::string sha256_hex(const std::uint8_t* data, std::size_t size) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(data, size, digest);
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char byte : digest) {
    out += digits[byte >> 4];
    out += digits[byte & 15];
  }
  return out;
}

std::optional<std::string> required_text(const json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// A missing key is none; a value of the wrong type makes the record invalid.
bool optional_text(const json& object, const char* key, std::optional<std::string>& out) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return true;
  if (!found->is_string()) return false;
  out = found->get<std::string>();
  return true;
}

std::optional<Unlock> unlock_from_json(const json& value) {
  if (!value.is_object()) return std::nullopt;
  Unlock unlock;
  auto key_id = required_text(value, "key_id");
  auto check = required_text(value, "check");
  if (!key_id || !check) return std::nullopt;
  unlock.key_id = *key_id;
  unlock.check = *check;
  if (!optional_text(value, "sync", unlock.sync)) return std::nullopt;
  if (auto holders = value.find("holders"); holders != value.end()) {
    if (!holders->is_array()) return std::nullopt;
    for (const auto& holder : *holders) {
      if (!holder.is_object()) return std::nullopt;
      LockedKey key;
      auto kind = required_text(holder, "kind");
      auto salt = required_text(holder, "salt");
      auto wrapped = required_text(holder, "wrapped");
      if (!kind || !salt || !wrapped || !optional_text(holder, "label", key.label)) return std::nullopt;
      key.kind = *kind;
      key.salt = *salt;
      key.wrapped = *wrapped;
      unlock.holders.push_back(std::move(key));
    }
  }
  return unlock;
}

}  // namespace

std::optional<std::pair<Unlock, std::uint64_t>> read_slot(const HeaderBytes& bytes, int index) {
  const std::uint8_t* slot = bytes.data() + kSlotOffsets[index];
  const void* newline = std::memchr(slot, '\n', kSlotSize);
  if (!newline) return std::nullopt;
  const std::size_t length = static_cast<const std::uint8_t*>(newline) - slot;
  if (length >= kSlotSize - 64) return std::nullopt;
  const std::string digest = sha256_hex(slot, length);
  if (std::memcmp(slot + length + 1, digest.data(), 64) != 0) return std::nullopt;
  const json value =
      company::parse_marking_repeats(std::string_view(reinterpret_cast<const char*>(slot), length));
  if (value.is_discarded() || !value.is_object() || company::any_repeats(value)) return std::nullopt;
  auto generation = value.find("generation");
  auto unlock = value.find("unlock");
  if (generation == value.end() || !generation->is_number_unsigned() || unlock == value.end())
    return std::nullopt;
  auto parsed = unlock_from_json(*unlock);
  if (!parsed) return std::nullopt;
  return std::make_pair(std::move(*parsed), generation->get<std::uint64_t>());
}

std::optional<CurrentSlot> read_lock_box(const HeaderBytes& bytes) {
  auto first = read_slot(bytes, 0);
  auto second = read_slot(bytes, 1);
  if (!first && !second) return std::nullopt;
  if (second && (!first || second->second >= first->second))
    return CurrentSlot{1, std::move(second->first), second->second};
  return CurrentSlot{0, std::move(first->first), first->second};
}

HeaderRead read_company_header(const std::filesystem::path& path) {
  using Kind = HeaderRead::Kind;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::error_code error;
    (void)std::filesystem::status(path, error);
    return {error ? Kind::Missing : Kind::NotCompanyFile, {}};
  }
  HeaderBytes bytes{};
  std::size_t filled = 0;
  bool failed = false;
  while (filled < kHeaderSize) {
    const ssize_t got = ::read(fd, bytes.data() + filled, kHeaderSize - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failed = true;
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  ::close(fd);
  if (failed || filled < kSqliteMagicSize) return {Kind::NotCompanyFile, {}};
  if (std::memcmp(bytes.data(), kSqliteMagic, kSqliteMagicSize) == 0) return {Kind::Plain, {}};
  if (filled < kHeaderLineSize || std::memcmp(bytes.data(), kHeaderLine, kHeaderLineSize) != 0)
    return {Kind::NotCompanyFile, {}};
  if (filled < kHeaderSize) return {Kind::NotCompanyFile, {}};
  auto current = read_lock_box(bytes);
  if (!current) return {Kind::NotCompanyFile, {}};
  return {Kind::Header, std::move(current->unlock)};
}

}  // namespace cipher
