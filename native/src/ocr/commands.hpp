#pragma once
// The document-reading commands. They only read: nothing is written anywhere.
#include <nlohmann/json.hpp>

#include "app_state/command.hpp"

namespace ocr {

// {path}: the text of a picked or dropped PDF or photo, or of one inside the
// open company's attachments folder.
lib::Result<nlohmann::ordered_json> read_document(app_state::AppState& app, const lib::Args& args);
// {id}: the text of a transaction's stored attachment.
lib::Result<nlohmann::ordered_json> read_attachment(app_state::AppState& app, const lib::Args& args);
// {path?, bytes?}: a PDF's own text layer.
lib::Result<nlohmann::ordered_json> pdf_text(app_state::AppState& app, const lib::Args& args);

// The text of the document at `path`, read on the blocking pool.
lib::Result<std::string> document_text(app_state::AppState& app, const std::string& path);

}  // namespace ocr
