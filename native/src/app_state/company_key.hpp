#pragma once
// The open company's unlocked company key, held in memory only.
#include "cipher/keys.hpp"
#include "lib/guarded.hpp"

namespace app_state {

using SecureState = lib::Guarded<cipher::CompanyKey>;

}  // namespace app_state
