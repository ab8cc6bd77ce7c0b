#include "platform/keyring.hpp"

#include <libsecret/secret.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace platform {

namespace {

// One schema for every item: the two texts that name it. The schema name is
// part of each stored item, so it never changes.
const SecretSchema* item_schema() {
  static const SecretSchema schema = {
      "org.wendrosil.GenericPassword",
      SECRET_SCHEMA_NONE,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using Error = std::unique_ptr<GError, ErrorFree>;

std::string error_text(const Error& error) { return error && error->message ? error->message : "unknown error"; }

// Whether the session bus at this address answers, asked once per address:
// connecting makes no service start.
bool bus_answers(const std::string& address) {
  static std::mutex mutex;
  static std::map<std::string, bool> answers;
  std::lock_guard lock(mutex);
  if (auto known = answers.find(address); known != answers.end()) return known->second;
  GError* raw = nullptr;
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &raw);
  Error error(raw);
  if (connection) {
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
  }
  return answers[address] = connection != nullptr;
}

// Without a session bus libsecret would try to start one of its own (and a
// keyring that wants a password prompt), and with a bus that doesn't answer
// every call would fail: this process keeps its items in memory instead, for
// its own life only.
bool no_secret_service() {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return bus == nullptr || *bus == '\0' || !bus_answers(bus);
}

std::mutex memory_mutex;
std::map<std::pair<std::string, std::string>, std::string>& memory_items() {
  static std::map<std::pair<std::string, std::string>, std::string> items;
  return items;
}

}  // namespace

bool keyring_is_in_memory() { return no_secret_service(); }

lib::Result<std::optional<std::string>> read_keyring_item(const KeyringItem& item) {
  if (no_secret_service()) {
    std::lock_guard lock(memory_mutex);
    auto found = memory_items().find({item.service, item.account});
    if (found == memory_items().end()) return std::optional<std::string>();
    return std::optional<std::string>(found->second);
  }
  GError* raw = nullptr;
  gchar* secret = secret_password_lookup_sync(item_schema(), nullptr, &raw, "service", item.service.c_str(),
                                              "account", item.account.c_str(), nullptr);
  Error error(raw);
  if (error) return lib::fail(error_text(error));
  if (!secret) return std::optional<std::string>();
  std::optional<std::string> text(secret);
  secret_password_free(secret);
  return text;
}

lib::Status write_keyring_item(const KeyringItem& item, const std::string& secret) {
  if (no_secret_service()) {
    std::lock_guard lock(memory_mutex);
    memory_items()[{item.service, item.account}] = secret;
    return {};
  }
  const std::string label = item.service + " (" + item.account + ")";
  GError* raw = nullptr;
  secret_password_store_sync(item_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr, &raw,
                             "service", item.service.c_str(), "account", item.account.c_str(), nullptr);
  Error error(raw);
  if (error) return lib::fail(error_text(error));
  return {};
}

lib::Status delete_keyring_item(const KeyringItem& item) {
  if (no_secret_service()) {
    std::lock_guard lock(memory_mutex);
    memory_items().erase({item.service, item.account});
    return {};
  }
  GError* raw = nullptr;
  secret_password_clear_sync(item_schema(), nullptr, &raw, "service", item.service.c_str(), "account",
                             item.account.c_str(), nullptr);
  Error error(raw);
  if (error) return lib::fail(error_text(error));
  return {};
}

}  // namespace platform
