#pragma once
// save_page_pdf: writes what the window shows to a PDF in the cache's "email"
// folder, to go with an e-mail. The command answers the PDF's path at once;
// the window writes the file afterwards, under a temporary name renamed over
// the path when it is complete, and the page waits for it to appear.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app_state/command.hpp"

namespace mail {

// The file's name: letters and digits of any script, spaces, "#", "-", "."
// and "_" stay, everything else becomes "_"; every ".pdf" at the end goes
// (exact case), then ".pdf" is added. "Acme Inc. Invoice 1001/2.pdf.pdf"
// gives "Acme Inc. Invoice 1001_2.pdf".
std::string pdf_file_name(std::string_view file_name);

lib::Result<nlohmann::ordered_json> save_page_pdf(app_state::AppState& app, const lib::Args& args);

}  // namespace mail
