#pragma once
// What opening a company asks of the client of shared companies (sync_client),
// which sits above company: the top module hands these over when the program
// starts (app::connect_modules). Left empty, a company opens as one that isn't
// shared would.
#include <filesystem>
#include <functional>
#include <optional>

#include "cipher/header.hpp"
#include "cipher/keyed.hpp"
#include "db/pool.hpp"
#include "lib/result.hpp"

namespace app_state {

class AppState;

struct SharedCompanySteps {
  // A shared company's file key, from its company sync key on the account
  // server (saved and remembered here); none when it can't be had.
  std::function<std::optional<cipher::Key>(AppState& app, const cipher::Unlock& unlock)> file_key;
  // A shared company's file that went back in time (a restored backup) hands
  // out no id or set key it handed out before.
  std::function<lib::Status(const AppState& app, const db::Pool& pool)> bring_counters_forward;
  // A downloaded shared company that is still plain is encrypted before use.
  std::function<void(AppState& app, const std::filesystem::path& path)> encrypt_shared_copy;
};

}  // namespace app_state
