/*
 * Builds key encapsulation on a public-key encryption that is fully determined by its inputs. Key
 * generation expands d into the matrix seed and the secret noise, and packs all that decapsulation
 * needs into one key. Encapsulation derives the shared secret and the encryption's randomness from
 * m and the key's hash; decapsulation recovers m, repeats that encryption and compares the
 * ciphertexts. Products are taken in the NTT domain, so vectors are transformed before
 * inner_product.
 */
#include "ml_kem/ml_kem.hpp"

#include <sodium.h>

#include <algorithm>

#include "ml_kem/keccak.hpp"
#include "ml_kem/polynomial.hpp"

namespace ml_kem {

namespace {

constexpr int kRank = 3;   // k
constexpr int kEta = 2;    // eta1 and eta2 are both 2 for ML-KEM-768
constexpr int kDu = 10;
constexpr int kDv = 4;
constexpr std::size_t kPolyBytes = 384;  // one polynomial with 12 bits a coefficient
constexpr std::size_t kVectorBytes = kRank * kPolyBytes;
// A polynomial at d bits a coefficient takes 32 * d bytes: u has 3 * 320 = 960, which leaves 128
// of the ciphertext's 1088 for v.
constexpr std::size_t kU_Bytes = kRank * 32 * kDu;
// The decapsulation key holds the secret vector at 0, the encapsulation key at 1152, its hash at
// 2336 and z at 2368, up to 2400.
constexpr std::size_t kHashOffset = kEncapsulationKeyOffset + kEncapsulationKeyBytes;
constexpr std::size_t kRejectionSeedOffset = kHashOffset + 32;

using PolyVector = std::array<Poly, kRank>;
using Matrix = std::array<PolyVector, kRank>;

template <class T>
void wipe(T& value) {
  sodium_memzero(&value, sizeof value);
}

// Â[i][j] = SampleNTT(rho || j || i): the matrix is public, made again from
// rho wherever it is needed.
Matrix expand_matrix(Bytes rho) {
  Matrix a{};
  for (int i = 0; i < kRank; ++i)
    for (int j = 0; j < kRank; ++j) {
      const std::uint8_t indexes[2] = {static_cast<std::uint8_t>(j), static_cast<std::uint8_t>(i)};
      a[i][j] = sample_ntt(rho, indexes);
    }
  return a;
}

// PRF_eta(seed, counter) read as a centred binomial sample.
Poly noise(Bytes seed, std::uint8_t counter) {
  std::array<std::uint8_t, 64 * kEta> bytes{};
  Shake256 prf;
  prf.absorb(seed);
  // The counter is all that separates the polynomials drawn from one seed, so a value must not be
  // used twice with the same seed.
  prf.absorb(std::span(&counter, 1));
  prf.squeeze(bytes);
  Poly sample = sample_binomial_eta2(bytes);
  wipe(bytes);
  return sample;
}

PolyVector decode_vector(Bytes bytes) {
  PolyVector vector{};
  for (int i = 0; i < kRank; ++i) vector[i] = byte_decode_12(bytes.subspan(i * kPolyBytes, kPolyBytes));
  return vector;
}

void encode_vector(const PolyVector& vector, std::span<std::uint8_t> out) {
  for (int i = 0; i < kRank; ++i) byte_encode(vector[i], 12, out.subspan(i * kPolyBytes, kPolyBytes));
}

// The sum over j of a[j] ∘ b[j], in the NTT domain.
Poly inner_product(const PolyVector& a, const PolyVector& b) {
  Poly sum{};
  for (int j = 0; j < kRank; ++j) {
    Poly product = multiply_ntts(a[j], b[j]);
    add_to(sum, product);
    wipe(product);
  }
  return sum;
}

// K-PKE.Encrypt: the ciphertext of message m under the key with randomness r.
void pke_encrypt(EncapsulationKey key, Bytes m, Bytes r, std::span<std::uint8_t, kCiphertextBytes> out) {
  const PolyVector t_hat = decode_vector(key.first(kVectorBytes));
  const Matrix a = expand_matrix(key.subspan(kVectorBytes));
  // Counters 0 to 2 go to y, 3 to 5 to e1 and 6 to e2. Decapsulation has to draw the same noise in
  // the same order, or its second encryption would never match.
  std::uint8_t counter = 0;
  PolyVector y{}, e1{};
  for (auto& poly : y) poly = noise(r, counter++);
  for (auto& poly : e1) poly = noise(r, counter++);
  Poly e2 = noise(r, counter++);
  // Only y is transformed: e1 and e2 are added after the inverse transform, in the ordinary
  // domain.
  for (auto& poly : y) ntt(poly);

  for (int i = 0; i < kRank; ++i) {
    PolyVector column{};  // column i of Â, i.e. row i of its transpose
    // Key generation multiplied by the rows of Â; without the transpose here the large terms
    // wouldn't cancel in decryption.
    for (int j = 0; j < kRank; ++j) column[j] = a[j][i];
    Poly u = inner_product(column, y);
    inverse_ntt(u);
    add_to(u, e1[i]);
    compress(u, kDu);
    byte_encode(u, kDu, out.subspan(i * 32 * kDu, 32 * kDu));
    wipe(u);
  }
  Poly v = inner_product(t_hat, y);
  inverse_ntt(v);
  add_to(v, e2);
  // Each message bit becomes a coefficient of 0 or 1665, about half of q, far enough apart to be
  // told from each other under the noise.
  Poly mu = byte_decode(m, 1);
  decompress(mu, 1);
  add_to(v, mu);
  compress(v, kDv);
  byte_encode(v, kDv, out.subspan(kU_Bytes));
  wipe(y), wipe(e1), wipe(e2), wipe(mu), wipe(v);
}

// K-PKE.Decrypt: the message of the ciphertext under the secret vector.
std::array<std::uint8_t, 32> pke_decrypt(Bytes secret_bytes, Ciphertext ciphertext) {
  PolyVector s_hat = decode_vector(secret_bytes);
  PolyVector u{};
  for (int i = 0; i < kRank; ++i) {
    u[i] = byte_decode(ciphertext.subspan(i * 32 * kDu, 32 * kDu), kDu);
    decompress(u[i], kDu);
    ntt(u[i]);
  }
  Poly v = byte_decode(ciphertext.subspan(kU_Bytes), kDv);
  decompress(v, kDv);
  Poly w = inner_product(s_hat, u);
  inverse_ntt(w);
  subtract_from(v, w);  // v - NTT⁻¹(ŝᵀ ∘ NTT(u))
  // Rounds each coefficient to one bit: near 0 or q gives 0, near q / 2 gives 1.
  compress(v, 1);
  std::array<std::uint8_t, 32> m{};
  byte_encode(v, 1, m);
  wipe(s_hat), wipe(u), wipe(v), wipe(w);
  return m;
}

// All ones when the two byte strings differ, zero when equal, without a branch.
std::uint8_t difference_mask(Bytes a, Bytes b) {
  std::uint32_t difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= a[i] ^ b[i];
  // A difference of 3 makes 0 - 3 wrap to 0xFFFFFFFD, whose top bit shifts down to 1, and 0 - 1 is
  // all ones. A difference of 0 stays 0 throughout.
  std::uint32_t mask = 0u - ((0u - difference) >> 31);
  // Keeps the compiler from turning the selection below into a branch.
  __asm__("" : "+r"(mask));
  return static_cast<std::uint8_t>(mask);
}

}  // namespace

void key_pair_from_seeds(Seed d, Seed z, std::span<std::uint8_t, kEncapsulationKeyBytes> encapsulation_key,
                         std::span<std::uint8_t, kDecapsulationKeyBytes> decapsulation_key) {
  const std::uint8_t rank = kRank;
  // The rank byte after d makes the same seed give unrelated keys at another rank.
  auto rho_sigma = sha3_512({d, std::span(&rank, 1)});
  const Bytes rho = std::span(rho_sigma).first(32);
  const Bytes sigma = std::span(rho_sigma).subspan(32);
  const Matrix a = expand_matrix(rho);

  std::uint8_t counter = 0;
  PolyVector s{}, e{};
  for (auto& poly : s) poly = noise(sigma, counter++);
  for (auto& poly : e) poly = noise(sigma, counter++);
  for (auto& poly : s) ntt(poly);
  for (auto& poly : e) ntt(poly);
  PolyVector t{};
  for (int i = 0; i < kRank; ++i) {
    // No inverse transform follows: t and s are stored in the NTT form in which encryption and
    // decryption multiply them.
    t[i] = inner_product(a[i], s);
    add_to(t[i], e[i]);
  }

  encode_vector(t, encapsulation_key.first(kVectorBytes));
  std::copy(rho.begin(), rho.end(), encapsulation_key.begin() + kVectorBytes);
  encode_vector(s, decapsulation_key.first(kVectorBytes));
  std::copy(encapsulation_key.begin(), encapsulation_key.end(), decapsulation_key.begin() + kEncapsulationKeyOffset);
  const auto key_hash = sha3_256({encapsulation_key});
  std::copy(key_hash.begin(), key_hash.end(), decapsulation_key.begin() + kHashOffset);
  std::copy(z.begin(), z.end(), decapsulation_key.begin() + kRejectionSeedOffset);
  wipe(rho_sigma), wipe(s), wipe(e), wipe(t);
}

bool encapsulation_key_passes_check(EncapsulationKey key) {
  // Bytes 0x01, 0x0D, 0x00 give low = 0xD01 = 3329, which is q and so refused. The 32 bytes of rho
  // after the vector can hold any value and aren't looked at.
  for (std::size_t i = 0; i < kVectorBytes; i += 3) {
    // Two 12-bit coefficients in three bytes.
    const unsigned low = key[i] | (key[i + 1] & 0x0F) << 8;
    const unsigned high = key[i + 1] >> 4 | key[i + 2] << 4;
    if (low >= kQ || high >= kQ) return false;
  }
  return true;
}

bool decapsulation_key_passes_check(DecapsulationKey key) {
  const auto key_hash = sha3_256({key.subspan(kEncapsulationKeyOffset, kEncapsulationKeyBytes)});
  return std::equal(key_hash.begin(), key_hash.end(), key.begin() + kHashOffset);
}

bool encapsulate(EncapsulationKey key, Seed m, std::span<std::uint8_t, kCiphertextBytes> ciphertext,
                 SharedSecretOut shared_secret) {
  // Comes before any output is written, so a refusal leaves both spans as they were.
  if (!encapsulation_key_passes_check(key)) return false;
  const auto key_hash = sha3_256({key});
  auto secret_and_r = sha3_512({m, key_hash});  // (K, r) = G(m || H(ek))
  pke_encrypt(key, m, std::span(secret_and_r).subspan(32), ciphertext);
  std::copy_n(secret_and_r.begin(), 32, shared_secret.begin());
  wipe(secret_and_r);
  return true;
}

bool decapsulate(DecapsulationKey key, Ciphertext ciphertext, SharedSecretOut shared_secret) {
  if (!decapsulation_key_passes_check(key)) return false;
  const EncapsulationKey encapsulation_key = key.subspan<kEncapsulationKeyOffset, kEncapsulationKeyBytes>();
  auto m = pke_decrypt(key.first(kVectorBytes), ciphertext);
  // The check above has shown the stored hash to be that of the embedded key, so the right m gives
  // the sender's K and r.
  auto secret_and_r = sha3_512({m, key.subspan(kHashOffset, 32)});
  // The secret of a ciphertext that doesn't re-encrypt to itself: J(z || c).
  std::array<std::uint8_t, 32> rejection{};
  {
    // The inner block ends the sponge's life here, so its state, which has taken in z, is wiped
    // before the second encryption.
    Shake256 j;
    j.absorb(key.subspan(kRejectionSeedOffset, 32));
    j.absorb(ciphertext);
    j.squeeze(rejection);
  }
  std::array<std::uint8_t, kCiphertextBytes> again{};
  pke_encrypt(encapsulation_key, m, std::span(secret_and_r).subspan(32), again);
  const std::uint8_t reject = difference_mask(ciphertext, again);
  // With reject at 0xFF the XOR cancels secret_and_r[i] and leaves rejection[i]; at 0 the second
  // term vanishes. Both secrets are worked out either way, so the choice shows in neither branches
  // nor memory access.
  for (std::size_t i = 0; i < 32; ++i)
    shared_secret[i] = secret_and_r[i] ^ (reject & (secret_and_r[i] ^ rejection[i]));
  wipe(m), wipe(secret_and_r), wipe(rejection), wipe(again);
  return true;
}

}  // namespace ml_kem
