// Push and pull times of the account server's change sets, over real HTTPS on
// loopback, beside the same inserts and reads done directly through SQLite's
// C API in the same run (the floor any store on this machine starts from).
//
//   sync_bench [--database postgresql://…]
//
// `make bench-server-sync` builds and runs it (requests logged on standard
// error, as the server does, go to /dev/null there).
//
// Pushes go in batches of 200 (as computers send them) and pulls in the
// server's pages of 500, for 1,000 and 10,000 sets of 256 random bytes each;
// then a 256 MiB snapshot goes up and comes down again.
#include <sqlite3.h>

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "api/service.hpp"
#include "http/listener.hpp"
#include "mail/mailer.hpp"
#include "security/encoding.hpp"
#include "security/passwords.hpp"
#include "security/secrets.hpp"
#include "store/store.hpp"
#include "tls/certificate.hpp"

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// Both sides use this size, so the baseline commits once for each batch the server is sent: 5
// batches for 1,000 sets, 50 for 10,000.
constexpr int kBatch = 200;
// Only the SQLite baseline reads this. The server picks its own page size, so a change there has
// to be copied here to keep the pulls comparable.
constexpr int kPage = 500;
// Counted before base64, which makes the text that is sent and stored about a third longer.
constexpr std::size_t kBodyBytes = 256;

// The steady clock never runs backwards, so a change of the system time during a run can't spoil a
// result.
double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Called before any clock starts, so making random bytes and encoding them counts for neither
// side. The same list then goes to both.
std::vector<std::string> bodies(int count) {
  std::vector<std::string> made;
  for (int i = 0; i < count; ++i) made.push_back(security::to_base64(security::random_bytes(kBodyBytes)));
  return made;
}

// Both are in seconds. The snapshot functions use push for the upload or insert and pull for the
// download or read.
struct Times {
  double push = 0;
  double pull = 0;
};

// Through the server: push in batches after the head, then pull every page.
Times through_server(httplib::SSLClient& client, const std::string& token, const std::string& ref,
                     const std::vector<std::string>& sets) {
  // The same bearer token goes with each request. The company is shared before the clock starts,
  // which keeps that setup out of the push time.
  const httplib::Headers headers = {{"Authorization", "Bearer " + token}};
  client.Post(("/api/sync/" + ref + "/share").c_str(), headers,
              json{{"locked_key", security::to_base64(security::random_bytes(80))}, {"company_name", ref}}.dump(),
              "application/json");
  Times times;
  auto start = Clock::now();
  // The number of the newest change known so far. Each answer's head becomes the next push's
  // "after", so the pushes have to run one at a time and in order.
  std::int64_t head = 0;
  for (std::size_t at = 0; at < sets.size(); at += kBatch) {
    json batch = json::array();
    // The min cuts the last batch short when the sets don't divide evenly. Ids count from 1 across
    // all batches, so the second batch starts at o201.
    for (std::size_t i = at; i < std::min(sets.size(), at + kBatch); ++i)
      batch.push_back({{"client_id", "o" + std::to_string(i + 1)}, {"body", sets[i]}});
    auto answer = client.Post(("/api/sync/" + ref + "/changes").c_str(), headers,
                              json{{"device", 0}, {"after", head}, {"sets", batch}}.dump(), "application/json");
    // The result is empty when no answer came at all, so that is tested before the status is read.
    if (!answer || answer->status != 200) throw std::runtime_error("a push was refused");
    head = json::parse(answer->body)["head"];
  }
  // Building the JSON and parsing the answers fall inside the measured time, as they are part of
  // what a push costs a client.
  times.push = seconds_since(start);
  start = Clock::now();
  std::int64_t after = 0;
  std::size_t pulled = 0;
  // Ends once the last number read reaches the head from the final push. Only a set moves "after"
  // on, so this relies on each page below the head holding at least one.
  while (after < head) {
    auto answer = client.Get(("/api/sync/" + ref + "/changes?after=" + std::to_string(after) + "&device=0").c_str(),
                             headers);
    if (!answer || answer->status != 200) throw std::runtime_error("a pull was refused");
    const json page = json::parse(answer->body);
    // The last set in the page decides where the next page starts, so the sets must come in rising
    // seq order.
    for (const auto& set : page["sets"]) after = set["seq"];
    pulled += page["sets"].size();
  }
  times.pull = seconds_since(start);
  // Comparing the totals keeps a pull that skipped or repeated sets from being reported as a fast
  // one.
  if (pulled != sets.size()) throw std::runtime_error("a pull missed sets");
  return times;
}

// Takes row and done as success too, since sqlite3_step returns those rather than SQLITE_OK. The
// message belongs to the connection's latest failed call, so check has to come right after the
// call it judges.
void check(int status, sqlite3* db) {
  if (status != SQLITE_OK && status != SQLITE_DONE && status != SQLITE_ROW)
    throw std::runtime_error(sqlite3_errmsg(db));
}

// The same through SQLite's C API: one transaction per batch, pages read in
// order, in a file of the same settings as the server's.
Times through_sqlite(const std::filesystem::path& file, const std::vector<std::string>& sets) {
  sqlite3* db = nullptr;
  check(sqlite3_open(file.c_str(), &db), db);
  // In WAL mode with synchronous NORMAL, a commit appends to the log without syncing it to disk
  // each time. The plain CREATE TABLE fails if the table exists, so the file must be new. The
  // primary key gives the index that the page query below walks in order.
  check(sqlite3_exec(db,
                     "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; "
                     "CREATE TABLE sets (company_id INTEGER NOT NULL, seq INTEGER NOT NULL, device INTEGER NOT NULL, "
                     "client_id TEXT NOT NULL, body TEXT NOT NULL, PRIMARY KEY (company_id, seq))",
                     nullptr, nullptr, nullptr),
        db);
  sqlite3_stmt* insert = nullptr;
  // Prepared once, before the clock starts, and reused for each row. Company 1 and device 0 are
  // fixed; the parameters are seq, client_id and body.
  check(sqlite3_prepare_v2(db, "INSERT INTO sets VALUES (1, ?, 0, ?, ?)", -1, &insert, nullptr), db);
  Times times;
  auto start = Clock::now();
  for (std::size_t at = 0; at < sets.size(); at += kBatch) {
    // Without an explicit transaction each insert would commit by itself. IMMEDIATE takes the
    // write lock now instead of at the first insert.
    check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
    for (std::size_t i = at; i < std::min(sets.size(), at + kBatch); ++i) {
      const std::string client_id = "o" + std::to_string(i + 1);
      sqlite3_bind_int64(insert, 1, static_cast<sqlite3_int64>(i + 1));
      // client_id ends with this turn of the loop, so SQLite is told to make its own copy. The
      // body below lives in the caller's list throughout, so it is bound without one.
      sqlite3_bind_text(insert, 2, client_id.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 3, sets[i].c_str(), -1, SQLITE_STATIC);
      check(sqlite3_step(insert), db);
      // A statement that has been stepped must be reset before new values can be bound to it.
      sqlite3_reset(insert);
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  }
  times.push = seconds_since(start);
  sqlite3_stmt* page = nullptr;
  check(sqlite3_prepare_v2(db, "SELECT seq, device, client_id, body FROM sets WHERE company_id = 1 AND seq > ? "
                               "ORDER BY seq LIMIT ?",
                           -1, &page, nullptr),
        db);
  start = Clock::now();
  sqlite3_int64 after = 0;
  std::size_t read = 0;
  std::size_t bytes = 0;
  // Stops at the first empty page, so 1,000 rows take three queries, giving 500, 500 and 0 rows.
  for (;;) {
    sqlite3_bind_int64(page, 1, after);
    sqlite3_bind_int(page, 2, kPage);
    std::size_t got = 0;
    while (sqlite3_step(page) == SQLITE_ROW) {
      after = sqlite3_column_int64(page, 0);
      // Adds up the lengths without copying the bodies out, so the baseline does less per row than
      // a client that parses JSON.
      bytes += static_cast<std::size_t>(sqlite3_column_bytes(page, 3));
      ++got;
    }
    sqlite3_reset(page);
    read += got;
    if (got == 0) break;
  }
  times.pull = seconds_since(start);
  // Statements go before the connection: sqlite3_close refuses to close while one is still open.
  sqlite3_finalize(insert);
  sqlite3_finalize(page);
  sqlite3_close(db);
  if (read != sets.size() || bytes == 0) throw std::runtime_error("the baseline read missed rows");
  return times;
}

// A snapshot of `bytes` up and down through the server.
Times snapshot_through_server(httplib::SSLClient& client, const std::string& token, const std::string& ref,
                              const std::string& bytes) {
  const httplib::Headers headers = {{"Authorization", "Bearer " + token}};
  Times times;
  auto start = Clock::now();
  // The company must have been shared already, so main passes a ref that through_server has used.
  auto up = client.Post(("/api/sync/" + ref + "/snapshots?seq=1&device=0").c_str(), headers, bytes,
                        "application/octet-stream");
  // With an answer, the error shows its status and body; without one, the reason the connection
  // failed.
  if (!up || up->status != 200)
    throw std::runtime_error("the snapshot upload was refused: " +
                             (up ? std::to_string(up->status) + " " + up->body : httplib::to_string(up.error())));
  times.push = seconds_since(start);
  start = Clock::now();
  auto down = client.Get(("/api/sync/" + ref + "/snapshots/latest").c_str(), headers);
  // Compares the size only, not the bytes themselves.
  if (!down || down->status != 200 || down->body.size() != bytes.size())
    throw std::runtime_error("the snapshot download failed");
  times.pull = seconds_since(start);
  return times;
}

// The same bytes as one blob through SQLite's C API.
Times snapshot_through_sqlite(const std::filesystem::path& file, const std::string& bytes) {
  sqlite3* db = nullptr;
  check(sqlite3_open(file.c_str(), &db), db);
  check(sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; CREATE TABLE snapshots (data BLOB)",
                     nullptr, nullptr, nullptr),
        db);
  Times times;
  sqlite3_stmt* insert = nullptr;
  check(sqlite3_prepare_v2(db, "INSERT INTO snapshots VALUES (?)", -1, &insert, nullptr), db);
  auto start = Clock::now();
  // The 64-bit form takes a length of any size_t, and SQLITE_STATIC spares a copy of the whole
  // snapshot. In return, bytes must stay unchanged until the statement is finalized.
  sqlite3_bind_blob64(insert, 1, bytes.data(), bytes.size(), SQLITE_STATIC);
  // No transaction is open, so this one step also commits, and the commit is in the measured time.
  check(sqlite3_step(insert), db);
  times.push = seconds_since(start);
  sqlite3_stmt* read = nullptr;
  check(sqlite3_prepare_v2(db, "SELECT data FROM snapshots", -1, &read, nullptr), db);
  start = Clock::now();
  check(sqlite3_step(read), db);
  // The blob's memory belongs to the statement and is gone after finalize, so it is copied first.
  // The copy is timed, because a download also ends with the bytes in the program's own string.
  std::string copy(static_cast<const char*>(sqlite3_column_blob(read, 0)),
                   static_cast<std::size_t>(sqlite3_column_bytes(read, 0)));
  times.pull = seconds_since(start);
  sqlite3_finalize(insert);
  sqlite3_finalize(read);
  sqlite3_close(db);
  if (copy.size() != bytes.size()) throw std::runtime_error("the baseline blob came back short");
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> database;
  // Only this exact form selects PostgreSQL; with any other arguments the run uses a SQLite file
  // in its own folder.
  if (argc == 3 && std::string(argv[1]) == "--database") database = argv[2];
  if (!security::start_crypto()) return 1;
  const auto folder = std::filesystem::temp_directory_path() /
                      ("sync-bench-" + std::to_string(std::chrono::system_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(folder);
  try {
    auto store = database ? store::Store::open_postgres(*database, 16)
                          : store::Store::open_sqlite(folder / "server.db", 16);
    mail::Mailer mailer(folder / "outbox", std::nullopt);
    security::PasswordHasher hasher(1, 1);
    api::Service service(*store, mailer, hasher, api::system_clock_ms, {});
    // The certificate is made for the address the clients connect to, and they are given it as
    // their CA file, so verification can stay on.
    const tls::Made made = tls::self_signed_in(folder, "127.0.0.1");
    http::Listener listener(service, made.files, 16);
    // Port 0 lets the system choose a free one. Binding before the thread starts means the port is
    // known by the time the clients are made.
    const int port = listener.bind("127.0.0.1", 0);
    std::thread serving([&] { listener.serve(); });
    // Stops the server however the run ends.
    struct Stop {
      http::Listener& listener;
      std::thread& serving;
      // Declared after the listener and the thread, so it is destroyed before them, also when an
      // exception leaves the block. The stop has to come first, since join waits for serve to
      // return, and destroying a thread that was never joined would end the program.
      ~Stop() {
        listener.stop();
        serving.join();
      }
    } stop{listener, serving};

    // An account signed in directly through the store.
    const std::int64_t now = api::system_clock_ms();
    const auto user = *store->add_unconfirmed_user("bench@example.com", "Bench", hasher.hash("key"), now);
    store->confirm_email(user);
    const std::string token = security::new_token();
    // The store gets only the token's digest; the token itself stays here for the clients to send.
    store->add_token(security::token_digest(token), user, std::nullopt, now);

    httplib::SSLClient client("127.0.0.1", port);
    client.set_ca_cert_path(made.files.cert.c_str());
    client.enable_server_certificate_verification(true);
    client.set_keep_alive(true);
    // Ten minutes, so that a slow answer to a large request isn't cut off and counted as a
    // failure.
    client.set_read_timeout(600);
    client.set_write_timeout(600);

    std::printf("%-8s %-5s %12s %12s %8s\n", "sets", "", database ? "PostgreSQL" : "server", "SQLite C API", "ratio");
    // Each count has its own company and its own baseline file, so both sides start empty each
    // time. The company bench-1000 is used again for the snapshot.
    for (int count : {1000, 10000}) {
      const auto sets = bodies(count);
      const Times server = through_server(client, token, "bench-" + std::to_string(count), sets);
      const Times baseline = through_sqlite(folder / ("baseline-" + std::to_string(count) + ".db"), sets);
      // The ratio is server time over baseline time: 0.200 s against 0.050 s prints 4.0x.
      std::printf("%-8d %-5s %10.3f s %10.3f s %7.1fx\n", count, "push", server.push, baseline.push,
                  server.push / baseline.push);
      std::printf("%-8d %-5s %10.3f s %10.3f s %7.1fx\n", count, "pull", server.pull, baseline.pull,
                  server.pull / baseline.pull);
    }
    constexpr std::size_t kSnapshotMiB = 256;
    std::string snapshot(kSnapshotMiB * 1024 * 1024, '\0');
    // Filled 1 MiB at a time, so no second buffer of the full size is needed. The total is a whole
    // number of MiB, so the last piece ends exactly at the end of the string.
    for (std::size_t at = 0; at < snapshot.size(); at += 1024 * 1024) {
      const auto random = security::random_bytes(1024 * 1024);
      std::copy(random.begin(), random.end(), snapshot.begin() + static_cast<std::ptrdiff_t>(at));
    }
    // A fresh connection: making the bytes took longer than the server keeps
    // an idle one open.
    httplib::SSLClient fresh("127.0.0.1", port);
    fresh.set_ca_cert_path(made.files.cert.c_str());
    fresh.enable_server_certificate_verification(true);
    fresh.set_read_timeout(600);
    fresh.set_write_timeout(600);
    const Times server = snapshot_through_server(fresh, token, "bench-1000", snapshot);
    const Times baseline = snapshot_through_sqlite(folder / "baseline-snapshot.db", snapshot);
    // Scales the time by 1024 / 256 = 4, so an upload of 2.5 s is shown as about 10 s for 1 GB.
    // The double comes first in the product, so nothing is lost to whole-number division.
    std::printf("%-8s %-5s %10.3f s %10.3f s %7.1fx   (a 1 GB file: about %.0f s)\n",
                (std::to_string(kSnapshotMiB) + "MiB").c_str(), "up", server.push, baseline.push,
                server.push / baseline.push, server.push * 1024 / kSnapshotMiB);
    std::printf("%-8s %-5s %10.3f s %10.3f s %7.1fx   (a 1 GB file: about %.0f s)\n",
                (std::to_string(kSnapshotMiB) + "MiB").c_str(), "down", server.pull, baseline.pull,
                server.pull / baseline.pull, server.pull * 1024 / kSnapshotMiB);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "The benchmark failed: %s\n", error.what());
    // Leaving the try block has already stopped the server and destroyed the store, so the files
    // are no longer in use when the folder goes.
    std::filesystem::remove_all(folder);
    return 1;
  }
  std::filesystem::remove_all(folder);
  return 0;
}
