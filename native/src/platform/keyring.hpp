#pragma once
// The system keyring: secrets kept as generic password items, named by a
// service and an account text. Items live in the desktop's Secret Service
// (through libsecret, in its default collection). A process that finds no
// Secret Service (no session bus) keeps its items in memory for its own life
// only: a secret is never written to a plain file.
#include <optional>
#include <string>

#include "lib/result.hpp"

namespace platform {

struct KeyringItem {
  std::string service;
  std::string account;
};

// The words the user's messages use for the store.
inline constexpr const char* kKeyringName = "system keyring";

// The item's secret, none when there is no such item; a failure is the
// keyring's own text.
lib::Result<std::optional<std::string>> read_keyring_item(const KeyringItem& item);

// Creates the item or replaces its secret.
lib::Status write_keyring_item(const KeyringItem& item, const std::string& secret);

// Removes the item; removing an item that isn't there is no failure.
lib::Status delete_keyring_item(const KeyringItem& item);

// True when this process keeps its items in memory (no Secret Service).
bool keyring_is_in_memory();

}  // namespace platform
