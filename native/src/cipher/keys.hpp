#pragma once
// Company keys on this computer: the key check that proves a key belongs to a
// company, the process-wide key cache, the ask-each-time list, and loading the
// open company's key into SecureState. (The system keyring comes with the
// protection commands; until then a key is found in the cache only.)
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cipher/header.hpp"
#include "cipher/keyed.hpp"
#include "db/pool.hpp"

namespace lib {
class App;
}

namespace cipher {

// The open company's (key id, key check) from its company row; none when
// either is NULL, the row is missing or the read fails (the company then
// counts as not protected).
struct KeyInfo {
  std::string key_id;
  std::string key_check;
};
std::optional<KeyInfo> company_key_info(const db::Pool& pool);

// Puts the key in the process-wide cache, replacing an entry of the same id.
void remember_company_key(const std::string& key_id, const Key& key);
// Takes every entry out of the cache (for tests and locking).
void forget_company_keys();

// The company key for a lock box: from the cache when it passes the check.
std::optional<Key> load_company_key(const Unlock& unlock);

// The ask-each-time list: key ids whose key is asked for each time.
void replace_ask_each_time(std::vector<std::string> key_ids);
bool is_ask_each_time(const std::string& key_id);
// Reads "ask-for-password.json": one JSON array of texts with nothing around it
// but white space; anything else gives an empty list.
std::vector<std::string> parse_ask_each_time(const std::string& text);

// The key SecureState holds, only when it was unlocked for this key id and
// passes this key check: a key left from another company is never used.
std::optional<Key> secure_state_key(const lib::App& app, const KeyInfo& info);

// Sets SecureState to the open company's key when the company is protected and
// its key is on this computer, else to none.
void load_secure_state(lib::App& app, const db::Pool& pool);

}  // namespace cipher
