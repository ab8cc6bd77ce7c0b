/*
 * Converts change sets between SetBody values, JSON text and the sealed base64 form exchanged with
 * the server, and sorts fetched sets into ones that can be applied and ones that can't. Going out,
 * write_change_set builds the JSON, seals it with the sync key and encodes it. Coming in,
 * read_fetched or read_fetched_sets parses the server's records while leaving each body sealed,
 * and receive_fetched_sets then opens the bodies and compares them with those records. The readers
 * stop at the first failure and return its text, so a caller gets a complete value or an error.
 * Both directions need the same sync key.
 */
#include "sync_apply/change_set.hpp"

#include "company/migrations.hpp"
#include "sync_apply/strict_json.hpp"

namespace sync_apply {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// A field reader's failure gets the position of the record it came from.
template <class T>
lib::Result<T> located(lib::Result<T> read, const StrictJson& text) {
  // Only the error text changes here; a successful read passes through untouched. The field
  // readers see just the JSON record, so the position has to be added by a caller that also holds
  // the StrictJson.
  if (!read) return lib::fail(read.error() + text.at_end());
  return read;
}

lib::Result<Change> read_change(const StrictJson& text, const json& record) {
  // The first list names the fields a record may have, the second those it must have. The at("k")
  // further down relies on this check, because at() throws on a missing key instead of returning a
  // failure.
  if (auto status = text.check_record(record, {"t", "k", "ok", "a", "v"}, {"t", "k", "a"}); !status)
    return status.failure();
  Change change;
  auto table = located(read_text(record, "t"), text);
  if (!table) return table.failure();
  auto action = located(read_text(record, "a"), text);
  if (!action) return action.failure();
  change.t = std::move(*table);
  change.a = std::move(*action);
  // The key is kept as whatever JSON value was sent, with no type check, so null is a possible key
  // here. For "ok" and "v" below, null means the same as leaving the field out.
  change.k = record.at("k");
  if (auto old_key = record.find("ok"); old_key != record.end() && !old_key->is_null()) change.ok = *old_key;
  if (auto values = record.find("v"); values != record.end() && !values->is_null()) {
    if (!values->is_object())
      return lib::fail("invalid type: " + describe_json_value(*values) + ", expected a map" + text.at_end());
    change.v = *values;
  }
  return change;
}

lib::Result<Keep> read_keep(const StrictJson& text, const json& record) {
  // A keep record has no optional parts: all three fields are required, though "k" may be an empty
  // array, which gives a Keep with no keys.
  if (auto status = text.check_record(record, {"t", "d", "k"}, {"t", "d", "k"}); !status) return status.failure();
  auto table = located(read_text(record, "t"), text);
  if (!table) return table.failure();
  auto document = located(read_text(record, "d"), text);
  if (!document) return document.failure();
  const json& keys = record.at("k");
  if (!keys.is_array())
    return lib::fail("invalid type: " + describe_json_value(keys) + ", expected a sequence" + text.at_end());
  Keep keep{std::move(*table), std::move(*document), {}};
  // Each key is copied as raw JSON, so keys of different types can sit in one list. Order and
  // duplicates are preserved.
  keep.k.assign(keys.begin(), keys.end());
  return keep;
}

// Gives the array check one shared wording. An empty array passes, and so do elements of any type,
// so callers still have to check each element themselves.
lib::Status expect_array(const StrictJson& text, const json& value) {
  if (value.is_array()) return {};
  return lib::fail("invalid type: " + describe_json_value(value) + ", expected a sequence" + text.at_end());
}

lib::Result<SetNote> read_note(const StrictJson& text, const json& record) {
  if (auto status = text.check_record(record, {"t", "k", "n", "c", "was", "now"}, {"t", "k", "n"}); !status)
    return status.failure();
  auto table = located(read_text(record, "t"), text);
  if (!table) return table.failure();
  auto kind = located(read_text(record, "n"), text);
  if (!kind) return kind.failure();
  auto was = located(read_optional_text(record, "was"), text);
  if (!was) return was.failure();
  auto now = located(read_optional_text(record, "now"), text);
  if (!now) return now.failure();
  // The values are matched to SetNote's fields by position, so reordering that struct's fields
  // would mix them up here. The column list starts empty and is filled below.
  SetNote note{std::move(*table), record.at("k"), std::move(*kind), {}, std::move(*was), std::move(*now)};
  // Missing, null and empty "c" all end as an empty list, which note_json writes by leaving the
  // field out. A single element that isn't a string fails the whole note, and with it the body
  // being read.
  if (auto columns = record.find("c"); columns != record.end() && !columns->is_null()) {
    if (auto status = expect_array(text, *columns); !status) return status.failure();
    for (const json& column : *columns) {
      if (!column.is_string())
        return lib::fail("invalid type: " + describe_json_value(column) + ", expected a string" + text.at_end());
      note.c.push_back(column.get<std::string>());
    }
  }
  return note;
}

// Mirrors read_note: the fields that reader treats as optional are written only when they hold
// something.
ordered_json note_json(const SetNote& note) {
  ordered_json out{{"t", note.t}, {"k", ordered_json(note.k)}, {"n", note.n}};
  if (!note.c.empty()) out["c"] = note.c;
  if (note.was) out["was"] = *note.was;
  if (note.now) out["now"] = *note.now;
  return out;
}

ordered_json change_json(const Change& change) {
  ordered_json out;
  out["t"] = change.t;
  out["k"] = ordered_json(change.k);
  if (change.ok) out["ok"] = ordered_json(*change.ok);
  out["a"] = change.a;
  // A delete is written without values even if the Change carries some. read_change does accept
  // values on a delete, so reading such a change and writing it again drops them.
  if (change.v && change.a != "delete") out["v"] = ordered_json(*change.v);
  return out;
}

// Reads one server record. The body is taken as plain text and isn't opened here, so a body that
// can't be decrypted doesn't fail the record; that is dealt with later, one set at a time.
lib::Result<FetchedSet> read_fetched_set(const StrictJson& text, const json& record) {
  if (auto status = text.check_record(record,
                                      {"seq", "device", "client_id", "body", "user_name", "user_email", "role", "sent_at"},
                                      {"seq", "device", "client_id", "body"});
      !status)
    return status.failure();
  FetchedSet set;
  auto seq = located(read_integer(record, "seq"), text);
  if (!seq) return seq.failure();
  auto device = located(read_integer(record, "device"), text);
  if (!device) return device.failure();
  auto client_id = located(read_text(record, "client_id"), text);
  if (!client_id) return client_id.failure();
  auto body = located(read_text(record, "body"), text);
  if (!body) return body.failure();
  auto user_name = located(read_optional_text(record, "user_name"), text);
  if (!user_name) return user_name.failure();
  auto user_email = located(read_optional_text(record, "user_email"), text);
  if (!user_email) return user_email.failure();
  auto role = located(read_optional_text(record, "role"), text);
  if (!role) return role.failure();
  auto sent_at = located(read_optional_text(record, "sent_at"), text);
  if (!sent_at) return sent_at.failure();
  set.seq = *seq;
  set.device = *device;
  set.client_id = std::move(*client_id);
  set.body = std::move(*body);
  set.user_name = std::move(*user_name);
  set.user_email = std::move(*user_email);
  set.sent_at = std::move(*sent_at);
  set.role = std::move(*role);
  return set;
}

// All or nothing: one malformed record fails the whole list, unlike an unreadable body, which
// receive_fetched_sets skips by itself. An empty array gives an empty vector.
lib::Result<std::vector<FetchedSet>> read_sets_value(const StrictJson& text, const json& sets) {
  if (auto status = expect_array(text, sets); !status) return status.failure();
  std::vector<FetchedSet> out;
  out.reserve(sets.size());
  for (const json& record : sets) {
    auto set = read_fetched_set(text, record);
    if (!set) return set.failure();
    out.push_back(std::move(*set));
  }
  return out;
}

}  // namespace

// Takes the version of the last migration, so the list must not be empty and its newest entry must
// come last.
std::int64_t newest_schema() { return company::migrations().back().version; }

// ordered_json keeps fields in the order they are added, so the statement order here is the field
// order in the text. Empty optional parts are left out, but "schema" and "changes" are written
// every time because read_set_body requires them.
ordered_json set_body_json(const SetBody& body) {
  ordered_json out;
  out["schema"] = body.schema;
  // Set to an array explicitly, since a body without changes would otherwise leave this null or
  // absent and read_set_body would reject it.
  out["changes"] = ordered_json::array();
  for (const Change& change : body.changes) out["changes"].push_back(change_json(change));
  if (body.company) out["company"] = *body.company;
  if (body.device) out["device"] = *body.device;
  if (body.client_id) out["client_id"] = *body.client_id;
  if (!body.keep.empty()) {
    ordered_json keeps = ordered_json::array();
    for (const Keep& keep : body.keep) {
      ordered_json keys = ordered_json::array();
      for (const Json& key : keep.k) keys.push_back(ordered_json(key));
      keeps.push_back(ordered_json{{"t", keep.t}, {"d", keep.d}, {"k", std::move(keys)}});
    }
    out["keep"] = std::move(keeps);
  }
  if (body.at) out["at"] = *body.at;
  if (!body.notes.empty()) {
    ordered_json notes = ordered_json::array();
    for (const SetNote& note : body.notes) notes.push_back(note_json(note));
    out["notes"] = std::move(notes);
  }
  return out;
}

// The inverse of set_body_json. Any bad change, keep or note fails the entire body, so a set is
// never partly read.
lib::Result<SetBody> read_set_body(std::string_view text) {
  auto parsed = StrictJson::parse(text);
  if (!parsed) return parsed.failure();
  const json& record = parsed->root();
  if (auto status = parsed->check_record(
          record, {"schema", "changes", "company", "device", "client_id", "keep", "at", "notes"},
          {"schema", "changes"});
      !status)
    return status.failure();
  SetBody body;
  auto schema = located(read_integer(record, "schema"), *parsed);
  if (!schema) return schema.failure();
  body.schema = *schema;
  const json& changes = record.at("changes");
  if (auto status = expect_array(*parsed, changes); !status) return status.failure();
  body.changes.reserve(changes.size());
  for (const json& one : changes) {
    auto change = read_change(*parsed, one);
    if (!change) return change.failure();
    body.changes.push_back(std::move(*change));
  }
  auto company = located(read_optional_text(record, "company"), *parsed);
  if (!company) return company.failure();
  // Company, device and client id may be absent. They then stay empty, and receive_fetched_sets
  // has nothing to compare for them.
  auto device = located(read_optional_integer(record, "device"), *parsed);
  if (!device) return device.failure();
  auto client_id = located(read_optional_text(record, "client_id"), *parsed);
  if (!client_id) return client_id.failure();
  auto at = located(read_optional_text(record, "at"), *parsed);
  if (!at) return at.failure();
  body.company = std::move(*company);
  body.device = *device;
  body.client_id = std::move(*client_id);
  body.at = std::move(*at);
  if (auto keeps = record.find("keep"); keeps != record.end() && !keeps->is_null()) {
    if (auto status = expect_array(*parsed, *keeps); !status) return status.failure();
    for (const json& one : *keeps) {
      auto keep = read_keep(*parsed, one);
      if (!keep) return keep.failure();
      body.keep.push_back(std::move(*keep));
    }
  }
  if (auto notes = record.find("notes"); notes != record.end() && !notes->is_null()) {
    if (auto status = expect_array(*parsed, *notes); !status) return status.failure();
    for (const json& one : *notes) {
      auto note = read_note(*parsed, one);
      if (!note) return note.failure();
      body.notes.push_back(std::move(*note));
    }
  }
  return body;
}

// dump() without arguments gives compact JSON and throws if a string isn't valid UTF-8, so the
// texts in the body must be valid. open_body undoes these steps in reverse order.
std::string write_change_set(const cipher::Key& sync_key, const SetBody& body) {
  const std::string plain = set_body_json(body).dump();
  return cipher::base64_encode(cipher::seal_with_key(sync_key, plain));
}

// Expects a bare array of sets, whereas read_fetched expects an object that holds such an array
// under "sets" together with "head".
lib::Result<std::vector<FetchedSet>> read_fetched_sets(std::string_view sets_json) {
  auto parsed = StrictJson::parse(sets_json);
  if (!parsed) return parsed.failure();
  return read_sets_value(*parsed, parsed->root());
}

lib::Result<Fetched> read_fetched(std::string_view answer_json) {
  auto parsed = StrictJson::parse(answer_json);
  if (!parsed) return parsed.failure();
  const json& record = parsed->root();
  if (auto status = parsed->check_record(record, {"sets", "head"}, {"sets", "head"}); !status)
    return status.failure();
  auto sets = read_sets_value(*parsed, record.at("sets"));
  if (!sets) return sets.failure();
  auto head = located(read_integer(record, "head"), *parsed);
  if (!head) return head.failure();
  return Fetched{std::move(*sets), *head};
}

namespace {

// A body opened, or why it couldn't be: the pass's failure text and the
// note's reason.
struct Opened {
  std::optional<SetBody> body;
  std::string failure;
  std::string reason;
};

// Undoes the encoding, then the sealing, then the JSON, and each stage has its own explanation
// because each points to a different cause. On success both texts are empty; on failure the body
// is empty, and that is what callers test. open_change_set reports the failure text, while
// receive_fetched_sets puts the reason into a note.
Opened open_body(const cipher::Key& sync_key, std::string_view body) {
  auto sealed = cipher::base64_decode(body);
  if (!sealed) return {std::nullopt, kDamagedText, "it was damaged"};
  auto plain = cipher::open_with_key(sync_key, *sealed);
  if (!plain) return {std::nullopt, kWrongKeyText, "it didn't open with this company's sync key"};
  auto read = read_set_body(std::string_view(reinterpret_cast<const char*>(plain->data()), plain->size()));
  if (!read) return {std::nullopt, "A change from the server didn't make sense: " + read.error(),
                     "it didn't make sense (" + read.error() + ")"};
  return {std::move(*read), {}, {}};
}

// "A change from Ann (ann@example.com), sent 2026-03-01 09:30 UTC, was
// skipped: it was damaged."
std::string skipped_note(const FetchedSet& fetched, const std::string& reason) {
  // With neither a usable name nor an email, the sender is named by device number, as in "computer
  // 4".
  const auto sender = sender_label(fetched.user_name, fetched.user_email);
  std::string note = "A change from " + (sender ? *sender : "computer " + std::to_string(fetched.device));
  // value_or returns a temporary, which this const reference keeps alive to the end of the
  // function. At least 16 characters are needed to reach the last minute digit at index 15; a
  // shorter text, or one without the T at index 10, leaves the time out of the note.
  const std::string& at = fetched.sent_at.value_or("");
  // The server's UTC time to the minute: "2026-03-01T09:30:00Z".
  if (at.size() >= 16 && at[10] == 'T') note += ", sent " + at.substr(0, 10) + " " + at.substr(11, 5) + " UTC,";
  return note + " was skipped: " + reason + ".";
}

}  // namespace

std::optional<std::string> sender_label(const std::optional<std::string>& name,
                                        const std::optional<std::string>& email) {
  std::string label = name.value_or("");
  const auto first = label.find_first_not_of(" \t\r\n");
  // Trims both ends. For " Ann " the first kept index is 1 and the last is 3, so 3 - 1 + 1 = 3
  // characters remain. A name of nothing but whitespace becomes empty and falls through to the
  // email.
  label = first == std::string::npos ? "" : label.substr(first, label.find_last_not_of(" \t\r\n") - first + 1);
  if (!label.empty()) return email ? label + " (" + *email + ")" : label;
  return email;
}

// For a single set, where a body that can't be opened is an error for the caller. It doesn't
// compare the body with any server record or check its schema version; receive_fetched_sets does
// both.
lib::Result<SetBody> open_change_set(const cipher::Key& sync_key, std::string_view body) {
  Opened opened = open_body(sync_key, body);
  if (!opened.body) return lib::fail(opened.failure);
  return std::move(*opened.body);
}

// Gives one IncomingSet per fetched set, in the same order, including skipped ones, so each
// sequence number stays visible to the caller. The exception is a schema newer than this program
// knows, which fails the whole batch.
lib::Result<std::vector<IncomingSet>> receive_fetched_sets(const cipher::Key& sync_key,
                                                           const std::vector<FetchedSet>& sets,
                                                           std::string_view company_ref, std::int64_t own_device) {
  std::vector<IncomingSet> incoming;
  incoming.reserve(sets.size());
  std::optional<std::int64_t> newer_schema;
  for (const FetchedSet& fetched : sets) {
    Opened opened = open_body(sync_key, fetched.body);
    if (!opened.body) {
      // One set nobody can read must not stop every computer for good: it
      // is skipped with a note, and the others still apply.
      IncomingSet skipped{fetched.seq, fetched.device, fetched.client_id, fetched.user_name, fetched.role, {}, {}, {},
                          std::nullopt, {}};
      skipped.problem = skipped_note(fetched, opened.reason);
      incoming.push_back(std::move(skipped));
      continue;
    }
    std::optional<SetBody>& body = opened.body;
    IncomingSet set{fetched.seq, fetched.device, fetched.client_id, fetched.user_name, fetched.role, {}, {}, {},
                    body->at, {}};
    // The sealed body repeats facts the server also states, and the two must agree. A body naming
    // device 3 in a record for device 4 is a mismatch and its changes are withheld; a field the
    // body omits counts as agreeing.
    const bool same_company = !body->company || *body->company == company_ref;
    const bool same_device = !body->device || *body->device == fetched.device;
    const bool same_id = !body->client_id || *body->client_id == fetched.client_id;
    if (!(same_company && same_device && same_id)) {
      set.problem = kNotWhatServerSaysText;
    } else if (fetched.device != own_device) {
      // Reached only for another computer's set. A set from own_device keeps its entry but carries
      // no changes, keeps or notes, and has no problem text either.
      set.changes = std::move(body->changes);
      set.keep = std::move(body->keep);
      set.notes = std::move(body->notes);
    }
    // The schema is still valid to read after the moves above, which took other fields. This check
    // also covers mismatched sets and this computer's own.
    if (body->schema > newest_schema() && !newer_schema) newer_schema = body->schema;
    incoming.push_back(std::move(set));
  }
  // Decided after the loop, and it discards everything gathered, including readable sets. The
  // first newer version met is the one reported: if 7 is the newest known and sets arrive with 8
  // and then 9, the message says 8.
  if (newer_schema)
    return lib::fail("Another computer is using a newer version of Wendrosil (company file version " +
                     std::to_string(*newer_schema) + "). Update Wendrosil here to keep syncing.");
  return incoming;
}

}  // namespace sync_apply
