#pragma once
// Keyed encryption: every secret the program keeps or sends under a 32-byte
// key is sealed with XChaCha20-Poly1305 as nonce (24 bytes), ciphertext and
// tag (16 bytes), with no associated data. Also the key check that proves a
// key without storing it, the random source every key, nonce and salt comes
// from, strict base64, and the buffers that wipe secrets when they go.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cipher {

inline constexpr std::size_t kKeySize = 32;
inline constexpr std::size_t kNonceSize = 24;
inline constexpr std::size_t kTagSize = 16;
// A sealed value is always this much longer than its plaintext.
inline constexpr std::size_t kSealOverhead = kNonceSize + kTagSize;

// Overwrites the bytes with zeros in a way the compiler can't leave out.
void wipe_bytes(void* data, std::size_t size);

// An allocator whose memory is wiped before it goes back to the heap, so a
// container of secrets leaves nothing behind when it grows, shrinks or dies.
template <class T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() noexcept = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}
  T* allocate(std::size_t count) { return std::allocator<T>().allocate(count); }
  void deallocate(T* data, std::size_t count) noexcept {
    wipe_bytes(data, count * sizeof(T));
    std::allocator<T>().deallocate(data, count);
  }
  template <class U>
  bool operator==(const WipingAllocator<U>&) const noexcept { return true; }
};

// Bytes that are secret (an opened value, a key's encoded form).
using SecretBytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;
// Text that is secret (a key written as hex). Kept longer than the inline
// buffer of a short string, so its bytes always live in wiped memory.
using SecretText = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;

// The one buffer for a 32-byte key: company keys, keys derived from
// passwords, file keys. Its bytes are wiped when it is destroyed or
// overwritten, on every path.
class Key {
 public:
  Key() noexcept = default;
  Key(const Key& other) noexcept : bytes_(other.bytes_) {}
  Key& operator=(const Key& other) noexcept {
    if (this != &other) {
      wipe();
      bytes_ = other.bytes_;
    }
    return *this;
  }
  ~Key() { wipe(); }

  // The key in exactly 32 bytes, else none.
  static std::optional<Key> from_bytes(std::span<const std::uint8_t> bytes);

  std::uint8_t* data() noexcept { return bytes_.data(); }
  const std::uint8_t* data() const noexcept { return bytes_.data(); }
  static constexpr std::size_t size() noexcept { return kKeySize; }
  std::uint8_t& operator[](std::size_t index) noexcept { return bytes_[index]; }
  std::uint8_t operator[](std::size_t index) const noexcept { return bytes_[index]; }
  const std::array<std::uint8_t, kKeySize>& bytes() const noexcept { return bytes_; }
  void fill(std::uint8_t value) noexcept { bytes_.fill(value); }
  void wipe() noexcept { wipe_bytes(bytes_.data(), bytes_.size()); }

  // Compared in constant time.
  friend bool operator==(const Key& a, const Key& b) noexcept;

 private:
  std::array<std::uint8_t, kKeySize> bytes_{};
};

// Overwrites the key with zeros.
inline void wipe_key(Key& key) { key.wipe(); }

// Fills the buffer from the operating system's random source (getentropy, at
// most 256 bytes a call). A failing source stops the process: nothing here
// may go on without real random numbers.
void random_bytes(std::span<std::uint8_t> buffer);

// A new key of 32 random bytes.
Key random_key();

// Where random_bytes takes its bytes from: the system's unless a test put a
// source of its own in place (see testing/random_source.hpp). Answers the
// source it replaced; an empty function means the system's.
using RandomSource = std::function<void(std::span<std::uint8_t>)>;
RandomSource replace_random_source(RandomSource source);

// Prints "wendrosil: <what>" and stops the process: for failures after which
// going on could lose or expose a secret.
[[noreturn]] void stop_process(std::string_view what);

// Standard base64 (RFC 4648 alphabet with "+" and "/", "=" padding).
std::string base64_encode(std::span<const std::uint8_t> bytes);
// Decodes only text in exactly that form (padding present, no white space, no
// stray bits in the last character); anything else is none.
std::optional<SecretBytes> base64_decode(std::string_view text);

// Seals the plaintext under the key with a fresh random nonce: 40 bytes longer.
std::vector<std::uint8_t> seal_with_key(const Key& key, std::span<const std::uint8_t> plaintext);
std::vector<std::uint8_t> seal_with_key(const Key& key, std::string_view plaintext);
// The plaintext, or none for input shorter than 40 bytes or whose tag does
// not verify under the key. Never says why.
std::optional<SecretBytes> open_with_key(const Key& key, std::span<const std::uint8_t> sealed);

// The key-check value of a key: base64 of the key-check text sealed with it
// (84 characters, different on every call).
std::string make_key_check(const Key& key);
// True when the check opens with the key to exactly the key-check text;
// false for anything else, a malformed check included. Never fails.
bool key_matches_check(const Key& key, std::string_view check);

}  // namespace cipher
