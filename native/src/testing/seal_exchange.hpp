#pragma once
// The C++ half of the cross-check between our ML-KEM-768 and seals and an
// independent implementation in the front end's test suite
// (src/testing/sealCrossCheck.test.ts): `wendrosil_process_tests --seal-exchange`
// reads one JSON request on standard input and answers on standard output.
//
// Request (bytes as hex, keys that seal_key takes as base64):
//   keyPairs:       [{d, z, m}]        -> {encapsulationKey, decapsulationKey, ciphertext, sharedSecret}
//   decapsulations: [{decapsulationKey, ciphertext}] -> {sharedSecret} (null for a refused key)
//   openings:       [{x25519, pq, sealed}]           -> {secret} (null when it doesn't open)
//   seals:          [{publicKey, pqPublicKey, secret}] -> {sealed} or {error}
//   sealKeys:       [{x25519Shared, mlKemShared, ephemeralPublic, recipientPublic, ciphertext,
//                     encapsulationKey}]             -> {key}
// The answer has the same five lists, in the request's order.
#include <iosfwd>

namespace testing_support {

inline constexpr const char* kSealExchangeFlag = "--seal-exchange";

// The exit status: 0, or 1 for a request that isn't understood.
int answer_seal_exchange(std::istream& in, std::ostream& out);

}  // namespace testing_support
