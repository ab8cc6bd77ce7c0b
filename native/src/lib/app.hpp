#pragma once
// The application: its configuration, folders, the seven application-wide state
// objects (created in this order, each empty), and the services every command
// can reach: the task runtime, events to the page, the SQL plugin's registry and
// the sync loop's wake-up.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "company/daily_backup.hpp"
#include "company/state.hpp"
#include "inuse/state.hpp"
#include "lib/config.hpp"
#include "lib/runtime.hpp"
#include "lib/window_services.hpp"
#include "picked/picked.hpp"
#include "platform/paths.hpp"
#include "secure/state.hpp"
#include "shell/events.hpp"
#include "shell/sql_plugin.hpp"
#include "sync/wake.hpp"
#include "updates/state.hpp"
#include "you/you.hpp"

namespace lib {

class App {
 public:
  explicit App(AppConfig config);
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  const AppConfig config;
  const platform::AppFolders folders;

  company::CurrentCompany current_company;
  company::OpenedFile opened_file;
  company::LockedAtLaunch locked_at_launch;
  secure::SecureState secure_state;
  inuse::HeldLock held_lock;
  updates::UpdateState update_state;
  you::FirstLaunch first_launch{false};

  // Serialises everything that opens, switches, closes or reopens the open
  // company (recursive: a restore holds it across its close and reopen).
  std::recursive_mutex company_switch;

  shell::Events events;
  shell::SqlPlugin sql;
  picked::PickedPaths picked_paths;
  syncing::Wake sync_wake;
  company::DailyBackups daily_backups;  // waits for a running backup, which still sends events
  // Held for the whole of one sync pass: the loop's, sync_now's and
  // sync_share's passes never overlap.
  std::mutex sync_pass;
  std::jthread sync_loop;  // stopped and joined before the state it reads goes away
  std::jthread update_loop;  // release builds only; stopped and joined like the sync loop
  TaskRuntime runtime;     // last: its workers stop before the state they use goes away

  // Stores a file handed over by the desktop and tells the page about it.
  void file_opened(const std::string& path);

  // Set once by the shell before the page can call anything, then read by
  // commands: null means this mode has no such service.
  std::atomic<Printer*> printer{nullptr};
  std::atomic<FilePanels*> file_panels{nullptr};

  // The certificate authorities trusted for the account server instead of the
  // system's (--account-server-ca), for a self-hosted or test server. Set
  // before the first command runs.
  std::optional<std::string> account_server_ca;
};

}  // namespace lib
