/*
 * Hashes and checks login keys with libsodium, letting a limited number of these costly calls run
 * at once through a semaphore. The constructor hashes a random key as a decoy, which is verified
 * when there is no account to check against. start_crypto must have succeeded before a hasher is
 * made.
 */
#include "security/passwords.hpp"

#include <sched.h>
#include <sodium.h>

#include <algorithm>
#include <stdexcept>

#include "security/secrets.hpp"

namespace security {

namespace {

// Releases the gate when a hash is done, whichever way it ends.
class GatePass {
 public:
  // Waits here while all places are taken. Copying is forbidden because a copy would give the same
  // place back twice.
  explicit GatePass(std::counting_semaphore<1024>& gate) : gate_(gate) { gate_.acquire(); }
  ~GatePass() { gate_.release(); }
  GatePass(const GatePass&) = delete;
  GatePass& operator=(const GatePass&) = delete;

 private:
  std::counting_semaphore<1024>& gate_;
};

}  // namespace

PasswordHasher::PasswordHasher(int at_once, int memory_mib)
    : gate_(std::clamp(at_once, 1, 1024)), memory_bytes_(static_cast<std::size_t>(std::max(memory_mib, 1)) << 20) {
  // Made in the body because hash() needs the gate and the memory size already set.
  decoy_ = hash(to_base64(random_bytes(32)));
}

std::string PasswordHasher::hash(std::string_view login_key) {
  char out[crypto_pwhash_STRBYTES];
  GatePass pass(gate_);
  if (crypto_pwhash_str(out, login_key.data(), login_key.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        memory_bytes_) != 0)
    throw std::runtime_error("not enough memory to hash a login key");
  return out;
}

// The cost is read from `stored`, not from this hasher's setting; a malformed string simply
// doesn't verify.
bool PasswordHasher::verify(const std::string& stored, std::string_view login_key) {
  GatePass pass(gate_);
  return crypto_pwhash_str_verify(stored.c_str(), login_key.data(), login_key.size()) == 0;
}

void PasswordHasher::spend_as_verify(std::string_view login_key) { verify(decoy_, login_key); }

int usable_processors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

int hashes_at_once(int memory_mib) {
  // 192 / 64 allows 3 hashes; 192 / 4096 gives 0, which is raised to 1.
  return std::clamp(kHashMemoryBudgetMiB / std::max(memory_mib, 1), 1, usable_processors());
}

}  // namespace security
