#pragma once
// Puts a random source of the test's own in place of the system's for as long
// as it lives, so codes, salts and nonces made meanwhile are known bytes.
#include <cstdint>
#include <span>
#include <vector>

#include "cipher/keyed.hpp"

namespace testing_support {

class ScopedRandomSource {
 public:
  // Hands out `bytes` in order, starting again from the first when used up.
  explicit ScopedRandomSource(std::vector<std::uint8_t> bytes)
      : previous_(cipher::replace_random_source([bytes = std::move(bytes), next = std::size_t{0}](
                                                    std::span<std::uint8_t> buffer) mutable {
          for (auto& byte : buffer) {
            byte = bytes[next];
            next = (next + 1) % bytes.size();
          }
        })) {}
  ~ScopedRandomSource() { cipher::replace_random_source(std::move(previous_)); }
  ScopedRandomSource(const ScopedRandomSource&) = delete;
  ScopedRandomSource& operator=(const ScopedRandomSource&) = delete;

 private:
  cipher::RandomSource previous_;
};

}  // namespace testing_support
