#include "cipher/keyed.hpp"

#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>

namespace cipher {

namespace {

// The fixed text a key-check value seals (22 ASCII bytes). Files and lock
// boxes written with one text never unlock with another: it must not change.
constexpr std::string_view kKeyCheckText = "Wendrosil key check v1";
static_assert(kKeyCheckText.size() == 22);

static_assert(kNonceSize == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(kTagSize == crypto_aead_xchacha20poly1305_ietf_ABYTES);
static_assert(kKeySize == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

// getentropy refuses requests above this size.
constexpr std::size_t kEntropyChunk = 256;

std::mutex source_mutex;
RandomSource test_source;                 // empty: the system's
std::atomic<bool> source_replaced{false};  // read first, so the usual path takes no lock

void system_random_bytes(std::span<std::uint8_t> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const std::size_t chunk = std::min(kEntropyChunk, buffer.size() - filled);
    if (::getentropy(buffer.data() + filled, chunk) != 0) stop_process("the system's random numbers");
    filled += chunk;
  }
}

void ensure_sodium() {
  // Picks libsodium's fastest implementations; the ciphers work without it,
  // but sodium_init must have run before anything else of libsodium is used
  // from several threads.
  static const bool ready = sodium_init() >= 0;
  if (!ready) stop_process("the cryptography library");
}

}  // namespace

void wipe_bytes(void* data, std::size_t size) {
  if (data && size) sodium_memzero(data, size);
}

std::optional<Key> Key::from_bytes(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kKeySize) return std::nullopt;
  Key key;
  std::copy(bytes.begin(), bytes.end(), key.bytes_.begin());
  return key;
}

bool operator==(const Key& a, const Key& b) noexcept {
  return sodium_memcmp(a.bytes_.data(), b.bytes_.data(), kKeySize) == 0;
}

void random_bytes(std::span<std::uint8_t> buffer) {
  if (source_replaced.load(std::memory_order_acquire)) {
    RandomSource source;
    {
      std::lock_guard lock(source_mutex);
      source = test_source;
    }
    if (source) return source(buffer);
  }
  system_random_bytes(buffer);
}

Key random_key() {
  Key key;
  random_bytes(std::span(key.data(), key.size()));
  return key;
}

RandomSource replace_random_source(RandomSource source) {
  std::lock_guard lock(source_mutex);
  source_replaced.store(static_cast<bool>(source), std::memory_order_release);
  return std::exchange(test_source, std::move(source));
}

void stop_process(std::string_view what) {
  std::fprintf(stderr, "wendrosil: %.*s\n", static_cast<int>(what.size()), what.data());
  std::fflush(stderr);
  std::abort();
}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {};
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

std::optional<SecretBytes> base64_decode(std::string_view text) {
  // Padding makes every valid text a whole number of 4-character groups.
  if (text.size() % 4 != 0) return std::nullopt;
  // No bytes: libsodium must not be handed the empty buffer's null pointer.
  if (text.empty()) return SecretBytes{};
  SecretBytes out(text.size() / 4 * 3);
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(length);
  // Only the one canonical spelling of the bytes is accepted: a last
  // character with stray low bits spells the same bytes differently.
  if (base64_encode(out) != text) return std::nullopt;
  return out;
}

std::vector<std::uint8_t> seal_with_key(const Key& key, std::span<const std::uint8_t> plaintext) {
  ensure_sodium();
  if (plaintext.size() > crypto_aead_xchacha20poly1305_ietf_MESSAGEBYTES_MAX) stop_process("encrypting");
  std::vector<std::uint8_t> sealed(plaintext.size() + kSealOverhead);
  random_bytes(std::span(sealed.data(), kNonceSize));
  unsigned long long length = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data() + kNonceSize, &length, plaintext.data(), plaintext.size(),
                                             nullptr, 0, nullptr, sealed.data(), key.data());
  return sealed;
}

std::vector<std::uint8_t> seal_with_key(const Key& key, std::string_view plaintext) {
  return seal_with_key(key, std::span(reinterpret_cast<const std::uint8_t*>(plaintext.data()), plaintext.size()));
}

std::optional<SecretBytes> open_with_key(const Key& key, std::span<const std::uint8_t> sealed) {
  if (sealed.size() < kSealOverhead) return std::nullopt;
  ensure_sodium();
  SecretBytes plain(sealed.size() - kSealOverhead);
  unsigned long long length = 0;
  // The tag is checked in constant time before anything is decrypted.
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), &length, nullptr, sealed.data() + kNonceSize,
                                                 sealed.size() - kNonceSize, nullptr, 0, sealed.data(),
                                                 key.data()) != 0)
    return std::nullopt;
  return plain;
}

std::string make_key_check(const Key& key) { return base64_encode(seal_with_key(key, kKeyCheckText)); }

bool key_matches_check(const Key& key, std::string_view check) {
  auto sealed = base64_decode(check);
  if (!sealed) return false;
  auto plain = open_with_key(key, *sealed);
  return plain && plain->size() == kKeyCheckText.size() &&
         std::equal(plain->begin(), plain->end(), kKeyCheckText.begin());
}

}  // namespace cipher
