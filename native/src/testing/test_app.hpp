#pragma once
// An application for tests that call commands: built from the real
// configuration, with its configuration, data and cache folders in a fresh
// temporary folder of its own. Also a catcher for a call's one answer, which may
// arrive later and on another thread.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/dispatch.hpp"
#include "app/setup.hpp"
#include "app_state/app_state.hpp"
#include "lib/config.hpp"
#include "testing/temp_home.hpp"

namespace testing_support {

class TestApp {
 public:
  TestApp() : TestApp(make_temp_dir("app")) {}
  // An application whose folders lie in `root`. With keep_root the folder
  // outlives it, so a later TestApp on the same root starts as after a restart.
  // A given configuration replaces the real one (such as a release build's).
  explicit TestApp(std::filesystem::path root, bool keep_root = false,
                   std::optional<lib::AppConfig> config = std::nullopt)
      : root_(std::move(root)), keep_root_(keep_root) {
    // The folders are resolved from the XDG variables when the App is made;
    // point them here for that moment only, so other tests keep theirs.
    const char* names[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};
    const char* subfolders[] = {"config", "data", "cache"};
    std::optional<std::string> saved[3];
    for (int i = 0; i < 3; ++i) {
      if (const char* value = std::getenv(names[i])) saved[i] = value;
      setenv(names[i], (root_ / subfolders[i]).c_str(), 1);
    }
    app_ = std::make_unique<app_state::AppState>(config ? std::move(*config) : lib::build_config());
    app::connect_modules(*app_);
    for (int i = 0; i < 3; ++i) {
      if (saved[i]) setenv(names[i], saved[i]->c_str(), 1);
      else unsetenv(names[i]);
    }
  }
  ~TestApp() {
    app_.reset();  // stops the task runtime before the folders go
    std::error_code ignored;
    if (!keep_root_) std::filesystem::remove_all(root_, ignored);
  }
  TestApp(const TestApp&) = delete;
  TestApp& operator=(const TestApp&) = delete;

  app_state::AppState& operator*() { return *app_; }
  app_state::AppState* operator->() { return app_.get(); }

  // The application's folders, created on first use.
  std::filesystem::path config_folder() { return created(*app_->folders.config); }
  std::filesystem::path data_folder() { return created(*app_->folders.data); }
  std::filesystem::path cache_folder() { return created(*app_->folders.cache); }
  // A scratch folder beside the application's folders, not inside any of them.
  const std::filesystem::path& root() const { return root_; }

 private:
  static std::filesystem::path created(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    return folder;
  }

  std::filesystem::path root_;
  bool keep_root_ = false;
  std::unique_ptr<app_state::AppState> app_;
};

// Catches the answers given through its replies: the first, how many, and the
// thread that gave the first.
class AnswerCatcher {
 public:
  AnswerCatcher() : state_(std::make_shared<State>()) {}

  app_state::Reply reply() const {
    return [state = state_](app_state::Answer answer) {
      std::lock_guard lock(state->mutex);
      if (state->count++ == 0) {
        state->answer = std::move(answer);
        state->thread = std::this_thread::get_id();
      }
      state->changed.notify_all();
    };
  }

  // The first answer, waiting up to the timeout for it (long: a loaded
  // machine can take many seconds for a command that is quick at rest).
  std::optional<app_state::Answer> wait(std::chrono::milliseconds timeout = std::chrono::seconds(60)) const {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait_for(lock, timeout, [&] { return state_->count > 0; });
    return state_->answer;
  }

  int count() const {
    std::lock_guard lock(state_->mutex);
    return state_->count;
  }

  std::thread::id thread() const {
    std::lock_guard lock(state_->mutex);
    return state_->thread;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
    std::optional<app_state::Answer> answer;
    std::thread::id thread;
  };
  std::shared_ptr<State> state_;
};

// Dispatches one call and waits for its answer; none when the name is unknown.
inline std::optional<app_state::Answer> call_command(app_state::AppState& app, const std::string& name,
                                               nlohmann::ordered_json args = nlohmann::ordered_json::object(),
                                               app_state::Origin origin = app_state::Origin::Page,
                                               std::chrono::milliseconds patience = std::chrono::seconds(60)) {
  AnswerCatcher catcher;
  lib::CallArgs call_args;
  call_args.object = std::move(args);
  if (!app::dispatch(app, {name, std::move(call_args), catcher.reply(), origin})) return std::nullopt;
  return catcher.wait(patience);
}

}  // namespace testing_support
