#pragma once
// print_window: prints what the window's web view shows through the system's
// print dialog. The command only reads its arguments and hands the job to the
// window's printer; the job itself runs on the window's main loop.
//
// The footer line drawn at the bottom of each printed page is process-wide
// state: every job stores its footer here as it starts, and each page's drawing
// reads it back.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app_state/command.hpp"
#include "app_state/window_services.hpp"

namespace shell {

lib::Result<nlohmann::ordered_json> print_window(app_state::AppState& app, const lib::Args& args);

// The job the arguments describe; absent or null flags are false (portrait, no cover page).
app_state::PrintJob read_print_job(const lib::Args& args);

// The job's title, trimmed, or none when it is absent or blank.
std::optional<std::string> print_job_title(const app_state::PrintJob& job);

// What each page of the latest job carries at its foot.
struct PrintFooter {
  std::string footer;  // trimmed; empty: no footer and no page numbers
  bool cover_page = false;
};

// Stores the job's footer (trimmed; none stores an empty text) and cover-page flag.
void remember_print_footer(const app_state::PrintJob& job);

// The footer stored by the latest job.
PrintFooter current_print_footer();

// The paper the latest print_window call's page names ("letter" for checks),
// stored as the command hands its job on; none: the paper chosen last.
void remember_print_paper(std::optional<std::string> paper);
std::optional<std::string> current_print_paper();

// The two texts at the foot of one page: the footer, centred, and the page
// text "Page {page} of {page_count}" (pages count from 1), right-aligned. Both
// are empty (nothing is drawn) when the footer is empty, and on the first page
// of a job that has a cover page.
struct PageFoot {
  std::string footer;
  std::string page_text;
};
PageFoot page_foot(const PrintFooter& footer, int page, int page_count);

}  // namespace shell
