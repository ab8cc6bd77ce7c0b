// Times SQL run bare on a company file through the SQLite C API, with the
// program's own SQLite, the file's key and the application's page cache, so
// a screen's figure can be printed beside what the same work costs without
// the application. Reads a JSON list and prints one JSON line per entry:
// {name, ms (median of the runs), rows}. An entry is either
//   {name, sql, params}: a read, run `runs` times; or
//   {name, undo: [{sql, params}], write: [{sql, params}]}: a write. Each run
//   first puts the rows back as they were before (the undo statements,
//   untimed, in a transaction of their own), then times the write statements
//   in one transaction, committed as the application commits a save.
// Usage: wendrosil_bench_sql <company file> <queries.json> [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "company/connect.hpp"
#include "db/connection.hpp"
#include "db/sql.hpp"

namespace {

using json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool writes_anything(const json& entries) {
  return std::any_of(entries.begin(), entries.end(), [](const json& entry) { return entry.contains("write"); });
}

// The statements in one transaction: all of them or none.
void run_together(db::Connection& connection, const json& statements, const std::string& name) {
  const auto run = [&](const std::string& sql, const json& params) {
    if (auto done = db::execute(connection, sql, params); !done)
      fail(name + " failed: " + done.failure().message + " in " + sql);
  };
  run("BEGIN IMMEDIATE", json::array());
  for (const auto& statement : statements) run(statement["sql"].get<std::string>(), statement.value("params", json::array()));
  run("COMMIT", json::array());
}

double time_read(db::Connection& connection, const json& entry, std::size_t& rows) {
  const auto start = Clock::now();
  auto answer = db::select(connection, entry["sql"].get<std::string>(), entry.value("params", json::array()));
  const double took = ms_since(start);
  if (!answer) fail(entry["name"].get<std::string>() + " failed: " + answer.failure().message);
  rows = answer->size();
  return took;
}

double time_write(db::Connection& connection, const json& entry, std::size_t& rows) {
  const auto name = entry["name"].get<std::string>();
  if (entry.contains("undo") && !entry["undo"].empty()) run_together(connection, entry["undo"], name + " (undo)");
  const auto start = Clock::now();
  run_together(connection, entry["write"], name);
  rows = entry["write"].size();
  return ms_since(start);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: wendrosil_bench_sql <company file> <queries.json> [runs]\n");
    return 2;
  }
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  std::ifstream in(argv[2]);
  const json entries = json::parse(in);
  auto options = company::company_connect_options(argv[1]);
  if (!options) fail("can't connect: " + options.failure().message);
  options->read_only = !writes_anything(entries);
  // As the application's pool connects: its writes check foreign keys.
  options->pragma("foreign_keys", "ON");
  // The same page cache the application's connections have, so the figures
  // compare the work and not the cache.
  auto connection = db::connect(company::with_book_cache(std::move(*options)));
  if (!connection) fail("can't connect: " + connection.failure().message);
  for (const auto& entry : entries) {
    std::vector<double> times;
    std::size_t rows = 0;
    for (int i = 0; i < runs; ++i)
      times.push_back(entry.contains("write") ? time_write(*connection, entry, rows) : time_read(*connection, entry, rows));
    std::sort(times.begin(), times.end());
    std::printf("%s\n", json{{"name", entry["name"]}, {"ms", times[times.size() / 2]}, {"rows", rows}}.dump().c_str());
  }
  return 0;
}
