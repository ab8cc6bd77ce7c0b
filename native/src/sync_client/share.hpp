#pragma once
// Sharing the open company: a new company sync key, the company registered on
// the server under its id with the key sealed to this account, this computer
// as its first (number 0), change capture switched on and a first snapshot;
// and the list of companies the signed-in account can reach.
#include <nlohmann/json.hpp>

#include "app_state/command.hpp"

namespace sync_client {

inline constexpr const char* kOpenToShareText = "Open the company you want to share first.";
inline constexpr const char* kAlreadySharedText = "This company is already shared.";

lib::Result<nlohmann::ordered_json> sync_share(app_state::AppState& app, const lib::Args& args);
lib::Result<nlohmann::ordered_json> sync_shared_companies(app_state::AppState& app, const lib::Args& args);

// One element of the server's company list as the page reads it.
nlohmann::ordered_json shared_company_entry(const nlohmann::ordered_json& element);

}  // namespace sync_client
