/*
 * Seals a 32-byte secret to a person's public keys and opens it again. seal_key decodes the keys
 * and picks the form; both forms draw a fresh ephemeral X25519 key, and the hybrid one adds an
 * ML-KEM exchange and mixes both shared secrets in hybrid_seal_key. Opening recomputes the same
 * shared secrets and public values, so both directions must feed that function the same bytes in
 * the same order. seal_key, open_sealed_key and x25519_agree ready libsodium before they use it.
 */
#include "keys/seal.hpp"

#include <openssl/core_names.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace keys {

namespace {

// Part of every hybrid seal's key derivation: sealing and opening must use
// the very same bytes, so it never changes.
constexpr std::string_view kSealLabel = "Wendrosil seal v2: X25519 and ML-KEM-768 keys";
static_assert(kSealLabel.size() == 45);

constexpr std::array<std::uint8_t, 4> kHybridMarker = {'W', 'D', 'R', 0x02};
constexpr std::size_t kBoxOverhead = crypto_box_SEALBYTES;  // ephemeral public key and tag
// 32 bytes of public key and 16 of tag make 48, where the header's layout places the ciphertext.
static_assert(kBoxOverhead == SealedBox::kCiphertext);

// libsodium picks its implementations once, before any use from threads.
void make_sure_sodium_is_ready() {
  // sodium_init gives 0 the first time, 1 when already done and -1 on failure; the static local
  // runs it once even when several threads arrive together.
  static const bool ready = sodium_init() >= 0;
  if (!ready) cipher::stop_process("the cryptography library");
}

// A fixed-size buffer for secrets that is wiped when it goes.
template <std::size_t Size>
struct SecretArray {
  // The destructor also runs on early returns, so the failure paths need no wiping of their own.
  std::array<std::uint8_t, Size> bytes{};
  ~SecretArray() { cipher::wipe_bytes(bytes.data(), bytes.size()); }
};

std::optional<std::array<std::uint8_t, kX25519KeySize>> decode_public_key(std::string_view text) {
  auto bytes = cipher::base64_decode(text);
  if (!bytes || bytes->size() != kX25519KeySize) return std::nullopt;
  std::array<std::uint8_t, kX25519KeySize> key{};
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return key;
}

// Checks only the encoding and the length; encapsulate can still refuse the key later, which ends
// in the general sealing error.
std::optional<std::vector<std::uint8_t>> decode_encapsulation_key(std::string_view text) {
  auto bytes = cipher::base64_decode(text);
  if (!bytes || bytes->size() != ml_kem::kEncapsulationKeyBytes) return std::nullopt;
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

std::array<std::uint8_t, kX25519KeySize> public_key_of(std::span<const std::uint8_t, kX25519KeySize> secret) {
  std::array<std::uint8_t, kX25519KeySize> public_key{};
  crypto_scalarmult_base(public_key.data(), secret.data());
  return public_key;
}

lib::Result<std::vector<std::uint8_t>> hybrid_seal(PublicKeyBytes recipient, ml_kem::EncapsulationKey encapsulation_key,
                                                   const cipher::Key& secret) {
  SecretArray<kX25519KeySize> ephemeral;
  cipher::random_bytes(ephemeral.bytes);
  const auto ephemeral_public = public_key_of(ephemeral.bytes);
  // A low-order recipient key of the right length gets past decoding and is stopped here.
  auto x25519_shared = x25519_agree(ephemeral.bytes, recipient);
  if (!x25519_shared) return lib::fail(kCouldNotSealText);

  SecretArray<ml_kem::kSeedBytes> message;
  cipher::random_bytes(message.bytes);
  std::array<std::uint8_t, ml_kem::kCiphertextBytes> ciphertext{};
  cipher::Key ml_kem_shared;
  if (!ml_kem::encapsulate(encapsulation_key, message.bytes, ciphertext,
                           std::span<std::uint8_t, 32>(ml_kem_shared.data(), 32)))
    return lib::fail(kCouldNotSealText);

  // The public values go into the key too, so a seal whose ephemeral key or ciphertext was swapped
  // leads to another key and fails to open.
  const cipher::Key key =
      hybrid_seal_key(*x25519_shared, ml_kem_shared, ephemeral_public, recipient, ciphertext, encapsulation_key);
  const auto sealed_secret = cipher::seal_with_key(key, secret.bytes());
  // The parts lie end to end: 4 + 32 + 1,088 = 1,124 bytes come before the sealed secret, which is
  // 32 + 40 = 72 long, 1,196 in all.
  std::vector<std::uint8_t> sealed(HybridSeal::kSealedSecret + sealed_secret.size());
  std::copy(kHybridMarker.begin(), kHybridMarker.end(), sealed.begin() + HybridSeal::kMarker);
  std::copy(ephemeral_public.begin(), ephemeral_public.end(), sealed.begin() + HybridSeal::kEphemeralPublic);
  std::copy(ciphertext.begin(), ciphertext.end(), sealed.begin() + HybridSeal::kCiphertext);
  std::copy(sealed_secret.begin(), sealed_secret.end(), sealed.begin() + HybridSeal::kSealedSecret);
  cipher::wipe_bytes(ciphertext.data(), ciphertext.size());
  return sealed;
}

// crypto_box_seal with the ephemeral key from the program's random source:
// nonce BLAKE2b-192(ephemeral public || recipient public), then crypto_box.
lib::Result<std::vector<std::uint8_t>> sealed_box(PublicKeyBytes recipient, const cipher::Key& secret) {
  SecretArray<kX25519KeySize> ephemeral;
  cipher::random_bytes(ephemeral.bytes);
  const auto ephemeral_public = public_key_of(ephemeral.bytes);
  std::array<std::uint8_t, crypto_box_NONCEBYTES> nonce{};
  crypto_generichash_state state;
  // crypto_box_seal_open works out this 24-byte nonce from the two public keys in the same order,
  // so swapping the updates would make boxes it can't open.
  crypto_generichash_init(&state, nullptr, 0, nonce.size());
  crypto_generichash_update(&state, ephemeral_public.data(), ephemeral_public.size());
  crypto_generichash_update(&state, recipient.data(), recipient.size());
  crypto_generichash_final(&state, nonce.data(), nonce.size());

  std::vector<std::uint8_t> sealed(kBoxOverhead + secret.size());
  std::copy(ephemeral_public.begin(), ephemeral_public.end(), sealed.begin() + SealedBox::kEphemeralPublic);
  // Writes the tag and then the ciphertext, so starting at byte 32 fills the rest of the 80 bytes;
  // it fails for a low-order recipient key.
  if (crypto_box_easy(sealed.data() + SealedBox::kTag, secret.data(), secret.size(), nonce.data(), recipient.data(),
                      ephemeral.bytes.data()) != 0)
    return lib::fail(kCouldNotSealText);
  return sealed;
}

// The fixed-size views need at least 1,124 bytes; open_sealed_key comes here only after
// looks_like_hybrid_seal has found 1,164 or more.
std::optional<cipher::Key> open_hybrid_seal(const AccountKey& key, std::span<const std::uint8_t> sealed) {
  const auto own_public = public_key_of(key.x25519);
  const PublicKeyBytes ephemeral_public = sealed.subspan<HybridSeal::kEphemeralPublic, kX25519KeySize>();
  const ml_kem::Ciphertext ciphertext = sealed.subspan<HybridSeal::kCiphertext, ml_kem::kCiphertextBytes>();
  auto x25519_shared = x25519_agree(key.x25519, ephemeral_public);
  cipher::Key ml_kem_shared;
  if (!x25519_shared ||
      !ml_kem::decapsulate(ml_kem::DecapsulationKey(key.pq.data(), ml_kem::kDecapsulationKeyBytes), ciphertext,
                           std::span<std::uint8_t, 32>(ml_kem_shared.data(), 32)))
    return std::nullopt;
  const cipher::Key seal_key = hybrid_seal_key(*x25519_shared, ml_kem_shared, ephemeral_public, own_public,
                                               ciphertext, encapsulation_key_of(key.pq));
  // The tag check here notices a seal made for someone else or changed on the way, because the
  // recomputed key or the sealed bytes no longer fit.
  auto opened = cipher::open_with_key(seal_key, sealed.subspan(HybridSeal::kSealedSecret));
  if (!opened) return std::nullopt;
  return cipher::Key::from_bytes(*opened);
}

std::optional<cipher::Key> open_sealed_box(const AccountKey& key, std::span<const std::uint8_t> sealed) {
  // The sizes are unsigned, so without this test 40 - 48 would wrap round to a huge buffer size.
  if (sealed.size() < kBoxOverhead) return std::nullopt;
  const auto own_public = public_key_of(key.x25519);
  cipher::SecretBytes opened(sealed.size() - kBoxOverhead);
  if (crypto_box_seal_open(opened.data(), sealed.data(), sealed.size(), own_public.data(), key.x25519.data()) != 0)
    return std::nullopt;
  return cipher::Key::from_bytes(opened);
}

// The length comes first so that the marker comparison never reads past a short value. An 80-byte
// sealed box fails it even if its random public key begins with the marker bytes.
bool looks_like_hybrid_seal(std::span<const std::uint8_t> sealed) {
  return sealed.size() >= HybridSeal::kSmallest && std::equal(kHybridMarker.begin(), kHybridMarker.end(), sealed.begin());
}

}  // namespace

std::optional<cipher::Key> x25519_agree(std::span<const std::uint8_t, kX25519KeySize> private_key,
                                        PublicKeyBytes peer_public) {
  make_sure_sodium_is_ready();
  cipher::Key shared;
  // libsodium refuses a result of all zeros itself.
  if (crypto_scalarmult(shared.data(), private_key.data(), peer_public.data()) != 0) return std::nullopt;
  // A zero result doesn't depend on the private key, so it would put nothing secret into a derived
  // key.
  if (sodium_is_zero(shared.data(), shared.size())) return std::nullopt;
  return shared;
}

cipher::Key hybrid_seal_key(const cipher::Key& x25519_shared, const cipher::Key& ml_kem_shared,
                            PublicKeyBytes ephemeral_public, PublicKeyBytes recipient_public,
                            ml_kem::Ciphertext ciphertext, ml_kem::EncapsulationKey encapsulation_key) {
  // The order of the two secrets is part of the format: changing it would leave existing seals
  // unopenable.
  SecretArray<64> input;  // the ML-KEM secret, then the X25519 secret
  std::copy_n(ml_kem_shared.data(), 32, input.bytes.begin());
  std::copy_n(x25519_shared.data(), 32, input.bytes.begin() + 32);
  std::vector<std::uint8_t> info(kSealLabel.begin(), kSealLabel.end());
  for (std::span<const std::uint8_t> part : {std::span<const std::uint8_t>(ephemeral_public),
                                             std::span<const std::uint8_t>(recipient_public),
                                             std::span<const std::uint8_t>(ciphertext),
                                             std::span<const std::uint8_t>(encapsulation_key)})
    info.insert(info.end(), part.begin(), part.end());
  std::array<std::uint8_t, 32> salt{};  // "no salt": zeros of the hash's length

  EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
  EVP_KDF_CTX* context = kdf ? EVP_KDF_CTX_new(kdf) : nullptr;
  // The parameters only point at input, salt and info, so those must live until EVP_KDF_derive is
  // done; size 0 makes OpenSSL measure the digest name itself.
  const OSSL_PARAM parameters[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, const_cast<char*>("SHA256"), 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, input.bytes.data(), input.bytes.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, salt.data(), salt.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, info.data(), info.size()),
      OSSL_PARAM_construct_end()};
  cipher::Key key;
  // A failed fetch leaves context null, which skips the derivation; both free calls accept null,
  // so the cleanup can come before the check.
  const bool derived = context && EVP_KDF_derive(context, key.data(), key.size(), parameters) == 1;
  EVP_KDF_CTX_free(context);
  EVP_KDF_free(kdf);
  // Only a broken cryptography library fails here; a seal without its key
  // must not be made.
  if (!derived) cipher::stop_process("deriving a seal key");
  return key;
}

lib::Result<std::vector<std::uint8_t>> seal_key(std::string_view public_key,
                                                const std::optional<std::string>& post_quantum_key,
                                                const cipher::Key& secret) {
  make_sure_sodium_is_ready();
  const auto recipient = decode_public_key(public_key);
  if (!recipient) return lib::fail(kNotAPublicKeyText);
  if (!post_quantum_key) return sealed_box(*recipient, secret);
  const auto encapsulation_key = decode_encapsulation_key(*post_quantum_key);
  if (!encapsulation_key) return lib::fail(kNotAPostQuantumKeyText);
  return hybrid_seal(*recipient, ml_kem::EncapsulationKey(encapsulation_key->data(), ml_kem::kEncapsulationKeyBytes),
                     secret);
}

// Goes through base64 so that its own keys pass the same decoding and length checks as another
// person's.
lib::Result<std::vector<std::uint8_t>> seal_for_self(const AccountKey& key, const cipher::Key& secret) {
  std::optional<std::string> post_quantum;
  if (key.has_post_quantum()) post_quantum = encapsulation_key_base64(key.pq);
  return seal_key(public_key_base64(key), post_quantum, secret);
}

std::optional<cipher::Key> open_sealed_key(const AccountKey& key, std::span<const std::uint8_t> sealed) {
  make_sure_sodium_is_ready();
  // A failed hybrid opening goes on to the sealed box because a long box could begin with the
  // marker by chance. A real hybrid seal gains nothing from that: 1,196 - 48 = 1,148 bytes is no
  // 32-byte secret.
  if (looks_like_hybrid_seal(sealed) && key.has_post_quantum())
    if (auto opened = open_hybrid_seal(key, sealed)) return opened;
  return open_sealed_box(key, sealed);
}

}  // namespace keys
