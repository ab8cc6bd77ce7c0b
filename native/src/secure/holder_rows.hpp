#pragma once
// Writing key holders: who may, a holder row, and the header of an encrypted company
// file brought in line with the rows. The header is a copy of the rows, so
// every change of the rows is followed by a rewrite of the header.
#include <filesystem>
#include <optional>
#include <string>

#include "cipher/holders.hpp"
#include "app_state/open_company.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "lib/result.hpp"

namespace lib {
class App;
}

namespace secure {

// The open company, when this computer may change how it is protected: open
// for changes, and the person its owner or an admin.
lib::Result<app_state::OpenCompany> company_to_change(const app_state::AppState& app);

lib::Status insert_holder(db::Connection& connection, const std::string& kind, const std::optional<std::string>& label,
                          const cipher::WrappedKey& wrapped);

// Puts the protection the pool's database holds into the header of the file
// at `path`; a file without a header (a plain one) is left as it is.
lib::Status rewrite_header_from(const std::filesystem::path& path, const db::Pool& pool);

}  // namespace secure
