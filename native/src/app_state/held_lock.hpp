#pragma once
// The path of the company file whose in-use lock this process holds.
#include <string>

#include "lib/guarded.hpp"

namespace app_state {

using HeldLock = lib::Guarded<std::string>;

}  // namespace app_state
