/*
 * Looks for a newer release, installs it, and can restart the process into an installed program.
 * Manual checks and the background loop both go through check_and_install_update, which asks the
 * updater, installs, and records the version in the application's update_state. That shared state
 * is read first, so later checks return a recorded version without contacting the site. Restarting
 * is a separate call.
 */
#include "updates/check.hpp"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "app_state/app_state.hpp"
#include "inuse/inuse.hpp"
#include "lib/files.hpp"

namespace updates {

namespace {

// Only the first endpoint is named, even when several are configured. An empty list gets a general
// phrase, since it has no first element to read.
std::string unreachable_text(const UpdaterSettings& settings) {
  const std::string domain = settings.endpoints.empty() ? std::string("the update site") : host_of(settings.endpoints[0]);
  return "Couldn't check for updates: " + domain + " didn't answer. Check your internet connection and try again.";
}

std::string download_failed_text(const std::string& version) {
  return "Found Wendrosil " + version + ", but couldn't download it. Check your internet connection and try again.";
}

// The arguments the process was started with, argv[0] first.
std::vector<std::string> own_arguments() {
  std::vector<std::string> arguments;
  auto text = lib::read_text_file("/proc/self/cmdline");
  if (!text) return arguments;
  // Each argument in the text ends with a NUL byte. Two one-letter arguments make 4 bytes: the
  // ends are found at 1 and 3, start becomes 2 and then 4, and the loop stops without adding an
  // empty last argument.
  size_t start = 0;
  while (start < text->size()) {
    size_t end = text->find('\0', start);
    if (end == std::string::npos) end = text->size();
    arguments.push_back(text->substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

// The new process must not inherit this one's sockets and files (the
// browser-mode port, the single-instance bus name's connection).
void close_on_exec_from(int first) {
  // Marking the descriptors instead of closing them keeps them usable if execv fails. If this call
  // fails, the loop below marks them one by one and passes over numbers that aren't open.
  if (::syscall(SYS_close_range, first, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  const long highest = ::sysconf(_SC_OPEN_MAX);
  for (int fd = first; fd < highest; ++fd) {
    int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
}

}  // namespace

UpdaterSettings updater_settings(const app_state::AppState& app) {
  UpdaterSettings settings;
  settings.endpoints = app.config.updater.endpoints;
  settings.pubkey = app.config.updater.pubkey;
  settings.current_version = app.config.version;
  settings.platform = this_platform();
  settings.executable = running_executable();
  return settings;
}

lib::Result<std::optional<std::string>> check_and_install_update(app_state::AppState& app, const UpdaterSettings& settings) {
  if (auto installed = app.update_state.get()) return std::optional<std::string>(installed->version);

  auto checked = check_release(settings);
  if (!checked) {
    std::fprintf(stderr, "Update check failed: %s\n", checked.error().c_str());
    return lib::fail(unreachable_text(settings));
  }
  if (checked->kind != CheckResult::Newer) return std::optional<std::string>();

  const Release& release = checked->release;
  app.events.emit("update-found", release.version);
  if (auto installed = download_and_install(settings, release); !installed) {
    std::fprintf(stderr, "Update %s failed to install: %s\n", release.version.c_str(), installed.error().c_str());
    return lib::fail(download_failed_text(release.version));
  }
  app_state::UpdateInfo info{release.version, release.notes};
  // Recorded only after a successful install, so a failed one is tried again at the next check.
  app.update_state.set(info);
  app.events.emit("update-installed", app_state::write_update_info(info));
  return std::optional<std::string>(release.version);
}

lib::Result<std::string> check_for_update_with(app_state::AppState& app, const UpdaterSettings& settings) {
  if (!app.config.is_release_build()) return lib::fail(kNotUpdatingText);
  auto checked = check_and_install_update(app, settings);
  // The outer result tells failure; the optional inside it is empty when there was nothing to
  // install.
  if (!checked) return checked.failure();
  if (!*checked) return "Wendrosil " + app.config.version + " is the newest version.";
  return "Downloaded Wendrosil " + **checked + ". Restart when you're ready to start using it.";
}

void run_update_loop(std::stop_token stop, const std::function<void()>& check, std::chrono::nanoseconds interval) {
  std::mutex mutex;
  std::condition_variable_any woken;
  while (!stop.stop_requested()) {
    check();
    const auto next = std::chrono::steady_clock::now() + interval;
    std::unique_lock lock(mutex);
    // Nothing notifies this variable and the predicate stays false, so the wait ends only at
    // `next` or on a stop request. With a six-hour interval, a check running from 10:00 to 10:02
    // is followed by one at 16:02.
    woken.wait_until(lock, stop, next, [] { return false; });
  }
}

void spawn_update_loop(app_state::AppState& app) {
  app.update_loop = std::jthread([&app](std::stop_token stop) {
    run_update_loop(
        stop,
        [&app, stop] {
          UpdaterSettings settings = updater_settings(app);
          settings.stop = stop;
          // Failures were written to standard error by the check.
          (void)check_and_install_update(app, settings);
        },
        kCheckInterval);
  });
}

lib::Status restart_into(app_state::AppState& app, const std::filesystem::path& program) {
  if (program.empty()) return lib::fail("Couldn't restart Wendrosil: its own path is unknown.");
  std::vector<std::string> arguments = own_arguments();
  if (arguments.empty()) arguments.push_back(program.string());
  std::vector<char*> argv;
  // These pointers lead into the strings of `arguments`, which must stay unchanged until execv.
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  // A successful execv runs no destructors or exit handlers and discards unwritten stdio buffers,
  // so the lock and the buffers are dealt with first.
  inuse::release_at_exit(app);
  std::fflush(nullptr);
  close_on_exec_from(3);
  ::execv(program.c_str(), argv.data());
  return lib::fail(std::string("Couldn't restart Wendrosil: ") + std::strerror(errno) + ".");
}

}  // namespace updates
