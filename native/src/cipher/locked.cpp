/*
 * Builds the locked text for a company file and later refreshes it for display. locked_error
 * writes the record from the lock box; parse_locked_error checks such a text field by field,
 * replaces the name with the listed one and works out anew whether the login holder wants the
 * earlier password. Both end in write_locked, so the two forms share one field order. A text that
 * fails a check comes back exactly as it was given.
 */
#include "cipher/locked.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "cipher/keys.hpp"
#include "cipher/login_changed.hpp"
#include "lib/file_names.hpp"
#include "lib/strict_json.hpp"
#include "lib/text.hpp"

namespace cipher {

namespace {

using ordered = nlohmann::ordered_json;

// A stem such as "WENDROSIL" is shown as "Wendrosil"; other stems keep their case, and a path
// without a stem gives an empty name.
std::string display_name(const std::filesystem::path& path) {
  std::string stem = lib::lossy_text(lib::file_stem(path).value_or(""));
  if (lib::equals_ignoring_ascii_case(stem, "wendrosil")) stem = "Wendrosil";
  return stem;
}

// The ordered JSON type keeps fields in the order they are set here, so reordering these lines
// changes the text.
std::string write_locked(const std::string& path, const std::string& name, const ordered& holders, bool shared,
                         bool ask_each_time, bool changed_login = false) {
  ordered record;
  record["path"] = path;
  record["name"] = name;
  record["holders"] = holders;
  record["shared"] = shared;
  record["ask_each_time"] = ask_each_time;
  // Only when it holds: the login holder still wants the earlier password.
  if (changed_login) record["login_changed"] = true;
  return std::string(kLockedPrefix) + record.dump();
}

bool has_account_holder(const ordered& holders) {
  // Reading "kind" from a constant object requires the field to exist, so holders must be built or
  // checked before they come here.
  return std::any_of(holders.begin(), holders.end(), [](const ordered& holder) { return holder["kind"] == "account"; });
}

// Whether the file's login holder still wants the account's earlier password.
bool wants_earlier_login(const DataFolder& data_folder, const std::string& path, const ordered& holders) {
  // Without an account holder the answer is settled, which spares reading the company file's
  // header.
  if (!has_account_holder(holders)) return false;
  const auto header = read_company_header(path);
  return header.has_header() && login_changed(data_folder, header.unlock.key_id);
}

}  // namespace

bool is_locked_text(const std::string& text) { return text.starts_with(kLockedPrefix); }

std::string locked_error(const std::filesystem::path& path, const Unlock& unlock) {
  ordered holders = ordered::array();
  for (const auto& holder : unlock.holders) {
    ordered entry;
    entry["kind"] = holder.kind;
    // A missing label is written as null, so the field is present for every holder.
    entry["label"] = holder.label ? ordered(*holder.label) : ordered(nullptr);
    holders.push_back(std::move(entry));
  }
  return write_locked(lib::lossy_text(path.string()), display_name(path), holders, unlock.sync.has_value(),
                      is_ask_each_time(unlock.key_id));
}

std::string parse_locked_error(const std::string& text, const ListedName& listed_name, const DataFolder& data_folder) {
  if (!is_locked_text(text)) return text;
  // Cutting off the prefix relies on the test above. Repeated field names are refused, since it
  // would be unclear which value counts.
  const auto record = lib::parse_marking_repeats(std::string_view(text).substr(kLockedPrefix.size()));
  if (record.is_discarded() || !record.is_object() || lib::any_repeats(record)) return text;
  auto path = record.find("path");
  auto name = record.find("name");
  auto holders = record.find("holders");
  auto shared = record.find("shared");
  if (path == record.end() || !path->is_string() || name == record.end() || !name->is_string() ||
      holders == record.end() || !holders->is_array() || shared == record.end() || !shared->is_boolean())
    return text;
  // This field may be absent and then counts as false, but a present value of another type rejects
  // the record.
  bool ask_each_time = false;
  if (auto ask = record.find("ask_each_time"); ask != record.end()) {
    if (!ask->is_boolean()) return text;
    ask_each_time = ask->get<bool>();
  }
  ordered holder_list = ordered::array();
  for (const auto& holder : *holders) {
    if (!holder.is_object()) return text;
    auto kind = holder.find("kind");
    auto label = holder.find("label");
    if (kind == holder.end() || !kind->is_string()) return text;
    if (label != holder.end() && !label->is_null() && !label->is_string()) return text;
    // Holders are rebuilt from their two known fields, so anything else in the incoming entry is
    // dropped and an absent label becomes null.
    ordered entry;
    entry["kind"] = kind->get<std::string>();
    entry["label"] = label != holder.end() && label->is_string() ? ordered(label->get<std::string>()) : ordered(nullptr);
    holder_list.push_back(std::move(entry));
  }
  std::string shown = name->get<std::string>();
  const std::string file = path->get<std::string>();
  if (auto listed = listed_name(file)) shown = *listed;
  // The login state is looked up afresh; a "login_changed" in the incoming text is ignored.
  return write_locked(file, shown, holder_list, shared->get<bool>(), ask_each_time,
                      wants_earlier_login(data_folder, file, holder_list));
}

}  // namespace cipher
