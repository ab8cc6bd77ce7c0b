// The fault matrix: the write path, a batch, a backup, a restore, a move and a
// copy of a company file, each run under every fault of the fault layer
// (testing/fault_vfs.hpp) at every position where it does I/O, and judged:
//   - the command answers one sentence, or succeeds only when what it did is
//     whole and survives a restart;
//   - the open company keeps working, or no company is left open;
//   - after a restart (from the disk as a power cut left it, for power loss)
//     the company opens, its books are sound, nothing committed before is
//     missing and nothing is half-written;
//   - no file named like a backup or a company file fails to open, and no
//     temporary file is left behind (except by a power cut).
// Prints one line per run and a summary; exits 1 when any run broke a rule.
// FAULT_POSITIONS=all runs every position; otherwise a spread of them.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "app_state/app_state.hpp"
#include "books_invariants.hpp"
#include "company/backups.hpp"
#include "company/backups_compare.hpp"
#include "company/connect.hpp"
#include "company/launch.hpp"
#include "company/open.hpp"
#include "testing/fault_vfs.hpp"
#include "testing/temp_home.hpp"
#include "testing/test_app.hpp"

namespace {

namespace fs = std::filesystem;
namespace faults = testing_support::faults;
using json = nlohmann::ordered_json;
using testing_support::TestApp;

// Where one run's world lies; the same paths every run, so the recent list and
// the in-use lock the template wrote stay true.
struct Paths {
  fs::path world;     // the application's folders and the books
  fs::path saved;     // the disk as a power cut left it
  // Made once by make_template and copied over `world` at the start of each run, so the damage of
  // one run never reaches the next.
  fs::path template_world;
  fs::path company() const { return world / "Books" / "Acme" / "Acme.wendrosil"; }
  fs::path moved_company() const { return world / "Moved" / "Acme" / "Acme.wendrosil"; }
  fs::path copy() const { return world / "Copies" / "Acme copy.wendrosil"; }
};

// A command that gives no answer becomes a failure, so callers always have an Answer to judge.
app_state::Answer call(app_state::AppState& app, const std::string& name, json args = json::object()) {
  auto answer = testing_support::call_command(app, name, std::move(args));
  return answer.value_or(app_state::Answer::failure("the command gave no answer"));
}

// The three splits sum to zero for any amount: 700 gives 700, -600 and -100.
json journal(const std::string& memo, std::int64_t amount) {
  return {{"kind", "journal"},
          {"date", "2025-03-01"},
          {"memo", memo},
          {"splits", json::array({{{"accountId", 17}, {"amount", amount}},
                                  {{"accountId", 11}, {"amount", -amount + 100}},
                                  {{"accountId", 3}, {"amount", -100}}})}};
}

// One write in the form that both save_together's "writes" and save_transaction's "also" take; the
// name is bound as $1.
json insert_payee(const std::string& name) {
  return {{"sql", "INSERT INTO payees (name) VALUES ($1)"}, {"params", json::array({name})}};
}

// One number from the open company, or -1.
std::int64_t number(app_state::AppState& app, const std::string& sql) {
  // No company, no lease, a failed query and a value that isn't an integer all end as -1, which no
  // COUNT can return, so a check against an expected count then fails.
  auto pool = app_state::company_pool(app);
  if (!pool) return -1;
  auto lease = pool->acquire();
  if (!lease) return -1;
  auto value = (*lease)->query_value(sql);
  return value && value->is_number_integer() ? value->get<std::int64_t>() : -1;
}

// The name goes into the SQL text as it is, so it must hold no single quote; the callers pass
// fixed names.
std::int64_t payees_named(app_state::AppState& app, const std::string& name) {
  return number(app, "SELECT COUNT(*) FROM payees WHERE name = '" + name + "'");
}

// What the template company holds, which every run must find again.
struct Template {
  // The ids the saves answered; judge_world looks for exactly these after each restart.
  std::vector<std::int64_t> transactions;
  fs::path backup;  // made before the payee "After backup" was added
};

// What one run did and what was wrong with it. An empty `problems` means that it kept every rule.
struct Run {
  // Starts as a failure, so a run that stops before its operation isn't counted as done.
  app_state::Answer answer = app_state::Answer::failure("");
  // Set only when a PowerLoss fault really fired. It makes the restart use the saved disk and
  // excuses temporary files left behind.
  bool power_lost = false;
  std::vector<std::string> problems;
  // Records the problem and goes on, so one run can report several broken rules.
  void expect(bool holds, const std::string& problem) {
    if (!holds) problems.push_back(problem);
  }
};

// One row of the matrix. `run` does the work while the fault is armed; `judge` gets a second app,
// started after the faults are disarmed, and compares what it finds with the answer `run` gave.
struct Operation {
  std::string name;
  std::function<app_state::Answer(app_state::AppState&, const Paths&, const Template&)> run;
  // Judges the world after the restart; the company is open in `app`.
  std::function<void(app_state::AppState&, const Paths&, const Template&, Run&)> judge;
};

std::vector<fs::path> backups_holding(const fs::path& folder, const std::string& suffix) {
  std::vector<fs::path> found;
  for (const auto& file : company::list_backup_files(folder))
    if (file.file_name.ends_with(suffix)) found.push_back(file.location);
  return found;
}

std::vector<Operation> operations() {
  return {
      {"save_transaction",
       [](app_state::AppState& app, const Paths&, const Template&) {
         return call(app, "save_transaction",
                     {{"id", nullptr}, {"txn", journal("matrix entry", 700)}, {"also", json::array({insert_payee("Also saved")})}});
       },
       [](app_state::AppState& app, const Paths&, const Template&, Run& run) {
         // A refused save may have stored both rows or neither, so 0 and 0 or 1 and 1 pass, while
         // 1 and 0 is a half-written save. Only a save that answered success must have stored
         // them.
         const auto saved = number(app, "SELECT COUNT(*) FROM transactions WHERE memo = 'matrix entry'");
         const auto also = payees_named(app, "Also saved");
         run.expect(saved == also, "the transaction and its extra write were not stored together");
         if (run.answer.ok) run.expect(saved == 1, "the saved transaction is missing after the restart");
       }},
      {"save_together",
       [](app_state::AppState& app, const Paths&, const Template&) {
         return call(app, "save_together", {{"writes", json::array({insert_payee("Batch one"), insert_payee("Batch two")})}});
       },
       [](app_state::AppState& app, const Paths&, const Template&, Run& run) {
         const auto one = payees_named(app, "Batch one"), two = payees_named(app, "Batch two");
         run.expect(one == two, "half of the batch was stored");
         if (run.answer.ok) run.expect(one == 1, "the batch is missing after the restart");
       }},
      {"backup_now", [](app_state::AppState& app, const Paths&, const Template&) { return call(app, "backup_now"); },
       [](app_state::AppState&, const Paths&, const Template&, Run& run) {
         // The answer's value is the path of the backup. It still holds after a power cut, because
         // the saved disk is renamed to the same `world` path.
         if (run.answer.ok)
           run.expect(company::compare_backup(fs::path(run.answer.value.get<std::string>()), std::nullopt).ok(),
                      "the backup it answered doesn't open after the restart");
       }},
      {"restore_backup",
       [](app_state::AppState& app, const Paths&, const Template& made) {
         return call(app, "restore_backup", {{"backupPath", made.backup.string()}});
       },
       [](app_state::AppState& app, const Paths&, const Template& made, Run& run) {
         // The backup was made before this payee was added, so its absence shows that the backup's
         // content is in place.
         const bool restored = payees_named(app, "After backup") == 0;
         if (run.answer.ok) run.expect(restored, "the restore it answered isn't there after the restart");
         // A company that still has the payee was never replaced, so there is nothing to keep. A
         // restore that took effect but answered a failure does go on to the check below.
         if (!restored) return;
         // What the restore replaced must be kept in a "before restore" backup.
         bool kept = false;
         // One readable backup that still holds the payee is enough. One that can't be opened or
         // queried counts as not holding it.
         for (const auto& before : backups_holding(made.backup.parent_path(), " before restore.wendbackup")) {
           auto connection = db::connect(*company::company_connect_options(before));
           auto value = connection ? connection->query_value("SELECT COUNT(*) FROM payees WHERE name = 'After backup'")
                                   : lib::Result<json>(lib::fail(""));
           kept = kept || (value && *value == json(1));
         }
         run.expect(kept, "the restore replaced the company without keeping what it held");
       }},
      {"move_company_file",
       [](app_state::AppState& app, const Paths& paths, const Template&) {
         // The target folder is made anew each run, since run_once puts the template back first.
         fs::create_directories(paths.world / "Moved");
         return call(app, "move_company_file", {{"folder", (paths.world / "Moved").string()}});
       },
       [](app_state::AppState& app, const Paths& paths, const Template&, Run& run) {
         const auto open = app_state::company_snapshot(app);
         const bool at_old = fs::exists(paths.company()), at_new = fs::exists(paths.moved_company());
         // Exactly one of the two places may hold the file, whether the move succeeded or was
         // refused.
         run.expect(at_old != at_new, at_old ? "the company is in both places" : "the company is in neither place");
         // `open` is what the launch after the restart chose, so this also checks that the
         // application looks for the company in its new place.
         if (run.answer.ok) run.expect(at_new && open && open->path == paths.moved_company().string(),
                                       "the move it answered isn't what opens after the restart");
       }},
      {"save_company_copy",
       [](app_state::AppState& app, const Paths& paths, const Template&) {
         fs::create_directories(paths.copy().parent_path());
         return call(app, "save_company_copy", {{"path", paths.copy().string()}});
       },
       [](app_state::AppState&, const Paths& paths, const Template& made, Run& run) {
         // A missing copy is right only when the command refused.
         if (!fs::exists(paths.copy())) {
           run.expect(!run.answer.ok, "the copy it answered is missing after the restart");
           return;
         }
         // Any file under the copy's final name is judged, even after a refusal: it must be sound
         // and hold as many transactions as the template.
         for (const auto& problem : reliability::book_problems(paths.copy())) run.problems.push_back("the copy: " + problem);
         auto connection = db::connect(*company::company_connect_options(paths.copy()));
         auto count = connection ? connection->query_value("SELECT COUNT(*) FROM transactions")
                                 : lib::Result<json>(lib::fail(""));
         run.expect(count && *count == json(made.transactions.size()), "the copy doesn't hold the whole company");
       }},
  };
}

// Clears `to` first, because copying over it would leave files there that `from` doesn't have.
void replace_folder(const fs::path& from, const fs::path& to) {
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

// Builds the company every run starts from, with no fault armed. Any failure throws, as no run
// could be judged against a broken template.
Template make_template(const Paths& paths) {
  Template made;
  fs::remove_all(paths.world);
  {
    // This app ends with the block, before the folder is copied below, so the template isn't taken
    // from a company in use.
    TestApp app(paths.world, true);
    fs::create_directories(paths.company().parent_path());
    auto opened = company::open_company(*app, paths.company(), false);
    if (!opened) throw std::runtime_error("the template company didn't open: " + opened.error());
    for (int i = 1; i <= 4; ++i) {
      auto saved = call(*app, "save_transaction", {{"id", nullptr}, {"txn", journal("entry " + std::to_string(i), 1000 * i)}});
      if (!saved.ok) throw std::runtime_error("the template transactions weren't saved: " + saved.value.dump());
      made.transactions.push_back(saved.value.get<std::int64_t>());
    }
    // The backup must come before the payee "After backup": that payee is how the restore's judge
    // tells the company from its backup.
    auto backup = call(*app, "backup_now");
    if (!backup.ok) throw std::runtime_error("the template backup failed: " + backup.value.dump());
    made.backup = backup.value.get<std::string>();
    if (!call(*app, "save_together", {{"writes", json::array({insert_payee("After backup")})}}).ok)
      throw std::runtime_error("the template payee wasn't saved");
  }
  replace_folder(paths.world, paths.template_world);
  return made;
}

// Rules every run keeps, whatever the operation.
void judge_world(app_state::AppState& app, const Paths& paths, const Template& made, Run& run) {
  auto pool = app_state::company_pool(app);
  if (!pool) return run.problems.push_back("no company is open after the restart");
  // The lease lasts only for this statement, so it is given back before number() takes one of its
  // own.
  if (auto lease = pool->acquire())
    for (const auto& problem : reliability::book_problems(lease->connection(), false)) run.problems.push_back(problem);
  // Joins the ids for the IN list: ids 1, 2 and 3 become "1, 2, 3".
  std::string ids;
  for (auto id : made.transactions) ids += (ids.empty() ? "" : ", ") + std::to_string(id);
  run.expect(number(app, "SELECT COUNT(*) FROM transactions WHERE id IN (" + ids + ")") ==
                 static_cast<std::int64_t>(made.transactions.size()),
             "a transaction saved before the fault is missing");
  // The iterator is kept by hand because skipping a folder is a call on the iterator, not on the
  // entry.
  for (auto it = fs::recursive_directory_iterator(paths.world); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& file = it->path();
    const std::string name = file.filename().string();
    if (it->is_directory() && name == "cache") it.disable_recursion_pending();
    if (!it->is_regular_file()) continue;
    if (name.find(".tmp-") != std::string::npos && !run.power_lost)
      run.problems.push_back("a temporary file was left behind: " + name);
    if (company::is_backup_name(name) && !company::compare_backup(file, std::nullopt))
      run.problems.push_back("a file named like a backup or company doesn't open: " + name);
  }
}

// The open company either works or is closed: never left open on a closed pool.
void judge_open_company(app_state::AppState& app, Run& run) {
  // No open company is an allowed end after a fault. One that is open must still take a write,
  // which the probe tries; no judge counts the payee it adds.
  if (!app_state::company_snapshot(app)) return;
  auto probe = call(app, "save_together", {{"writes", json::array({insert_payee("Probe")})}});
  run.expect(probe.ok, "the company left open no longer works: " + probe.value.dump());
}

// A fault that never fired is shown as "not reached", whatever the command answered.
std::string outcome(const Run& run, bool fired) {
  if (!fired) return "not reached";
  if (run.answer.ok) return "done";
  return "refused: " + run.answer.value.get<std::string>();
}

// One full run: put the template back, open the company, arm the fault, run the operation, restart
// and judge. Without a plan it only counts the I/O, which gives the positions that later runs can
// hit.
Run run_once(const Operation& operation, const Paths& paths, const Template& made, const faults::Plan* plan,
             faults::Counts* counted, bool* reached = nullptr) {
  Run run;
  replace_folder(paths.template_world, paths.world);
  // A disk saved by an earlier power cut must not be mistaken for this run's.
  fs::remove_all(paths.saved);
  bool fired = false;
  {
    // This first app ends with the block, so what is judged later comes from the disk and not from
    // its memory.
    TestApp app(paths.world, true);
    auto opened = company::open_company(*app, paths.company(), false);
    if (!opened) {
      run.problems.push_back("the company didn't open before the fault: " + opened.error());
      return run;
    }
    // Armed or counting only after the company is open, at the same point in both cases, so
    // position 1 is the operation's own first call and the counted positions fit the faulted runs.
    if (plan) faults::arm(*plan, paths.world, paths.saved);
    else faults::count_only(paths.world);
    run.answer = operation.run(*app, paths, made);
    fired = faults::fired();
    if (reached) *reached = fired;
    if (counted) *counted = faults::counts();
    faults::disarm();
    // `plan` is null in a counting run; testing `fired` first keeps it from being read there, as
    // no fault fires in such a run.
    run.power_lost = fired && plan->fault == faults::Fault::PowerLoss;
    if (!run.answer.ok) {
      // An answer that isn't a string becomes empty text here and so fails the check below.
      const auto text = run.answer.value.is_string() ? run.answer.value.get<std::string>() : "";
      run.expect(!text.empty() && text.find('\n') == std::string::npos, "the failure isn't one sentence");
    }
    // After a power cut the state of this app no longer matters, only the saved disk does.
    if (!run.power_lost) judge_open_company(*app, run);
  }
  if (run.power_lost) {
    // The first app has ended by now, so the disk as the cut left it can take the place of
    // `world`, under the path the company expects.
    fs::remove_all(paths.world);
    fs::rename(paths.saved, paths.world);
  }
  TestApp app(paths.world, true);
  // The company is found as a normal start would find it, not by a fixed path, because a move
  // changes where it lies. Finding none is reported as a failed open.
  auto launch = company::company_at_launch(*app);
  auto reopened = launch ? company::open_company(*app, fs::path(*launch), false) : lib::Result<app_state::OpenCompany>(launch.failure());
  if (!reopened) {
    run.problems.push_back("the company doesn't open after the restart: " + reopened.error());
    return run;
  }
  judge_world(*app, paths, made, run);
  operation.judge(*app, paths, made, run);
  // The counting run prints nothing here; main reports it.
  if (plan) {
    const std::string line = operation.name + " | " + faults::describe(*plan) + " | " + outcome(run, fired);
    std::cout << line << " | " << (run.problems.empty() ? "ok" : "FAULT") << "\n";
    for (const auto& problem : run.problems) std::cout << "    " << problem << "\n";
  }
  return run;
}

// The positions to try out of `count`: all of them, or a spread.
std::vector<int> positions(int count, bool all) {
  // The set sorts the positions and drops doubles: a count of 9 gives 1, 2, 3, 4, 6, 7, 8 and 9,
  // with 3 chosen twice. A count of 0 gives none.
  std::set<int> chosen;
  if (all || count <= 8) {
    for (int i = 1; i <= count; ++i) chosen.insert(i);
  } else {
    for (int i : {1, 2, 3, count / 3, count / 2, 2 * count / 3, count - 2, count - 1, count}) chosen.insert(i);
  }
  return {chosen.begin(), chosen.end()};
}

struct Kind {
  faults::Call call;
  faults::Fault fault;
};

// Each pair is tried at positions counted for its own kind of call. Power loss uses Any, so it can
// strike at calls of every counted kind.
constexpr Kind kKinds[] = {
    {faults::Call::Write, faults::Fault::Eio},         {faults::Call::Write, faults::Fault::NoSpace},
    {faults::Call::Write, faults::Fault::ShortWrite},  {faults::Call::Sync, faults::Fault::Eio},
    {faults::Call::Truncate, faults::Fault::Eio},      {faults::Call::FileWrite, faults::Fault::Eio},
    {faults::Call::FileWrite, faults::Fault::NoSpace}, {faults::Call::FileWrite, faults::Fault::ShortWrite},
    {faults::Call::FileSync, faults::Fault::Eio},      {faults::Call::Rename, faults::Fault::Eio},
    {faults::Call::Any, faults::Fault::PowerLoss},
};

}  // namespace

int main() {
  testing_support::TempHome home;
  // Comes before anything opens a company file. It exits with 2, to tell a setup failure from a
  // broken rule.
  if (!faults::install()) {
    std::cerr << "The fault layer must be installed before the company file VFS.\n";
    return 2;
  }
  const char* all_positions = std::getenv("FAULT_POSITIONS");
  const bool all = all_positions && std::string(all_positions) == "all";
  const fs::path scratch = testing_support::make_temp_dir("faults");
  const Paths paths{scratch / "world", scratch / "saved", scratch / "template"};
  const Template made = make_template(paths);

  int runs = 0, failed = 0, refused = 0, done = 0, not_reached = 0;
  for (const auto& operation : operations()) {
    faults::Counts counts;
    // The run without a fault gives the counts and proves that the operation works at all. If it
    // fails, its faulted runs are skipped and it counts as one failure.
    const Run clean = run_once(operation, paths, made, nullptr, &counts);
    if (!clean.answer.ok || !clean.problems.empty()) {
      std::cout << operation.name << " | no fault | FAULT: " << clean.answer.value.dump() << "\n";
      for (const auto& problem : clean.problems) std::cout << "    " << problem << "\n";
      ++failed;
      continue;
    }
    std::cout << operation.name << ": SQLite " << counts.writes << " writes, " << counts.syncs << " syncs, "
              << counts.truncates << " truncates; its own " << counts.file_writes << " writes, " << counts.file_syncs
              << " syncs, " << counts.renames << " renames\n";
    for (const auto& kind : kKinds) {
      // A kind of call the operation never makes has a count of 0 and adds no runs.
      for (int position : positions(counts.of(kind.call), all)) {
        const faults::Plan plan{kind.call, position, kind.fault};
        bool reached = false;
        const Run run = run_once(operation, paths, made, &plan, nullptr, &reached);
        ++runs;
        not_reached += !reached;
        run.answer.ok ? ++done : ++refused;
        // A run counts once, however many problems it has.
        if (!run.problems.empty()) ++failed;
      }
    }
  }
  std::cout << runs << " runs: " << refused << " refused, " << done << " done, " << not_reached
            << " where the fault wasn't reached, " << failed << " broke a rule\n";
  // Every position was counted in a clean run first, so one the run doesn't
  // reach means the fault layer isn't in the way of the I/O it should see.
  if (not_reached > runs / 10) {
    // A few misses are tolerated: with 95 runs, 9 pass and 10 end here. The scratch folder stays
    // on disk in that case.
    std::cout << "Too many faults were never reached: the fault layer isn't seeing the I/O.\n";
    return 1;
  }
  // A failed clean-up is ignored, so it can't change the result.
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  return failed == 0 ? 0 : 1;
}
