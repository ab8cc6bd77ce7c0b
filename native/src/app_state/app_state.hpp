#pragma once
// The running program's state: its configuration, folders, the seven
// application-wide state objects (created in this order, each empty), and the
// services every command can reach: the task runtime, events to the page, the
// SQL plugin's registry and the sync loop's wake-up. The state types live
// beside it in app_state/; the logic that works on them stays in its module.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app_state/company_key.hpp"
#include "app_state/daily_backups.hpp"
#include "app_state/events.hpp"
#include "app_state/held_lock.hpp"
#include "app_state/open_company.hpp"
#include "app_state/picked_paths.hpp"
#include "app_state/shared_company_steps.hpp"
#include "app_state/sql_plugin.hpp"
#include "app_state/sync_wake.hpp"
#include "app_state/update_state.hpp"
#include "app_state/window_services.hpp"
#include "lib/config.hpp"
#include "lib/runtime.hpp"
#include "platform/paths.hpp"

namespace app_state {

class AppState {
 public:
  explicit AppState(lib::AppConfig config);
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  const lib::AppConfig config;
  const platform::AppFolders folders;

  CurrentCompany current_company;
  OpenedFile opened_file;
  LockedAtLaunch locked_at_launch;
  SecureState secure_state;
  HeldLock held_lock;
  UpdateState update_state;
  std::atomic<bool> first_launch{false};

  // Serialises everything that opens, switches, closes or reopens the open
  // company (recursive: a restore holds it across its close and reopen).
  std::recursive_mutex company_switch;

  Events events;
  SqlPlugin sql;
  PickedPaths picked_paths;
  SyncWake sync_wake;
  DailyBackups daily_backups;  // waits for a running backup, which still sends events
  // Held for the whole of one sync pass: the loop's, sync_now's and
  // sync_share's passes never overlap.
  std::mutex sync_pass;
  std::jthread sync_loop;  // stopped and joined before the state it reads goes away
  std::jthread update_loop;  // release builds only; stopped and joined like the sync loop
  lib::TaskRuntime runtime;  // last: its workers stop before the state they use goes away

  // Stores a file handed over by the desktop and tells the page about it.
  void file_opened(const std::string& path);

  // Set once by the shell before the page can call anything, then read by
  // commands: null means this mode has no such service.
  std::atomic<Printer*> printer{nullptr};
  std::atomic<FilePanels*> file_panels{nullptr};

  // What opening a company takes from sync_client; handed over before the
  // first company opens (app::connect_modules).
  SharedCompanySteps shared_company_steps;

  // The certificate authorities trusted for the account server instead of the
  // system's (--account-server-ca), for a self-hosted or test server. Set
  // before the first command runs.
  std::optional<std::string> account_server_ca;
};

}  // namespace app_state
