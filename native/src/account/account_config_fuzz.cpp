// Fuzzes the reader of "account.json", which server the application talks to
// and who is signed in: whatever it reads must write out and read back the
// same. The input is also tried as a server address the user typed: one that
// passes the https check must still pass once stored.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "account/account_config.hpp"
#include "app_state/app_state.hpp"
#include "lib/config.hpp"
#include "testing/fuzz_scratch.hpp"

namespace {

// An application whose folders lie in the fuzzer's scratch folder.
app_state::AppState& scratch_app() {
  static app_state::AppState* app = [] {
    const auto folder = testing_support::fuzz_scratch_folder("account-fuzz");
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
      ::setenv(name, folder.c_str(), 1);
    return new app_state::AppState(lib::build_config());
  }();
  return *app;
}

bool same(const account::AccountConfig& a, const account::AccountConfig& b) {
  return a.server_url == b.server_url && a.email == b.email && a.name == b.name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  app_state::AppState& app = scratch_app();
  const auto path = account::account_config_path(app);
  if (!path) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::filesystem::create_directories(path->parent_path());
  if (FILE* file = std::fopen(path->c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
  const auto read = account::load_account_config(app);
  (void)account::account_identity(read);
  (void)account::server_base_url(read);
  if (!account::save_account_config(app, read)) return 0;
  if (!same(account::load_account_config(app), read)) __builtin_trap();

  const std::string address = account::stored_server_address(text);
  if (account::is_https_server_url(text) && !account::is_https_server_url(address)) __builtin_trap();
  return 0;
}
