#pragma once
// A shared company reaches another computer as a download: the newest
// snapshot, opened with the company sync key, saved in the data folder's
// "Shared companies" folder and prepared to go on from the snapshot's
// sequence number as a newly registered computer. Also the open path's two
// routes for such files: the key of a file whose lock box names its company,
// and the encryption in place of a plain downloaded copy.
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app_state/command.hpp"
#include "cipher/header.hpp"
#include "cipher/keyed.hpp"

namespace sync_client {

inline constexpr const char* kSharedCompaniesFolder = "Shared companies";

// A free path in the folder for a company of this name (Acme.wendrosil, then
// Acme 2.wendrosil, …).
std::filesystem::path shared_company_file_name(const std::filesystem::path& folder,
                                               const std::optional<std::string>& name);

lib::Result<nlohmann::ordered_json> sync_open_shared(app_state::AppState& app, const lib::Args& args);

// The file key of a shared company's file from its company sync key, when
// the lock box names the company and the key passes its check; the key is
// then kept in the keyring and the key cache.
std::optional<cipher::Key> shared_company_key(app_state::AppState& app, const cipher::Unlock& unlock);

// A plain file in "Shared companies" whose company is shared is encrypted in
// place under its shared file key before it opens. Failures leave the file as
// it was; the open goes on either way.
void encrypt_shared_copy(app_state::AppState& app, const std::filesystem::path& path);

// Hands company's open the steps above (and bring_counters_forward) through
// app.shared_company_steps.
void install_shared_company_steps(app_state::AppState& app);

}  // namespace sync_client
