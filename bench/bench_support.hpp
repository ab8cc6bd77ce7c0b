#pragma once
// What the benchmarks share: a fresh home folder, a timer, a failure check and
// calling a command through the dispatcher as the page would.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>

#include "app/dispatch.hpp"
#include "app_state/app_state.hpp"
#include "company/open.hpp"

namespace bench {

using Clock = std::chrono::steady_clock;
using json = nlohmann::ordered_json;

inline double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Points HOME and the XDG folders at a new temporary folder.
inline std::filesystem::path fresh_home() {
  std::string pattern = (std::filesystem::temp_directory_path() / "wendrosil-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::exit(1);
  setenv("HOME", pattern.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (pattern + "/cache").c_str(), 1);
  return pattern;
}

inline void check(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "bench failed: %s\n", what.c_str());
    std::exit(1);
  }
}

// Calls a command and waits for its answer.
inline app_state::Answer call(app_state::AppState& app, const std::string& name, json args) {
  std::promise<app_state::Answer> answered;
  auto future = answered.get_future();
  app_state::CommandCall command{name, {std::move(args), false}, [&](app_state::Answer a) { answered.set_value(std::move(a)); },
                           app_state::Origin::Internal};
  check(app::dispatch(app, std::move(command)), "unknown command " + name);
  return future.get();
}

// Makes a new company file in the home folder and closes it again; answers
// its path (the file gets a folder of its own).
inline std::filesystem::path new_company_file(const std::filesystem::path& home, const std::string& name) {
  app_state::AppState app(lib::build_config());
  auto made = call(app, "new_company_file", {{"path", (home / (name + ".wendrosil")).string()}, {"name", name}});
  check(made.ok, made.value.dump());
  company::close_current_company(app);
  return made.value["path"].get<std::string>();
}

// The date of the index-th transaction, ten a day from 2000-01-01 on.
inline std::string date_of(std::int64_t index) {
  using namespace std::chrono;
  const year_month_day day{sys_days{year{2000} / January / 1} + days{index / 10}};
  char text[11];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                static_cast<unsigned>(day.day()));
  return text;
}

}  // namespace bench
