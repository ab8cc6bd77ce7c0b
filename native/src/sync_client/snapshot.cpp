/*
 * Makes a cleaned, encrypted and sealed copy of the open company and sends it to the server. The
 * live database is copied into one temporary file, that copy is cleaned and exported into a
 * second, and the second is sealed into a third, which is uploaded. The copy's last_seq travels
 * along as the number the snapshot stands for, and is written to the live sync_state only after
 * the server accepts. An empty result on the way means unsent changes were found; upload_snapshot
 * then ends successfully without sending. The single-body sealing functions work on a buffer in
 * memory and stand apart from this path.
 */
#include "sync_client/snapshot.hpp"

#include <sodium.h>

#include <chrono>
#include <fstream>
#include <set>

#include "account/account_config.hpp"
#include "account/server.hpp"
#include "app_state/app_state.hpp"
#include "cipher/conversion.hpp"
#include "cipher/header.hpp"
#include "company/connect.hpp"
#include "db/sql.hpp"
#include "sync/tables.hpp"
#include "sync_client/paths.hpp"
#include "sync_client/sealed_file.hpp"
#include "sync_client/small_helpers.hpp"

namespace sync_client {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

// Local tables a joining computer needs as they are: the schema's history,
// the sync state and computer number (both rewritten below), and what this
// company's received sets and merged rows were, which later sets rely on.
const std::set<std::string, std::less<>> kLocalTablesKept = {"_migration_history", "sync_state", "sync_device",
                                                             "sync_aliases", "sync_received", "sync_outbox"};



lib::Result<std::vector<std::string>> local_tables_to_empty(db::Connection& copy) {
  auto tables = db::select(copy, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'",
                           json::array());
  if (!tables) return tables.failure();
  std::vector<std::string> names;
  for (const json& row : *tables) {
    const auto name = row["name"].get<std::string>();
    // Emptying is the default: a new local table loses its rows in the copy unless it is a shared
    // table or is named in the kept set.
    if (!syncing::find_shared_table(name) && !kLocalTablesKept.contains(name)) names.push_back(name);
  }
  return names;
}

// Table and trigger names can't be bound as SQL parameters, so they are quoted, with inner quotes
// doubled: a"b becomes "a""b".
std::string quoted_name(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

lib::Result<std::int64_t> copy_seq(db::Connection& copy) {
  auto seq = copy.query_value("SELECT COALESCE(last_seq, 0) FROM sync_state");
  if (!seq) return seq.failure();
  return seq->is_number_integer() ? seq->get<std::int64_t>() : 0;
}

// Owns three temporary paths: the files are removed when this goes out of scope, on failure as on
// success, and one already gone is no trouble.
struct SnapshotFiles {
  fs::path copy;
  fs::path out;
  fs::path sealed;
  ~SnapshotFiles() {
    remove_quietly(copy);
    remove_quietly(out);
    remove_quietly(sealed);
  }
};

// Steps on the cleaned copy: its seq, or none when it holds unsent changes.
lib::Result<std::optional<std::int64_t>> prepare_copy(db::Connection& copy) {
  // Counted in the copy, not the live database, so a change made since the copying can't make the
  // count and the contents disagree.
  auto waiting = copy.query_value("SELECT COUNT(*) FROM sync_outbox");
  if (!waiting) return waiting.failure();
  if (waiting->get<std::int64_t>() > 0) return std::optional<std::int64_t>();
  auto seq = copy_seq(copy);
  if (!seq) return seq.failure();
  if (auto cleaned = clean_snapshot_copy(copy); !cleaned) return cleaned.failure();
  return std::optional<std::int64_t>(*seq);
}

// Writes the sealed snapshot into files.sealed; its seq, or none when it
// must wait. Every step works file to file, a piece at a time.
lib::Result<std::optional<std::int64_t>> sealed_snapshot(const fs::path& company_path, const db::Pool& pool,
                                                         const SnapshotFiles& files, const cipher::Key& sync_key,
                                                         const std::string& company_ref) {
  using Answer = std::optional<std::int64_t>;
  if (const auto read = cipher::read_company_header(company_path); read.has_header())
    if (auto header = cipher::write_company_header(files.copy, read.unlock); !header) return header.failure();
  {
    auto lease = pool.acquire();
    if (!lease) return lease.failure();
    // VACUUM INTO writes a consistent copy in one statement. The path is bound, so quotes in it
    // need no escaping.
    auto statement = (*lease)->prepare("VACUUM INTO ?");
    if (!statement) return statement.failure();
    if (auto bound = statement->bind_text(1, files.copy.string()); !bound) return bound.failure();
    if (auto done = statement->run(); !done) return done.failure();
  }
  auto options = company::company_connect_options(files.copy);
  if (!options) return options.failure();
  options->pragma("foreign_keys", "OFF");
  auto copy = db::connect(*options);
  if (!copy) return copy.failure();
  auto seq = prepare_copy(*copy);
  if (!seq) return seq.failure();
  if (!*seq) return Answer();
  cipher::Key file_key = cipher::shared_file_key(sync_key);
  if (auto header = cipher::write_company_header(files.out, cipher::shared_unlock(company_ref, file_key)); !header)
    return header.failure();
  auto exported = cipher::export_encrypted_copy(*copy, files.out, file_key);
  file_key.wipe();
  copy->close();
  if (!exported) return exported.failure();
  // Each file goes as soon as the next is written, so disk space is needed for two of them at a
  // time, not three.
  remove_quietly(files.copy);
  if (auto sealed = seal_file(sync_key, files.out, files.sealed); !sealed) return sealed.failure();
  remove_quietly(files.out);
  return Answer(**seq);
}

std::string refusal_text(const std::string& reply) {
  // Parsing without exceptions gives a discarded value for text that isn't JSON; it isn't an
  // object, so the fallback text is returned.
  const json value = json::parse(reply, nullptr, false);
  if (value.is_object() && value.contains("message") && value["message"].is_string())
    return value["message"].get<std::string>();
  return kSnapshotRefusedText;
}

}  // namespace

// The caller lays the buffer out as nonce, text, tag, with the text already in its place; 5000
// bytes of text need 24 + 5000 + 16 = 5040. A buffer smaller than nonce and tag would make the
// length wrap around. A new random nonce is drawn on each call, since one must not be used twice
// with a key.
void seal_in_place(const cipher::Key& key, std::string& buffer) {
  auto* bytes = reinterpret_cast<unsigned char*>(buffer.data());
  const std::size_t length = buffer.size() - cipher::kNonceSize - cipher::kTagSize;
  cipher::random_bytes(std::span<std::uint8_t>(bytes, cipher::kNonceSize));
  unsigned char* text = bytes + cipher::kNonceSize;
  crypto_aead_xchacha20poly1305_ietf_encrypt_detached(text, text + length, nullptr, text, length, nullptr, 0,
                                                      nullptr, bytes, key.data());
}

// On success the plain text stays where it was, after the nonce, and the buffer keeps its size;
// the caller must leave out both ends.
bool open_in_place(const cipher::Key& key, std::string& buffer) {
  if (buffer.size() < cipher::kSealOverhead) return false;
  auto* bytes = reinterpret_cast<unsigned char*>(buffer.data());
  const std::size_t length = buffer.size() - cipher::kSealOverhead;
  unsigned char* text = bytes + cipher::kNonceSize;
  return crypto_aead_xchacha20poly1305_ietf_decrypt_detached(text, nullptr, text, length, text + length, nullptr, 0,
                                                             bytes, key.data()) == 0;
}

lib::Status clean_snapshot_copy(db::Connection& copy) {
  auto tables = local_tables_to_empty(copy);
  if (!tables) return tables.failure();
  // Capture stays silent while the copy is cleaned: none of this is a change
  // to send. A table that refuses deletes (the audit log) has its triggers
  // set aside for the moment and put back as they were.
  std::string batch = "PRAGMA foreign_keys = OFF; UPDATE sync_state SET applying = 1;";
  std::string put_back;
  for (const std::string& table : *tables) {
    // The definitions are read before anything is dropped, as SQLite forgets them with the
    // trigger. For a table log with a trigger t, the batch gets DROP TRIGGER "t"; and DELETE FROM
    // "log"; while the trigger's own CREATE text goes to put_back.
    auto triggers = db::select(copy, "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name = $1",
                               json::array({table}));
    if (!triggers) return triggers.failure();
    for (const json& trigger : *triggers) {
      batch += "DROP TRIGGER " + quoted_name(trigger["name"].get<std::string>()) + ";";
      put_back += trigger["sql"].get<std::string>() + ";";
    }
    batch += "DELETE FROM " + quoted_name(table) + ";";
  }
  batch += put_back;
  // applying returns to 0 in the last statement, after the two updates that run with the triggers
  // back in place.
  batch +=
      "UPDATE sync_device SET number = 0; UPDATE company SET user_name = '';"
      "UPDATE sync_state SET applying = 0, snapshot_seq = last_seq;";
  return copy.exec(batch);
}

// Fills in the account only where none is set, so calling it again doesn't replace one already
// recorded; failures are passed over in silence.
void claim_shared_company(const app_state::AppState& app, const db::Pool& pool) {
  auto identity = account::account_identity(app);
  if (!identity) return;
  auto lease = pool.acquire();
  if (!lease) return;
  (void)db::execute(**lease, "UPDATE sync_state SET account = $1 WHERE id = 1 AND account IS NULL",
                    json::array({*identity}));
}

lib::Status upload_snapshot(app_state::AppState& app, const fs::path& path, const db::Pool& pool, const cipher::Key& sync_key,
                            const std::string& company_ref, std::int64_t device) {
  if (!app.folders.cache) return lib::fail("This computer has no cache folder for the copy.");
  std::error_code error;
  fs::create_directories(*app.folders.cache, error);
  if (error) return lib::fail(error.message());
  const std::string stamp = std::to_string(now_seconds());
  const SnapshotFiles files{*app.folders.cache / ("snapshot-" + stamp + ".wendrosil"),
                            *app.folders.cache / ("snapshot-" + stamp + "-out.wendrosil"),
                            *app.folders.cache / ("snapshot-" + stamp + "-sealed")};
  // A leftover with the same name would stop VACUUM INTO, which refuses a target that already
  // holds data.
  remove_quietly(files.copy);
  remove_quietly(files.out);
  remove_quietly(files.sealed);
  auto sealed = sealed_snapshot(path, pool, files, sync_key, company_ref);
  if (!sealed) return sealed.failure();
  if (!*sealed) return {};
  const std::int64_t seq = **sealed;
  auto reply = account::server_file(
      app, "POST",
      company_route(company_ref, "/snapshots?seq=" + std::to_string(seq) + "&device=" + std::to_string(device)),
      files.sealed, std::nullopt);
  if (!reply) return reply.failure();
  if (!account::is_success_status(reply->status)) return lib::fail(refusal_text(reply->bytes));
  auto lease = pool.acquire();
  if (!lease) return lease.failure();
  // Uses the number of the copy that was sent, because last_seq in the live database may have
  // moved on during the upload.
  auto updated = db::execute(**lease, "UPDATE sync_state SET snapshot_seq = $1 WHERE id = 1", json::array({seq}));
  if (!updated) return updated.failure();
  return {};
}

}  // namespace sync_client
