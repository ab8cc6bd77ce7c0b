#include "app/own_commands.hpp"

#include <sys/stat.h>

#include "app_state/app_state.hpp"
#include "keys/account_key.hpp"
#include "lib/files.hpp"
#include "you/you.hpp"

namespace app {

using json = nlohmann::ordered_json;

namespace {

// The page may only ask about files the application produced (its own data,
// configuration and cache folders) or that the user picked; for any other path
// the answer is 0, so the page can't probe the file system.
bool may_examine(app_state::AppState& app, const std::filesystem::path& path) {
  if (app.picked_paths.contains(path)) return true;
  for (const auto& folder : {app.folders.config, app.folders.data, app.folders.cache})
    if (folder && lib::is_inside(path, *folder)) return true;
  return false;
}

}  // namespace

lib::Result<json> file_size(app_state::AppState& app, const lib::Args& args) {
  std::string path = args.text("path");
  if (!may_examine(app, path)) return json(0);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return json(0);  // follows symbolic links
  return json(static_cast<std::uint64_t>(info.st_size));
}

lib::Result<json> sync_soon(app_state::AppState& app, const lib::Args&) {
  app.sync_wake.notify();
  return json(nullptr);
}

lib::Result<json> you_settings(app_state::AppState& app, const lib::Args&) { return you::read_you_settings(app.folders.data); }

lib::Result<json> account_key_fingerprint(app_state::AppState& app, const lib::Args&) {
  auto key = keys::current_account_key(app);
  if (!key) return json(nullptr);
  auto fingerprint = keys::key_fingerprint(keys::public_key_base64(*key));
  return fingerprint ? json(*fingerprint) : json(nullptr);
}

lib::Result<json> account_key_post_quantum(app_state::AppState& app, const lib::Args&) {
  auto key = keys::current_account_key(app);
  return json(key && key->has_post_quantum());
}

}  // namespace app
