#pragma once
// The header of an encrypted company file: its first 4096 bytes, the line
// "Wendrosil company file\n" and two slots holding the lock box of the company
// key. Reading only; writing headers comes with whole-file encryption.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

}  // namespace cipher
