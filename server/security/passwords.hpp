#pragma once
// What the server keeps of an account's login key: an Argon2id hash
// (libsodium's string form, 64 MiB unless the server is told otherwise;
// each hash records its own cost, so hashes kept at another cost still
// verify). The login key is already a slow hash of
// the typed password, made on the user's computer; hashing it again means a
// copy of the database can't be replayed as login keys.
#include <cstddef>
#include <semaphore>
#include <string>
#include <string_view>

namespace security {

// The memory one hash takes, in MiB, unless --login-hash-memory says otherwise.
inline constexpr int kLoginHashMemoryMiB = 64;

class PasswordHasher {
 public:
  // At most `at_once` hashes run at a time: each holds `memory_mib`, and a
  // burst of sign-ins must not take the machine's memory.
  explicit PasswordHasher(int at_once, int memory_mib = kLoginHashMemoryMiB);

  std::string hash(std::string_view login_key);
  bool verify(const std::string& stored, std::string_view login_key);
  // Spends what a verification spends, for an e-mail without an account, so
  // the answer's timing doesn't tell whether the account exists.
  void spend_as_verify(std::string_view login_key);

 private:
  std::counting_semaphore<1024> gate_;
  std::size_t memory_bytes_;
  std::string decoy_;
};

// The processors this process may run on (its affinity), at least 1.
int usable_processors();

// The memory all hashes running at once may hold together: a burst of
// sign-ins (which needs no token) must not take the server past it.
inline constexpr int kHashMemoryBudgetMiB = 192;

// How many hashes of `memory_mib` each run at once: one per usable
// processor, but no more than the budget above holds (at least one).
int hashes_at_once(int memory_mib);

}  // namespace security
