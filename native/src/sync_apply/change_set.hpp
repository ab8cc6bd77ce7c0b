#pragma once
// The change-set format: the records computers of a shared company exchange
// (SetBody, Change, Keep), the server's record of a stored set (FetchedSet),
// and the checks a receiver makes before anything is applied. On the wire a
// body is compact JSON sealed with the company sync key (XChaCha20-Poly1305)
// and written as standard base64; the server only ever sees that text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "cipher/keyed.hpp"
#include "lib/result.hpp"

namespace sync_apply {

// Objects are held as maps ordered by key, so a row's values written back out
// as JSON (or bound as text) list their columns in byte order.
using Json = nlohmann::json;

// One row change.
struct Change {
  std::string t;               // the shared table
  Json k;                      // the primary-key values in key order (an array)
  std::optional<Json> ok;      // the old key, only when an update changed the key
  std::string a;               // "insert", "update" or "delete"
  std::optional<Json> v;       // the row after the change (an object); none for a delete
};

// The rows a document still has in a replaced table when the set was sent.
struct Keep {
  std::string t;
  std::string d;               // the document, "transactions:42"
  std::vector<Json> k;         // the key array of every row it keeps
};

// What the sending computer's own rules did to one of its rows before it sent
// the set: every computer that applies the set writes the same note, not only
// the one where it happened.
struct SetNote {
  std::string t;                    // the table
  Json k;                           // the row's key, as the change gives it
  std::string n;                    // kNoteFitted or kNoteKept; other kinds are passed over
  std::vector<std::string> c;       // the columns concerned
  std::optional<std::string> was;   // fitted: the value before
  std::optional<std::string> now;   // fitted: the value it was given
};

// A unique value (a reference, a name) given a number to fit this company
// file, and protected numbers of a person who is neither owner nor admin
// kept back.
inline constexpr const char* kNoteFitted = "fitted";
inline constexpr const char* kNoteKept = "kept";

struct SetBody {
  std::int64_t schema = 0;
  std::vector<Change> changes;
  std::optional<std::string> company;
  std::optional<std::int64_t> device;
  std::optional<std::string> client_id;
  std::vector<Keep> keep;
  std::optional<std::string> at;
  std::vector<SetNote> notes;
};

// The server's record of one stored set.
struct FetchedSet {
  std::int64_t seq = 0;
  std::int64_t device = 0;
  std::string client_id;
  std::string body;
  std::optional<std::string> user_name;
  std::optional<std::string> user_email;
  std::optional<std::string> role;
  std::optional<std::string> sent_at;  // when the server took it, "2026-03-01T09:30:00Z"
};

struct Fetched {
  std::vector<FetchedSet> sets;
  std::int64_t head = 0;
};

// The newest schema version of this program: what its sets carry as `schema`.
std::int64_t newest_schema();

// The body as JSON, keys in the format's order, absent values left out (and
// `keep` and `notes` when empty, `ok` unless the key changed, `v` for a
// delete).
nlohmann::ordered_json set_body_json(const SetBody& body);

// Reads a body's JSON text under the format's strict rules: a missing
// required key, a key given twice or a value of the wrong type fails with the
// reader's text, ending with where it happened ("… at line 1 column 9").
lib::Result<SetBody> read_set_body(std::string_view text);

// Compact JSON, sealed with the sync key, as base64. Never fails.
std::string write_change_set(const cipher::Key& sync_key, const SetBody& body);

// The `sets` of a server answer, under the same rules.
lib::Result<std::vector<FetchedSet>> read_fetched_sets(std::string_view sets_json);
lib::Result<Fetched> read_fetched(std::string_view answer_json);

// What the receiver makes of one fetched set: the set with its body opened,
// or a note saying why it will be skipped.
struct IncomingSet {
  std::int64_t seq = 0;
  std::int64_t device = 0;
  std::string client_id;
  std::optional<std::string> user_name;
  std::optional<std::string> role;
  std::optional<std::string> problem;  // set when the body is not the set the server says it is
  std::vector<Change> changes;
  std::vector<Keep> keep;
  std::optional<std::string> at;
  std::vector<SetNote> notes;
};

inline constexpr const char* kDamagedText = "A change from the server was damaged.";
inline constexpr const char* kWrongKeyText = "A change from the server didn't open with this company's sync key.";
inline constexpr const char* kNotWhatServerSaysText =
    "A change from the server isn't what the server says it is (another company's, or another computer's), so "
    "it was skipped.";

// Opens one body: base64, then the sync key, then the strict reader. The
// failure is the sync pass's text, which ends the pass.
lib::Result<SetBody> open_change_set(const cipher::Key& sync_key, std::string_view body);

// "{name} ({e-mail})", the name alone, the e-mail alone, or none: who sent a
// set, as notes name them.
std::optional<std::string> sender_label(const std::optional<std::string>& name,
                                        const std::optional<std::string>& email);

// The receive checks over a whole answer, in order: every body opened, and
// one that can't be opened or read emptied and given a note naming who sent
// it and when (it is skipped, and the rest still apply); a body that is
// another company's or another computer's emptied and given the note; this
// computer's own sets emptied (only confirmed); and then, when any set was
// written by a newer program, the whole answer refused. Nothing of the answer
// is to be applied when this fails.
lib::Result<std::vector<IncomingSet>> receive_fetched_sets(const cipher::Key& sync_key,
                                                           const std::vector<FetchedSet>& sets,
                                                           std::string_view company_ref, std::int64_t own_device);

}  // namespace sync_apply
