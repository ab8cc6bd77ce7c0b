#include "company/move_copy.hpp"

#include <sodium.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <system_error>

#include "app_state/app_state.hpp"
#include "company/backup_commands.hpp"
#include "company/backups.hpp"
#include "company/company_paths.hpp"
#include "company/connect.hpp"
#include "company/open.hpp"
#include "company/recent.hpp"
#include "db/transaction.hpp"
#include "inuse/inuse.hpp"
#include "lib/file_names.hpp"
#include "lib/files.hpp"
#include "sync/capture.hpp"

namespace company {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

constexpr const char* kNameTakenText = "A file with that name already exists. Choose a different name.";

bool is_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

void remove_all_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

// The stem of the file name; empty without a file name.
std::string stem_of(const fs::path& path) { return lib::file_stem(path).value_or(""); }

std::optional<std::uintmax_t> size_of(const fs::path& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error) return std::nullopt;
  return size;
}

// Where the company's files are before and after the move.
struct MovePlan {
  fs::path from;              // P
  fs::path to;                // T
  fs::path attachments_from;  // A
  fs::path attachments_to;    // B
  bool has_attachments = false;
};

lib::Failure move_failure(const std::string& text) { return lib::fail("Couldn't move the company: " + text); }

// The company file was renamed; its attachments follow by rename, else by
// copy. When neither works the company file goes back where it was.
lib::Status move_attachments_after_rename(const MovePlan& plan) {
  if (!plan.has_attachments) return {};
  std::error_code renamed;
  fs::rename(plan.attachments_from, plan.attachments_to, renamed);
  if (!renamed) return {};
  if (lib::copy_folder(plan.attachments_from, plan.attachments_to)) {
    remove_all_quietly(plan.attachments_from);
    return {};
  }
  remove_all_quietly(plan.attachments_to);
  std::error_code ignored;
  fs::rename(plan.to, plan.from, ignored);
  return move_failure(renamed.message());
}

// Between volumes: copy everything, check the copy, then delete the
// originals. On any failure the copies go and the originals stay complete.
lib::Status move_by_copying(const MovePlan& plan) {
  auto copied = [&]() -> lib::Status {
    if (auto file = copy_file_into_place(plan.from, plan.to, false); !file) return move_failure(file.error());
    if (plan.has_attachments) {
      if (auto folder = lib::copy_folder(plan.attachments_from, plan.attachments_to); !folder)
        return move_failure(folder.error());
    }
    const auto before = size_of(plan.from);
    const auto after = size_of(plan.to);
    if (!before || !after || *before != *after) return lib::fail(kCopyIncompleteText);
    return {};
  }();
  if (!copied) {
    remove_quietly(plan.to);
    if (plan.has_attachments) remove_all_quietly(plan.attachments_to);
    return copied;
  }
  remove_quietly(plan.from);
  if (plan.has_attachments) remove_all_quietly(plan.attachments_from);
  return {};
}

lib::Status move_files(const MovePlan& plan) {
  if (lib::entry_exists(plan.to) || (plan.has_attachments && lib::entry_exists(plan.attachments_to)))
    return lib::fail(kCompanyAlreadyThereText);
  std::error_code renamed;
  fs::rename(plan.from, plan.to, renamed);
  if (!renamed) return move_attachments_after_rename(plan);
  return move_by_copying(plan);
}

// After a move that failed: the old path is the last opened company again.
void forget_move_target(app_state::AppState& app, const fs::path& from, const fs::path& to) {
  (void)update_recent_companies(app, [&](RecentCompanies& recent) {
    std::erase_if(recent.recent, [&](const RecentCompany& entry) { return lib::same_path(fs::path(entry.path), to); });
    recent.last_path = from.string();
  });
}

// Points the recent entries of the old path at the new one, keeping their
// names, and records the new path as the last opened company.
lib::Status repoint_recent(app_state::AppState& app, const fs::path& from, const fs::path& to) {
  return update_recent_companies(app, [&](RecentCompanies& recent) {
    std::erase_if(recent.recent, [&](const RecentCompany& entry) { return lib::same_path(fs::path(entry.path), to); });
    for (auto& entry : recent.recent)
      if (lib::same_path(fs::path(entry.path), from)) entry.path = to.string();
    recent.last_path = to.string();
  });
}

// The checks made before anything is closed; answers the record to move.
lib::Result<app_state::OpenCompany> company_to_move(const app_state::AppState& app) {
  auto record = app_state::company_snapshot(app);
  if (!record) return record;
  if (record->backup_path || record->in_use_by || record->read_only) return lib::fail(kOnlyOpenForChangesText);
  if (fs::path(record->path).filename().empty()) return lib::fail(kNoFileNameText);
  return record;
}

lib::Status check_not_already_there(const fs::path& company_path, const fs::path& chosen) {
  const fs::path folder = company_path.parent_path();
  const std::string stem = stem_of(company_path);
  const bool in_chosen_own_folder = lib::same_path(folder, chosen) && folder.filename().string() == stem;
  if (in_chosen_own_folder || lib::same_path(folder, chosen / stem)) return lib::fail(kAlreadyInFolderText);
  return {};
}

}  // namespace

lib::Status note_move_target(app_state::AppState& app, const fs::path& from, const fs::path& to) {
  return update_recent_companies(app, [&](RecentCompanies& recent) {
    std::erase_if(recent.recent, [&](const RecentCompany& entry) { return lib::same_path(fs::path(entry.path), to); });
    auto old = std::find_if(recent.recent.begin(), recent.recent.end(),
                            [&](const RecentCompany& entry) { return lib::same_path(fs::path(entry.path), from); });
    if (old != recent.recent.end()) {
      RecentCompany moved = *old;
      moved.path = to.string();
      recent.recent.insert(old + 1, moved);
    }
    recent.last_path = to.string();
  });
}

std::string new_company_ref() {
  unsigned char bytes[16];
  if (sodium_init() < 0) std::abort();  // no random numbers: nothing here can go on safely
  randombytes_buf(bytes, sizeof bytes);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0F];
  }
  return text;
}

lib::Result<json> move_company_file(app_state::AppState& app, const lib::Args& args) {
  // From the close to the reopen nobody else may switch the company.
  std::lock_guard switching(app.company_switch);
  auto record = company_to_move(app);
  if (!record) return record.failure();
  const fs::path company_path(record->path);
  const fs::path chosen(args.text("folder"));
  if (auto full = lib::require_full_path(chosen); !full) return full.failure();
  if (auto checked = check_not_already_there(company_path, chosen); !checked) return checked.failure();

  const bool own_folder_existed = lib::entry_exists(chosen / stem_of(company_path));
  auto target = company_folder_path(chosen / company_path.filename());
  if (!target) return target.failure();

  close_current_company(app);
  inuse::release_in_use(app);

  MovePlan plan{company_path, fs::path(*target), attachments_folder(company_path),
                attachments_folder(fs::path(*target))};
  plan.has_attachments = is_folder(plan.attachments_from);
  // Nothing moves until the recent list knows the new place, so a start after
  // a crash in the middle finds the company (see note_move_target).
  const lib::Status noted = note_move_target(app, plan.from, plan.to);
  if (auto moved = noted ? move_files(plan) : move_failure(noted.error()); !moved) {
    if (noted) forget_move_target(app, plan.from, plan.to);
    // Only a folder this move made for the company goes, and only when empty.
    const fs::path made = plan.to.parent_path();
    if (!own_folder_existed && lib::same_path(made, chosen / stem_of(company_path))) {
      std::error_code ignored;
      fs::remove(made, ignored);  // fails, harmlessly, when anything is in it
    }
    auto reopened = open_company(app, company_path, false);
    if (!reopened) return reopened.failure();
    return moved.failure();
  }

  // The files have moved and the list already names the new place first: a
  // list that can't be tidied now must not leave the company closed, so that
  // failure is only reported.
  if (auto repointed = repoint_recent(app, plan.from, plan.to); !repointed)
    std::cerr << "Couldn't update the recent companies after the move: " << repointed.error() << "\n";
  auto reopened = open_company(app, plan.to, false);
  if (!reopened) return reopened.failure();
  return company_info(*reopened);
}

namespace {

// Makes the copy a company of its own as far as sharing goes: no sync history,
// capture off, device number 0, and a new company reference when the open
// company is shared.
lib::Status detach_copy(const fs::path& copy) {
  auto options = company_connect_options(copy);
  if (!options) return options.failure();
  options->pragma("foreign_keys", "ON");
  options->pragma("journal_mode", "DELETE");
  auto pool = db::connect_pool(*options);
  if (!pool) return pool.failure();
  lib::Status done = [&]() -> lib::Status {
    auto lease = pool->acquire();
    if (!lease) return lease.failure();
    db::Connection& connection = lease->connection();
    auto capture = connection.query_value("SELECT capture FROM sync_state WHERE id = 1");
    const bool shared = capture && capture->is_number_integer() && capture->get<std::int64_t>() == 1;
    auto transaction = db::Transaction::begin(connection);
    if (!transaction) return transaction.failure();
    if (shared) {
      auto statement = connection.prepare(
          "INSERT INTO settings (key, value) VALUES ('company_ref', ?) "
          "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
      if (!statement) return statement.failure();
      if (auto bound = statement->bind_text(1, new_company_ref()); !bound) return bound;
      if (auto ran = statement->run(); !ran) return ran;
    }
    if (auto reset = connection.exec(
            "UPDATE sync_state SET capture = 0, applying = 0, last_seq = NULL, snapshot_seq = NULL, "
            "account = NULL WHERE id = 1;"
            "UPDATE sync_device SET number = 0 WHERE id = 1;"
            "DELETE FROM sync_outbox; DELETE FROM sync_sets; DELETE FROM sync_ids; "
            "DELETE FROM sync_adjustments;");
        !reset)
      return reset;
    if (auto committed = transaction->commit(); !committed) return committed;
    return syncing::install_capture_triggers(connection);
  }();
  pool->close();
  return done;
}

}  // namespace

lib::Result<json> save_company_copy(app_state::AppState& app, const lib::Args& args) {
  // Keeps the open company's pool from being closed under the copy.
  std::lock_guard switching(app.company_switch);
  auto record = app_state::company_snapshot(app);
  if (!record) return record.failure();
  const fs::path chosen(args.text("path"));
  if (auto full = lib::require_full_path(chosen); !full) return full.failure();
  const fs::path copy = with_company_extension(chosen);
  if (copy.string() == record->path || same_file(copy, fs::path(record->path)))
    return lib::fail(kChooseDifferentFileText);
  if (lib::entry_exists(copy)) {
    // The save panel asked about replacing the file it named, not about one
    // whose name the extension changed.
    if (!lib::same_path(copy, chosen)) return lib::fail(kNameTakenText);
    if (is_folder(copy)) return lib::fail(std::error_code(EISDIR, std::generic_category()).message());
  }

  // Built beside the chosen file and renamed over it only once complete, so a
  // failure leaves whatever the chosen name held before.
  const fs::path building = temporary_path_beside(copy);
  if (auto written = vacuum_into(*record->pool, record->path, building); !written) return written.failure();
  auto finished = detach_copy(building);
  if (finished && !sync_file(building)) finished = lib::fail(std::strerror(errno));
  if (finished) {
    std::error_code renamed;
    fs::rename(building, copy, renamed);
    if (renamed) finished = lib::fail(renamed.message());
  }
  if (!finished) {
    // A write that failed on a full disk can't roll back, so its journal stays too.
    remove_quietly(building);
    remove_quietly(building.string() + "-journal");
    return finished.failure();
  }
  return json(display_text(copy));
}

}  // namespace company
