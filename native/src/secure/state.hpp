#pragma once
// The open company's unlocked company key, held in memory only.
#include <sodium.h>

#include <array>
#include <cstdint>

#include "lib/guarded.hpp"

namespace secure {

// A 32-byte key whose bytes are wiped when it is released.
struct CompanyKey {
  std::array<std::uint8_t, 32> bytes{};
  CompanyKey() = default;
  CompanyKey(const CompanyKey&) = default;
  CompanyKey& operator=(const CompanyKey&) = default;
  ~CompanyKey() { sodium_memzero(bytes.data(), bytes.size()); }
};

using SecureState = lib::Guarded<CompanyKey>;

}  // namespace secure
