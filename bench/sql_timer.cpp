// Times SQL run bare on a company file, with the program's own SQLite, so the
// screens' queries can be compared with what the same SQL costs without the
// bridge. Reads a JSON list of {name, sql, params} and prints one JSON line
// per query: {name, ms (median of the runs), rows}.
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

int main(int argc, char** argv) {
  using json = nlohmann::ordered_json;
  using Clock = std::chrono::steady_clock;
  if (argc < 3) {
    std::fprintf(stderr, "usage: wendrosil_bench_sql <company file> <queries.json> [runs]\n");
    return 2;
  }
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  auto options = company::company_connect_options(argv[1]);
  if (!options) {
    std::fprintf(stderr, "can't connect: %s\n", options.failure().message.c_str());
    return 1;
  }
  options->read_only = true;
  // The same page cache the application's connections have, so the figures
  // compare the SQL and not the cache.
  auto connection = db::connect(company::with_book_cache(std::move(*options)));
  if (!connection) {
    std::fprintf(stderr, "can't connect: %s\n", connection.failure().message.c_str());
    return 1;
  }
  std::ifstream in(argv[2]);
  const json queries = json::parse(in);
  for (const auto& query : queries) {
    std::vector<double> times;
    std::size_t rows = 0;
    for (int i = 0; i < runs; ++i) {
      const auto start = Clock::now();
      auto answer = db::select(*connection, query["sql"].get<std::string>(), query["params"]);
      times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      if (!answer) {
        std::fprintf(stderr, "%s failed: %s\n", query["name"].get<std::string>().c_str(), answer.failure().message.c_str());
        return 1;
      }
      rows = answer->size();
    }
    std::sort(times.begin(), times.end());
    std::printf("%s\n", json{{"name", query["name"]}, {"ms", times[times.size() / 2]}, {"rows", rows}}.dump().c_str());
  }
  return 0;
}
