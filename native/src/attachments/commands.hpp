#pragma once
// The commands that keep files with transactions, contacts and finished
// reconciliations. Each file is copied into the attachments folder before its
// row is written; removing a row never deletes the file, since backups of the
// company file may still name it.
#include <nlohmann/json.hpp>

#include "app_state/command.hpp"

namespace attachments {

// {transactionId, path} → {id, transaction_id, file_name, size}
lib::Result<nlohmann::ordered_json> add_attachment(app_state::AppState& app, const lib::Args& args);
// {id} → null
lib::Result<nlohmann::ordered_json> remove_attachment(app_state::AppState& app, const lib::Args& args);
lib::Result<nlohmann::ordered_json> open_attachment(app_state::AppState& app, const lib::Args& args);
// {transactionId} → full paths of the files ticked for the e-mail
lib::Result<nlohmann::ordered_json> email_attachment_paths(app_state::AppState& app, const lib::Args& args);

// {payeeId, path} → the new row's id
lib::Result<nlohmann::ordered_json> add_payee_attachment(app_state::AppState& app, const lib::Args& args);
lib::Result<nlohmann::ordered_json> open_payee_attachment(app_state::AppState& app, const lib::Args& args);
lib::Result<nlohmann::ordered_json> remove_payee_attachment(app_state::AppState& app, const lib::Args& args);

// {reconciliationId, path} → null
lib::Result<nlohmann::ordered_json> attach_statement(app_state::AppState& app, const lib::Args& args);
// {reconciliationId} → null
lib::Result<nlohmann::ordered_json> open_statement(app_state::AppState& app, const lib::Args& args);

}  // namespace attachments
