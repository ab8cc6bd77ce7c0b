#pragma once
// The program's own logic around the self-updater: one check that installs a
// newer release, the answers of a manual check, the background loop that
// checks every six hours in the distributed build, and the restart into an
// installed release.
#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>

#include "lib/result.hpp"
#include "updates/updater.hpp"

namespace app_state {
class AppState;
}

namespace updates {

inline constexpr const char* kNotUpdatingText = "This copy of Wendrosil doesn't update itself.";
inline constexpr std::chrono::seconds kCheckInterval{21'600};

// The updater's settings of the running program: the configured endpoints
// and key, its version, this computer's platform and its own executable.
UpdaterSettings updater_settings(const app_state::AppState& app);

// One check. Answers none (no update) or the version of the installed update,
// which is this run's earlier one when there is one (then nothing is asked).
// A failure is the user's sentence; the updater's own text has gone to
// standard error.
lib::Result<std::optional<std::string>> check_and_install_update(app_state::AppState& app, const UpdaterSettings& settings);

// The answer of a manual check with these settings (release builds only).
lib::Result<std::string> check_for_update_with(app_state::AppState& app, const UpdaterSettings& settings);

// Runs `check` at once and then `interval` after each check has ended, on the
// steady clock, until stop is requested.
void run_update_loop(std::stop_token stop, const std::function<void()>& check, std::chrono::nanoseconds interval);

// Starts the loop on a thread of its own; it ends when the application object
// goes away.
void spawn_update_loop(app_state::AppState& app);

// Releases the in-use lock this computer holds, then replaces the process with
// a fresh start of `program` with the same arguments. Answers only on failure.
lib::Status restart_into(app_state::AppState& app, const std::filesystem::path& program);

}  // namespace updates
