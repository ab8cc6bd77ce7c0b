#pragma once
// Company keys on this computer: the system keyring, where a key stays between
// runs; the process-wide key cache, where a key typed once in this run is found
// again; the ask-each-time list of key ids whose key is never kept in the
// keyring; and loading the open company's key into SecureState. A key is
// taken from any of them only when it passes the company's key check.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cipher/header.hpp"
#include "cipher/keyed.hpp"
#include "db/pool.hpp"
#include "lib/result.hpp"

namespace cipher {

// The open company's (key id, key check) from its company row; none when
// either is NULL, the row is missing or the read fails (the company then
// counts as not protected).
struct KeyInfo {
  std::string key_id;
  std::string key_check;
};
std::optional<KeyInfo> company_key_info(const db::Pool& pool);

// The keyring item's service; its account is the key id.
inline constexpr const char* kCompanyKeyService = "Wendrosil company key";

// Puts the key in the process-wide cache, replacing an entry of the same id
// (the new entry goes to the end).
void remember_company_key(const std::string& key_id, const Key& key);
// Deletes the key's keyring item; a failure (there may be none) is ignored.
void delete_company_key(const std::string& key_id);

// Takes the entries of one key id out of the cache.
void forget_company_key(const std::string& key_id);
// Takes every entry out of the cache (for tests).
void forget_company_keys();

// The company key for a lock box: from the cache, else from the keyring (then
// remembered in the cache), when it passes the lock box's check.
std::optional<Key> load_company_key(const Unlock& unlock);

// Writes the key to the keyring, unless its key id asks each time. Failure:
// "Couldn't save the key to the system keyring: {}".
lib::Status save_company_key(const std::string& key_id, const Key& key);

// The ask-each-time list: key ids whose key is asked for each time.
void replace_ask_each_time(std::vector<std::string> key_ids);
bool is_ask_each_time(const std::string& key_id);
// Where the list is kept ("ask-for-password.json"), set once at start-up;
// without it changes stay in memory.
void set_ask_each_time_file(std::filesystem::path path);
// Adds (on) or removes (off) the key id and writes the whole list to its file
// (the file system's text on failure; the list in memory keeps the change).
// On: the key's keyring item is deleted, while the cache and SecureState keep
// the key for this run. Off with a key: the key is written to the keyring.
lib::Status set_ask_each_time(const std::string& key_id, bool on, const std::optional<Key>& key);
// Reads "ask-for-password.json": one JSON array of texts with nothing around it
// but white space; anything else gives an empty list.
std::vector<std::string> parse_ask_each_time(const std::string& text);

// A company key together with the id it was unlocked under: a key is used only
// for the company whose key id it carries, so a key left from the previous
// company during a switch is never taken for the next one. The key's bytes
// are wiped when it is released or replaced. The open company's is held in
// the application's SecureState.
struct CompanyKey {
  std::string key_id;
  Key key;
};

// The key `held` (what SecureState holds), only when it was unlocked for this
// key id and passes this key check: a key left from another company is never used.
std::optional<Key> secure_state_key(const std::optional<CompanyKey>& held, const KeyInfo& info);

// What SecureState holds for the company open on `pool`: its key when the
// company is protected and its key is on this computer, else none.
std::optional<CompanyKey> unlocked_key_of(const db::Pool& pool);

}  // namespace cipher
