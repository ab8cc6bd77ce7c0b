/*
 * Answers a JSON request of key and sealing computations with a JSON reply, so that their results
 * can be compared with those of another implementation. answer_seal_exchange reads the request and
 * passes each of its five lists through answer_each to the function for that kind of item. Bytes
 * travel as hex text in both directions, apart from the public keys of a seal request, which are
 * passed on as the strings they came as. Malformed input throws from the helpers and ends the
 * whole exchange, while an opening, decapsulation or sealing that fails is reported in its own
 * answer.
 */
#include "testing/seal_exchange.hpp"

#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "keys/seal.hpp"
#include "ml_kem/ml_kem.hpp"

namespace testing_support {

// Named rather than unnamed: test sources are compiled several to a unit.
namespace seal_exchange_parts {

using json = nlohmann::json;
using ByteVector = std::vector<std::uint8_t>;

// Two digits make a byte, so "0aff" gives 10 and 255. An odd last digit is dropped, and text that
// isn't hex makes std::stoi throw.
ByteVector hex_bytes(const json& value) {
  const std::string text = value.get<std::string>();
  ByteVector bytes;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) bytes.push_back(std::stoi(text.substr(i, 2), nullptr, 16));
  return bytes;
}

std::string hex_text(std::span<const std::uint8_t> bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t byte : bytes) text += {digits[byte >> 4], digits[byte & 15]};
  return text;
}

// Checks the length at run time and answers a view of fixed size, as the ML-KEM functions take it.
// The view points into `bytes`: a temporary vector may be passed only when the view is used up
// within the same expression.
template <std::size_t Size>
std::span<const std::uint8_t, Size> exactly(const ByteVector& bytes) {
  if (bytes.size() != Size) throw std::runtime_error("expected " + std::to_string(Size) + " bytes");
  return std::span<const std::uint8_t, Size>(bytes.data(), Size);
}

cipher::Key key_of(const json& value) {
  auto key = cipher::Key::from_bytes(hex_bytes(value));
  if (!key) throw std::runtime_error("expected a 32-byte key");
  return *key;
}

// Nothing random enters here: the key pair follows from the seeds d and z, and the encapsulation
// to it from m. The same request therefore gives the same four values each time, which makes them
// comparable byte for byte.
json key_pair_answer(const json& request) {
  std::vector<std::uint8_t> encapsulation(ml_kem::kEncapsulationKeyBytes), decapsulation(ml_kem::kDecapsulationKeyBytes);
  ml_kem::key_pair_from_seeds(exactly<32>(hex_bytes(request["d"])), exactly<32>(hex_bytes(request["z"])),
                              std::span<std::uint8_t, ml_kem::kEncapsulationKeyBytes>(encapsulation),
                              std::span<std::uint8_t, ml_kem::kDecapsulationKeyBytes>(decapsulation));
  std::vector<std::uint8_t> ciphertext(ml_kem::kCiphertextBytes), secret(32);
  ml_kem::encapsulate(exactly<ml_kem::kEncapsulationKeyBytes>(encapsulation), exactly<32>(hex_bytes(request["m"])),
                      std::span<std::uint8_t, ml_kem::kCiphertextBytes>(ciphertext),
                      std::span<std::uint8_t, 32>(secret));
  return {{"encapsulationKey", hex_text(encapsulation)},
          {"decapsulationKey", hex_text(decapsulation)},
          {"ciphertext", hex_text(ciphertext)},
          {"sharedSecret", hex_text(secret)}};
}

json decapsulation_answer(const json& request) {
  std::vector<std::uint8_t> secret(32);
  if (!ml_kem::decapsulate(exactly<ml_kem::kDecapsulationKeyBytes>(hex_bytes(request["decapsulationKey"])),
                           exactly<ml_kem::kCiphertextBytes>(hex_bytes(request["ciphertext"])),
                           std::span<std::uint8_t, 32>(secret)))
    return {{"sharedSecret", nullptr}};
  return {{"sharedSecret", hex_text(secret)}};
}

// "pq" must be present, as null when there is no such key, because reading a missing name from a
// const JSON object is undefined. With null, key.pq stays as AccountKey makes it. A sealed key
// that doesn't open is answered as a null secret, not as an error of the exchange.
json opening_answer(const json& request) {
  keys::AccountKey key;
  const ByteVector x25519 = hex_bytes(request["x25519"]);
  std::copy_n(exactly<32>(x25519).begin(), 32, key.x25519.begin());
  if (!request["pq"].is_null()) {
    const ByteVector pq = hex_bytes(request["pq"]);
    key.pq.assign(pq.begin(), pq.end());
  }
  auto secret = keys::open_sealed_key(key, hex_bytes(request["sealed"]));
  if (!secret) return {{"secret", nullptr}};
  return {{"secret", hex_text(secret->bytes())}};
}

json seal_answer(const json& request) {
  // A null "pqPublicKey" asks for sealing without a post-quantum key; the field itself must be
  // there.
  std::optional<std::string> post_quantum;
  if (!request["pqPublicKey"].is_null()) post_quantum = request["pqPublicKey"].get<std::string>();
  auto sealed = keys::seal_key(request["publicKey"].get<std::string>(), post_quantum, key_of(request["secret"]));
  if (!sealed) return {{"error", sealed.error()}};
  return {{"sealed", hex_text(*sealed)}};
}

// Runs only the step that derives the sealing key, from shared secrets and public values given in
// the request, so a difference can be traced to this step rather than to the sealing around it.
json seal_key_answer(const json& request) {
  const cipher::Key key = keys::hybrid_seal_key(
      key_of(request["x25519Shared"]), key_of(request["mlKemShared"]), exactly<32>(hex_bytes(request["ephemeralPublic"])),
      exactly<32>(hex_bytes(request["recipientPublic"])),
      exactly<ml_kem::kCiphertextBytes>(hex_bytes(request["ciphertext"])),
      exactly<ml_kem::kEncapsulationKeyBytes>(hex_bytes(request["encapsulationKey"])));
  return {{"key", hex_text(key.bytes())}};
}

// The answers keep the order of the items, so they are matched by position. A list the request
// leaves out counts as empty and gives an empty array.
json answer_each(const json& request, const char* list, json (*answer)(const json&)) {
  json answers = json::array();
  for (const auto& item : request.value(list, json::array())) answers.push_back(answer(item));
  return answers;
}

}  // namespace seal_exchange_parts

int answer_seal_exchange(std::istream& in, std::ostream& out) {
  using namespace seal_exchange_parts;
  try {
    const json request = json::parse(in);
    const json answer = {{"keyPairs", answer_each(request, "keyPairs", key_pair_answer)},
                         {"decapsulations", answer_each(request, "decapsulations", decapsulation_answer)},
                         {"openings", answer_each(request, "openings", opening_answer)},
                         {"seals", answer_each(request, "seals", seal_answer)},
                         {"sealKeys", answer_each(request, "sealKeys", seal_key_answer)}};
    // Written only after every list has been answered, so a failure leaves `out` without a partial
    // reply; the reason goes to stderr and the result is 1.
    out << answer.dump() << '\n';
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "seal exchange: " << error.what() << '\n';
    return 1;
  }
}

}  // namespace testing_support
