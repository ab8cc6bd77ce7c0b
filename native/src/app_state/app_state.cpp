#include "app_state/app_state.hpp"

namespace app_state {

AppState::AppState(lib::AppConfig config_in)
    : config(std::move(config_in)), folders(platform::resolve_app_folders(config.identifier)) {}

void AppState::file_opened(const std::string& path) {
  opened_file.set(path);
  // Sent after the lock is released; if nobody listens yet, the path waits in
  // opened_file until the page takes it at start.
  events.emit("file-opened", path);
}

}  // namespace app_state
