#include "keys/account_key.hpp"

#include "lib/app.hpp"

namespace keys {

std::optional<AccountKey> current_account_key(lib::App&) {
  // The online account and its keyring items are not built yet: no computer has
  // an account key until they are.
  return std::nullopt;
}

std::string public_key_base64(const AccountKey& key) {
  std::array<std::uint8_t, crypto_scalarmult_BYTES> public_key{};
  crypto_scalarmult_base(public_key.data(), key.x25519_secret.data());
  char text[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(text, sizeof text, public_key.data(), public_key.size(), sodium_base64_VARIANT_ORIGINAL);
  return text;
}

}  // namespace keys
