#pragma once
// Whether this build runs under AddressSanitizer (the sanitizer build, with
// clang). Long tests shrink their fixtures there: the sanitizers look at the
// same code at any size, and every step costs several times as much.

namespace testing_support {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderSanitizers = true;
#else
inline constexpr bool kUnderSanitizers = false;
#endif
#elif defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderSanitizers = true;
#else
inline constexpr bool kUnderSanitizers = false;
#endif

}  // namespace testing_support
