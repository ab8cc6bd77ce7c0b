/*
 * Turns the registry JSON into a map keyed by table name and hands out one program-wide copy of
 * it. The text is parsed with a callback that watches for repeated keys. The parsed document is
 * then checked for its two required sections and their types, and each shared table's entry is
 * read in turn. The "local" list is only checked for its type and then dropped, so a lookup
 * answers null for a local table just as for an unknown one.
 */
#include "sync/tables.hpp"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>

#include <nlohmann/json.hpp>

#include "schema/migrations.hpp"

namespace syncing {

namespace {

using json = nlohmann::ordered_json;

constexpr std::string_view kEntryKeys[] = {"ids", "doc", "replaced", "skip"};

bool is_entry_key(std::string_view key) {
  for (auto known : kEntryKeys)
    if (key == known) return true;
  return false;
}

// A parsed JSON object keeps only the last of two equal keys, so repeated keys
// are caught while parsing: "shared" and "local" at the top, and the four known
// keys inside an entry of "shared". Other keys are ignored, repeated or not.
class RepeatedKeyFinder {
 public:
  // The parser calls this at each event. Keys of the top object come at depth 1, table names at
  // depth 2 and an entry's own keys at depth 3. It answers true throughout, because false would
  // make the parser discard the value.
  bool operator()(int depth, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        // One set for each open object, so the same key in two different tables' entries doesn't
        // count as repeated.
        keys_.emplace_back();
        break;
      case json::parse_event_t::object_end:
        keys_.pop_back();
        break;
      case json::parse_event_t::key: {
        const auto& key = parsed.get_ref<const std::string&>();
        if (depth == 1) top_key_ = key;
        const bool watched = (depth == 1 && (key == "shared" || key == "local")) ||
                             (depth == 3 && top_key_ == "shared" && is_entry_key(key));
        // The insert comes first in the condition so that every key is recorded. Only the first
        // watched repeat is kept for the failure text.
        if (!keys_.back().insert(key).second && watched && !repeated_) repeated_ = key;
        break;
      }
      default:
        break;
    }
    return true;
  }

  const std::optional<std::string>& repeated() const { return repeated_; }

 private:
  std::vector<std::set<std::string>> keys_;
  std::string top_key_;
  std::optional<std::string> repeated_;
};

lib::Failure duplicate_field(std::string_view key) {
  return lib::fail("duplicate field `" + std::string(key) + "`");
}

lib::Failure wrong_type(std::string_view where, std::string_view wanted) {
  return lib::fail("invalid type at " + std::string(where) + ", expected " + std::string(wanted));
}

// Every key is optional, and an absent one leaves the default of SharedTable. The table's name
// leads each failure text, as in "t.ids".
lib::Result<SharedTable> read_entry(const std::string& table, const json& value) {
  if (!value.is_object()) return wrong_type(table, "a map");
  SharedTable entry;
  if (auto found = value.find("ids"); found != value.end()) {
    if (!found->is_boolean()) return wrong_type(table + ".ids", "a boolean");
    entry.ids = found->get<bool>();
  }
  if (auto found = value.find("replaced"); found != value.end()) {
    if (!found->is_boolean()) return wrong_type(table + ".replaced", "a boolean");
    entry.replaced = found->get<bool>();
  }
  // A null "doc" reads the same as an absent one. The other three keys refuse null.
  if (auto found = value.find("doc"); found != value.end() && !found->is_null()) {
    if (!found->is_string()) return wrong_type(table + ".doc", "a string or null");
    entry.doc = found->get<std::string>();
  }
  if (auto found = value.find("skip"); found != value.end()) {
    if (!found->is_array()) return wrong_type(table + ".skip", "a sequence of strings");
    for (const auto& column : *found) {
      if (!column.is_string()) return wrong_type(table + ".skip", "a sequence of strings");
      entry.skip.push_back(column.get<std::string>());
    }
  }
  return entry;
}

}  // namespace

lib::Result<SharedTables> read_sync_tables(std::string_view json_text) {
  RepeatedKeyFinder finder;
  json document;
  try {
    // The parser takes its callback by value, so without std::ref a copy would collect the repeats
    // and this finder would stay empty.
    document = json::parse(json_text, std::ref(finder));
  } catch (const json::exception& error) {
    return lib::fail(error.what());
  }
  if (finder.repeated()) return duplicate_field(*finder.repeated());
  if (!document.is_object()) return wrong_type("the top level", "a map");
  // Both keys must be known to exist before the lookups below, since operator[] on a non-const
  // document would add a null for an absent one.
  for (const char* key : {"shared", "local"})
    if (!document.contains(key)) return lib::fail(std::string("missing field `") + key + "`");

  const json& local = document["local"];
  if (!local.is_array()) return wrong_type("local", "a sequence of strings");
  for (const auto& name : local)
    if (!name.is_string()) return wrong_type("local", "a sequence of strings");

  const json& shared = document["shared"];
  if (!shared.is_object()) return wrong_type("shared", "a map");
  SharedTables tables;
  for (const auto& [name, value] : shared.items()) {
    auto entry = read_entry(name, value);
    if (!entry) return entry.failure();
    // A parsed object holds each name once, so emplace never meets a table that is already there.
    tables.emplace(name, std::move(*entry));
  }
  return tables;
}

const SharedTables& sync_tables() {
  // A function-local static: concurrent first callers wait for one parse.
  static const SharedTables tables = [] {
    auto read = read_sync_tables(schema::sync_tables_json());
    if (!read) {
      std::fprintf(stderr, "sync-tables.json: %s\n", read.error().c_str());
      std::abort();
    }
    return std::move(*read);
  }();
  return tables;
}

const SharedTable* find_shared_table(std::string_view name) {
  const auto& tables = sync_tables();
  // The map's transparent comparison lets a string_view be looked up without building a string.
  auto found = tables.find(name);
  // The pointer leads into the static map, so it stays valid as long as the program runs.
  return found == tables.end() ? nullptr : &found->second;
}

}  // namespace syncing
