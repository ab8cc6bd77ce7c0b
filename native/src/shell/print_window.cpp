#include "shell/print_window.hpp"

#include <mutex>

#include "app_state/app_state.hpp"
#include "lib/text.hpp"

namespace shell {

using json = nlohmann::ordered_json;

namespace {

// Written by each job as it starts (on the main loop) and read by each page's
// drawing; the print dialog of one job may still be drawing when the next is
// asked for, so both go through the lock.
std::mutex footer_mutex;
PrintFooter stored_footer;
std::optional<std::string> stored_paper;

}  // namespace

lib::Result<json> print_window(app_state::AppState& app, const lib::Args& args) {
  app_state::PrintJob job = read_print_job(args);
  app_state::Printer* printer = app.printer;
  if (!printer) return lib::fail(app_state::no_print_window_text);
  remember_print_paper(args.optional_text("paper"));
  if (auto handed = printer->print(std::move(job)); !handed) return handed.failure();
  return json(nullptr);
}

app_state::PrintJob read_print_job(const lib::Args& args) {
  app_state::PrintJob job;
  job.landscape = args.optional_boolean("landscape").value_or(false);
  job.title = args.optional_text("title");
  job.footer = args.optional_text("footer");
  job.cover_page = args.optional_boolean("coverPage").value_or(false);
  return job;
}

std::optional<std::string> print_job_title(const app_state::PrintJob& job) {
  if (!job.title) return std::nullopt;
  auto title = lib::trim_blanks(*job.title);
  if (title.empty()) return std::nullopt;
  return std::string(title);
}

void remember_print_footer(const app_state::PrintJob& job) {
  PrintFooter footer{job.footer ? std::string(lib::trim_blanks(*job.footer)) : std::string(), job.cover_page};
  std::lock_guard lock(footer_mutex);
  stored_footer = std::move(footer);
}

PrintFooter current_print_footer() {
  std::lock_guard lock(footer_mutex);
  return stored_footer;
}

PageFoot page_foot(const PrintFooter& footer, int page, int page_count) {
  if (footer.footer.empty()) return {};
  if (footer.cover_page && page == 1) return {};
  return {footer.footer, "Page " + std::to_string(page) + " of " + std::to_string(page_count)};
}

void remember_print_paper(std::optional<std::string> paper) {
  std::lock_guard lock(footer_mutex);
  stored_paper = std::move(paper);
}

std::optional<std::string> current_print_paper() {
  std::lock_guard lock(footer_mutex);
  return stored_paper;
}

}  // namespace shell
