#pragma once
// What the server keeps of an account's login key: an Argon2id hash
// (libsodium's string form, 64 MiB). The login key is already a slow hash of
// the typed password, made on the user's computer; hashing it again means a
// copy of the database can't be replayed as login keys.
#include <semaphore>
#include <string>
#include <string_view>

namespace security {

class PasswordHasher {
 public:
  // At most `at_once` hashes run at a time: each holds 64 MiB, and a burst of
  // sign-ins must not take the machine's memory.
  explicit PasswordHasher(int at_once);

  std::string hash(std::string_view login_key);
  bool verify(const std::string& stored, std::string_view login_key);
  // Spends what a verification spends, for an e-mail without an account, so
  // the answer's timing doesn't tell whether the account exists.
  void spend_as_verify(std::string_view login_key);

 private:
  std::counting_semaphore<1024> gate_;
  std::string decoy_;
};

// The processors this process may run on (its affinity), at least 1.
int usable_processors();

}  // namespace security
