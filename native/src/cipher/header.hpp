#pragma once
// The header of an encrypted company file: its first 4096 bytes, the line
// "Wendrosil company file\n" and two slots holding the lock box of the company
// key. A rewrite goes into the slot that isn't current with the next
// generation, so a write cut off halfway leaves the previous lock box readable.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cipher/keyed.hpp"
#include "lib/result.hpp"

namespace cipher {

inline constexpr std::size_t kHeaderSize = 4096;
inline constexpr std::size_t kSlotSize = 2016;
inline constexpr std::size_t kSlotOffsets[2] = {64, 2080};
// The first line of an encrypted company file (23 bytes with its line feed).
inline constexpr char kHeaderLine[] = "Wendrosil company file\n";
inline constexpr std::size_t kHeaderLineSize = sizeof(kHeaderLine) - 1;
// "SQLite format 3" and a zero byte: the start of a plain company file.
inline constexpr char kSqliteMagic[] = "SQLite format 3";
inline constexpr std::size_t kSqliteMagicSize = 16;

// One wrapped copy of the company key.
struct LockedKey {
  std::string kind;  // "password", "account" or "recovery"
  std::optional<std::string> label;
  std::string salt;
  std::string wrapped;
};

// The lock box: which key the file needs, how to prove it, and who can unlock it.
struct Unlock {
  std::string key_id;
  std::string check;
  std::vector<LockedKey> holders;
  std::optional<std::string> sync;  // a shared company's reference
};

struct HeaderRead {
  enum class Kind { Missing, Plain, NotCompanyFile, Header };
  Kind kind = Kind::Missing;
  Unlock unlock;  // only for Header

  bool has_header() const { return kind == Kind::Header; }
};

// Reads at most the first 4096 bytes; never writes and never fails.
HeaderRead read_company_header(const std::filesystem::path& path);

using HeaderBytes = std::array<std::uint8_t, kHeaderSize>;

struct CurrentSlot {
  int index = 0;
  Unlock unlock;
  std::uint64_t generation = 0;
};

// One slot's lock box and generation when the slot is valid.
std::optional<std::pair<Unlock, std::uint64_t>> read_slot(const HeaderBytes& bytes, int index);
// The valid slot with the greater generation (slot 1 on a tie), or none.
std::optional<CurrentSlot> read_lock_box(const HeaderBytes& bytes);

// What one slot holds.
struct Slot {
  std::uint64_t generation = 1;
  Unlock unlock;
};

// The slot's 2016 bytes: its compact JSON, a line feed, the JSON's SHA-256 in
// lower-case hex, zeros. Fails with "Too many passwords for this company
// file's header." when that doesn't fit.
lib::Result<std::string> encode_lock_box(const Slot& slot);

// Creates the file (failing when it exists) holding only a fresh header: the
// lock box in slot 0 with generation 1, slot 1 zero. The file and its folder
// are synced to the disk. Failure: "Couldn't write {}: {}".
lib::Status write_company_header(const std::filesystem::path& path, const Unlock& unlock);

// Writes the lock box into the slot of an encrypted company file that isn't
// current, with the next generation, and syncs it; then the same bytes over
// the previous slot, so only the new lock box's holders open the file.
// Nothing else of the file is touched, so open connections go on undisturbed.
lib::Status update_header_slot(const std::filesystem::path& path, const Unlock& unlock);

// The lock box of a shared company's file: key id "shared <ref>", the file
// key's check, no holders, the ref as sync.
Unlock shared_unlock(const std::string& company_ref, const Key& file_key);

// The SQLCipher key of a shared company's file: HKDF-SHA256 of the company's
// sync key, no salt, the header's first line without its line feed as info.
Key shared_file_key(const Key& sync_key);

// The key as 64 lower-case hex digits, high half of each byte first.
SecretText hex_lower(const Key& key);

}  // namespace cipher
