#include "sync_client/copies_here.hpp"

#include <filesystem>
#include <optional>

#include "account/account_config.hpp"
#include "cipher/header.hpp"
#include "company/connect.hpp"
#include "company/open.hpp"
#include "company/recent.hpp"
#include "db/pool.hpp"
#include "lib/app.hpp"
#include "sync/status.hpp"

namespace sync_client {

namespace {

// The company a shared file belongs to and the account it was opened for,
// read from the file itself; none for a file that isn't shared or can't be
// read here.
struct SharedFile {
  std::string company_ref;
  std::optional<std::string> account;
};

std::optional<SharedFile> shared_file_of(const db::Pool& pool) {
  auto state = syncing::read_sync_state(pool);
  if (!state || !state->capture || !state->company_ref) return std::nullopt;
  auto lease = pool.acquire();
  if (!lease) return std::nullopt;
  auto account = (*lease)->query_value("SELECT account FROM sync_state WHERE id = 1");
  return SharedFile{*state->company_ref,
                    account && account->is_string() ? std::optional(account->get<std::string>()) : std::nullopt};
}

// A plain company file, opened only to read it.
std::optional<SharedFile> read_plain_file(const std::filesystem::path& path) {
  auto options = company::company_connect_options(path);
  if (!options) return std::nullopt;
  auto pool = db::connect_pool(company::with_query_only(std::move(*options), "ON"));
  if (!pool) return std::nullopt;
  auto shared = shared_file_of(*pool);
  pool->close();
  return shared;
}

// The company a recent company file is a copy of, for this account; none
// when it is no shared company's, or another account's, or not here.
std::optional<std::string> recent_copy_of(const company::RecentCompany& entry,
                                          const std::optional<std::string>& identity) {
  std::error_code missing;
  if (!std::filesystem::is_regular_file(entry.path, missing)) return std::nullopt;
  const cipher::HeaderRead header = cipher::read_company_header(entry.path);
  // A protected file tells its company in its header; whose it is, the
  // recent list kept when it was opened.
  if (header.has_header()) return entry.account == identity ? header.unlock.sync : std::nullopt;
  if (header.kind != cipher::HeaderRead::Kind::Plain) return std::nullopt;
  auto shared = read_plain_file(entry.path);
  if (!shared || shared->account != identity) return std::nullopt;
  return shared->company_ref;
}

}  // namespace

std::map<std::string, std::string> copies_here(lib::App& app) {
  std::map<std::string, std::string> copies;
  const std::optional<std::string> identity = account::account_identity(app);
  if (!identity) return copies;
  std::optional<std::string> open_path;
  if (auto open = syncing::company_for_sync(app)) {
    open_path = open->path;
    if (auto shared = shared_file_of(*open->pool)) copies.emplace(shared->company_ref, open->path);
  }
  // Newest first: of two copies of one company, the one opened last.
  for (const company::RecentCompany& entry : company::read_recent_companies(app).recent)
    if (entry.path != open_path)
      if (auto company_ref = recent_copy_of(entry, identity)) copies.emplace(*company_ref, entry.path);
  return copies;
}

}  // namespace sync_client
