/*
 * Reads, writes and updates the header at the start of an encrypted company file, and derives the
 * file key of a shared company. Reading takes the raw bytes through both slots, checks each slot's
 * digest before its JSON is parsed, and picks the valid slot with the greater generation. Writing
 * goes the other way: the lock box becomes JSON, then a digest and padding make it a full slot,
 * which goes into a new file or over the slots of an existing one. The reader and the encoder
 * share one slot layout and size limit, so a change to either has to be made in both.
 */
#include "cipher/header.hpp"

#include <fcntl.h>
#include <openssl/core_names.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/sha.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/files.hpp"
#include "lib/strict_json.hpp"

namespace cipher {

namespace {

using json = nlohmann::ordered_json;

// Gives 64 digits, the high half of each byte first: 0xa7 becomes "a7". read_slot compares exactly
// 64 bytes in lower case, so the form is part of the file format.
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

// A missing key and a value of another type both give none, which the callers treat as an invalid
// record. An empty string counts as present.
std::optional<std::string> required_text(const json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// A missing key is none; a value of the wrong type makes the record invalid.
bool optional_text(const json& object, const char* key, std::optional<std::string>& out) {
  auto found = object.find(key);
  // Null counts as missing because unlock_to_json writes a holder without a label as null.
  if (found == object.end() || found->is_null()) return true;
  if (!found->is_string()) return false;
  out = found->get<std::string>();
  return true;
}

// One bad field or holder refuses the whole lock box, so a caller doesn't get a shortened list of
// holders. Keys it doesn't know are ignored.
std::optional<Unlock> unlock_from_json(const json& value) {
  if (!value.is_object()) return std::nullopt;
  Unlock unlock;
  auto key_id = required_text(value, "key_id");
  auto check = required_text(value, "check");
  if (!key_id || !check) return std::nullopt;
  unlock.key_id = *key_id;
  unlock.check = *check;
  if (!optional_text(value, "sync", unlock.sync)) return std::nullopt;
  // A record without "holders" is valid and has an empty list.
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

json unlock_to_json(const Unlock& unlock) {
  json holders = json::array();
  for (const auto& holder : unlock.holders) {
    json entry = json::object();
    entry["kind"] = holder.kind;
    entry["label"] = holder.label ? json(*holder.label) : json(nullptr);
    entry["salt"] = holder.salt;
    entry["wrapped"] = holder.wrapped;
    holders.push_back(std::move(entry));
  }
  json box = json::object();
  box["key_id"] = unlock.key_id;
  box["check"] = unlock.check;
  box["holders"] = std::move(holders);
  // Unlike a label, a missing sync is left out rather than written as null; optional_text reads
  // both forms as none.
  if (unlock.sync) box["sync"] = *unlock.sync;
  return box;
}

std::string system_error_text(int error) { return std::strerror(error); }

// Flushes the file's data to the disk, retrying an interrupted call.
bool flush_to_disk(int fd) {
  int result;
  do result = ::fsync(fd);
  while (result != 0 && errno == EINTR);
  return result == 0;
}

// Makes a new or renamed directory entry durable: the folder itself is synced.
bool flush_folder_of(const std::filesystem::path& path) {
  // A bare file name has an empty parent path, which can't be opened, so the current folder stands
  // for it.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool flushed = flush_to_disk(fd);
  ::close(fd);
  return flushed;
}

// Reads up to `size` bytes at `offset`, going on after short and interrupted
// reads; answers how many arrived, or -1 with errno set.
ssize_t read_at(int fd, std::uint8_t* data, std::size_t size, off_t offset) {
  std::size_t filled = 0;
  while (filled < size) {
    // After a short read the rest is asked for further on: if 1000 of 4096 bytes came, the next
    // call asks for 3096 at offset + 1000.
    const ssize_t got = ::pread(fd, data + filled, size - filled, offset + static_cast<off_t>(filled));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    // Zero means the end of the file: the count so far is returned, and the caller decides whether
    // it is enough.
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(filled);
}

bool write_at(int fd, const char* data, std::size_t size, off_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = ::pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    // A write that puts nothing ends the loop as a failure, since trying again might go on
    // forever.
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

// The index must be 0 or 1, as it picks the offset without a check. Whatever is wrong with a slot,
// the answer is none, so the caller can fall back on the other.
std::optional<std::pair<Unlock, std::uint64_t>> read_slot(const HeaderBytes& bytes, int index) {
  const std::uint8_t* slot = bytes.data() + kSlotOffsets[index];
  // The first line feed ends the JSON: the encoder writes it compactly, and JSON escapes a line
  // feed inside a text. A slot of zeros, like slot 1 of a fresh file, has none and is invalid.
  const void* newline = std::memchr(slot, '\n', kSlotSize);
  if (!newline) return std::nullopt;
  const std::size_t length = static_cast<const std::uint8_t*>(newline) - slot;
  // Keeps the digest inside the slot. The longest JSON allowed is 1951 bytes: 1951 + 1 for the
  // line feed + 64 for the digest is 2016, the slot's size.
  if (length >= kSlotSize - 64) return std::nullopt;
  const std::string digest = sha256_hex(slot, length);
  // Tested before parsing: a slot whose write was cut off no longer matches its digest and is
  // dropped here.
  if (std::memcmp(slot + length + 1, digest.data(), 64) != 0) return std::nullopt;
  const json value =
      lib::parse_marking_repeats(std::string_view(reinterpret_cast<const char*>(slot), length));
  if (value.is_discarded() || !value.is_object() || lib::any_repeats(value)) return std::nullopt;
  auto generation = value.find("generation");
  auto unlock = value.find("unlock");
  // A negative or fractional generation is refused, because the slots are ordered by comparing
  // unsigned numbers.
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
  // A tie is the usual state after an update, which leaves the same bytes in both slots; taking
  // slot 1 then makes slot 0 the next target.
  if (second && (!first || second->second >= first->second))
    return CurrentSlot{1, std::move(second->first), second->second};
  return CurrentSlot{0, std::move(first->first), first->second};
}

HeaderRead read_company_header(const std::filesystem::path& path) {
  using Kind = HeaderRead::Kind;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Tells apart why the open failed: a path whose status can't be read is Missing, while one
    // that exists but can't be opened, say for lack of permission, is NotCompanyFile.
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
  // Tested before the full header size is required, because a plain file is known by its first 16
  // bytes and may be shorter than 4096.
  if (std::memcmp(bytes.data(), kSqliteMagic, kSqliteMagicSize) == 0) return {Kind::Plain, {}};
  if (filled < kHeaderLineSize || std::memcmp(bytes.data(), kHeaderLine, kHeaderLineSize) != 0)
    return {Kind::NotCompanyFile, {}};
  if (filled < kHeaderSize) return {Kind::NotCompanyFile, {}};
  // The right first line isn't enough: with no valid slot there is nothing to unlock with, and the
  // file is reported as NotCompanyFile.
  auto current = read_lock_box(bytes);
  if (!current) return {Kind::NotCompanyFile, {}};
  return {Kind::Header, std::move(current->unlock)};
}

lib::Result<std::string> encode_lock_box(const Slot& slot) {
  json value = json::object();
  value["generation"] = slot.generation;
  value["unlock"] = unlock_to_json(slot.unlock);
  // Texts come from the database; bytes that aren't UTF-8 are written as
  // U+FFFD rather than failing the whole header.
  std::string encoded = value.dump(-1, ' ', false, json::error_handler_t::replace);
  // Taken before the line feed is added, so it covers the same bytes that read_slot hashes.
  const std::string digest =
      sha256_hex(reinterpret_cast<const std::uint8_t*>(encoded.data()), encoded.size());
  encoded += '\n';
  encoded += digest;
  if (encoded.size() > kSlotSize) return lib::fail("Too many passwords for this company file's header.");
  // Padding to the full size means that writing a slot also covers the tail of a longer lock box
  // that was there before.
  encoded.resize(kSlotSize, '\0');
  return encoded;
}

lib::Status write_company_header(const std::filesystem::path& path, const Unlock& unlock) {
  auto slot = encode_lock_box(Slot{1, unlock});
  if (!slot) return slot.failure();
  // Starting from zeros leaves slot 1 without a line feed, so it reads as invalid until the first
  // update. The line fills bytes 0 to 22, slot 0 bytes 64 to 2079 and slot 1 bytes 2080 to 4095.
  std::string header(kHeaderSize, '\0');
  header.replace(0, kHeaderLineSize, kHeaderLine);
  header.replace(kSlotOffsets[0], kSlotSize, *slot);
  auto failed = [&](int error) {
    return lib::fail("Couldn't write " + path.string() + ": " + system_error_text(error));
  };
  // Never over another file: a copy that is being built starts from nothing.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return failed(errno);
  lib::Status written = lib::write_all(fd, header);
  if (written && !flush_to_disk(fd)) written = failed(errno);
  else if (!written) written = lib::fail("Couldn't write " + path.string() + ": " + written.error());
  ::close(fd);
  if (!written) return written;
  if (!flush_folder_of(path)) return failed(errno);
  return {};
}

lib::Status update_header_slot(const std::filesystem::path& path, const Unlock& unlock) {
  auto failed = [&](const std::string& why) { return lib::fail("Couldn't update " + path.string() + ": " + why); };
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return failed(system_error_text(errno));
  // Closes the file on each return below, early failures included.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  HeaderBytes bytes{};
  const ssize_t got = read_at(fd, bytes.data(), bytes.size(), 0);
  if (got < 0) return failed(system_error_text(errno));
  if (static_cast<std::size_t>(got) < kHeaderSize) return failed("the file is too short to hold a header");
  if (std::memcmp(bytes.data(), kHeaderLine, kHeaderLineSize) != 0)
    return lib::fail(path.string() + " isn't an encrypted company file.");
  // Used when neither slot is valid: the lock box is then written as in a fresh header, with
  // generation 1 and slot 0 first.
  int target = 0;
  std::uint64_t generation = 1;
  // From a fresh file, slot 0 has generation 1, so generation 2 goes into slot 1 and then slot 0.
  // The next update finds a tie, takes slot 1 as current and writes generation 3 into slot 0
  // first.
  if (auto current = read_lock_box(bytes)) {
    target = 1 - current->index;
    generation = current->generation + 1;
  }
  auto slot = encode_lock_box(Slot{generation, unlock});
  if (!slot) return slot.failure();
  // The new lock box goes into the other slot first: a write cut off there
  // leaves the current one readable. Once it is on the disk, the previous
  // slot gets the same bytes, so a holder just removed (a password changed
  // because it leaked) no longer opens the file by the older slot.
  for (const int index : {target, 1 - target}) {
    if (!write_at(fd, slot->data(), slot->size(), static_cast<off_t>(kSlotOffsets[index])))
      return failed(system_error_text(errno));
    // The sync has to come before the next round: without it the disk could take both writes in
    // either order, and a power cut could damage both slots at once.
    if (!flush_to_disk(fd)) return failed(system_error_text(errno));
  }
  return {};
}

// With no holders the file key can't be unwrapped from the header; it comes from shared_file_key,
// and the check is there to prove it.
Unlock shared_unlock(const std::string& company_ref, const Key& file_key) {
  return Unlock{"shared " + company_ref, make_key_check(file_key), {}, company_ref};
}

// The same sync key gives the same file key each time, so the file key needn't be stored or
// wrapped.
Key shared_file_key(const Key& sync_key) {
  Key file_key;
  EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
  EVP_KDF_CTX* context = kdf ? EVP_KDF_CTX_new(kdf) : nullptr;
  // The context holds its own reference to the algorithm, so this one can be released at once;
  // freeing null does nothing.
  EVP_KDF_free(kdf);
  char digest[] = "SHA256";
  // The info is the header's first line without its line feed.
  std::string info(kHeaderLine, kHeaderLineSize - 1);
  // The header line takes part in the derivation: changing its text would change the key of each
  // shared company's file, and existing ones would no longer open.
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<std::uint8_t*>(sync_key.data()),
                                        sync_key.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, info.data(), info.size()),
      OSSL_PARAM_construct_end()};
  // A context that couldn't be created counts as a failed derivation, so file_key isn't returned
  // without having been filled.
  const bool derived = context && EVP_KDF_derive(context, file_key.data(), file_key.size(), params) == 1;
  EVP_KDF_CTX_free(context);  // wipes its copy of the key
  // HKDF over SHA-256 with a 32-byte output can't fail unless the library is
  // broken: a file keyed with anything else could never be opened again.
  if (!derived) stop_process("deriving a shared company's file key");
  return file_key;
}

SecretText hex_lower(const Key& key) {
  static constexpr char kDigits[] = "0123456789abcdef";
  SecretText text;
  // Room for all digits is reserved first, so the text doesn't grow into new memory and leave
  // parts of the key behind in the old.
  text.reserve(2 * key.size());
  for (std::size_t i = 0; i < key.size(); ++i) {
    text += kDigits[key[i] >> 4];
    text += kDigits[key[i] & 15];
  }
  return text;
}

}  // namespace cipher
