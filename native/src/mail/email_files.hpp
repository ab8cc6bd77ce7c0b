#pragma once
// Where the files that go with an e-mail may come from: the PDFs of documents
// saved for e-mailing in the cache's "email" folder, and the open company's
// attachments.
#include <filesystem>

#include "lib/result.hpp"

namespace app_state {
class AppState;
}

namespace mail {

// The cache's "email" folder (not created here), or the resolver's failure.
lib::Result<std::filesystem::path> email_folder(const app_state::AppState& app);

// True when the file exists inside the "email" folder or inside the open
// company's attachments folder, after symbolic links are followed.
bool may_go_with_email(const app_state::AppState& app, const std::filesystem::path& file);

}  // namespace mail
