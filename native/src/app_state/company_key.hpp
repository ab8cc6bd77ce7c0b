#pragma once
// The open company's unlocked company key, held in memory only.
#include <string>

#include "cipher/keyed.hpp"
#include "lib/guarded.hpp"

namespace app_state {

// The key together with the id it was unlocked under: a key is used only for
// the company whose key id it carries, so a key left from the previous
// company during a switch is never taken for the next one. The key's bytes
// are wiped when it is released or replaced.
struct CompanyKey {
  std::string key_id;
  cipher::Key key;
};

using SecureState = lib::Guarded<CompanyKey>;

}  // namespace app_state
