#pragma once
// What commands need from the window the page runs in: printing what it shows
// (or saving it as a PDF), and the back end's own file panels. The desktop window provides both; in
// browser mode the page itself shows the panels and nothing can be printed
// natively. A command reaches them through AppState::printer and
// AppState::file_panels.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lib/result.hpp"

namespace app_state {

// The failure when the page has no native window to print from (browser mode).
inline constexpr const char* no_print_window_text = "current webview is not a WebviewWindow";

struct PrintJob {
  bool landscape = false;
  std::optional<std::string> title;
  std::optional<std::string> footer;
  bool cover_page = false;
};

struct SavePanelRequest {
  std::string file_name;
  std::string filter_name;
  std::vector<std::string> extensions;
};

struct OpenPanelRequest {
  bool multiple = false;
  std::optional<std::string> filter_name;
  std::vector<std::string> extensions;
};

class Printer {
 public:
  virtual ~Printer() = default;
  // Hands the job to the window's main loop and returns at once; a failure
  // text when the job can't be delivered.
  virtual lib::Status print(PrintJob job) = 0;
  // Writes what the window shows to the PDF file in portrait, with no dialog.
  // The file is written under a temporary name in the same folder and renamed
  // over the target when the print operation ends, so it never exists half
  // written. Returns at once, like print.
  virtual lib::Status save_pdf(std::filesystem::path target) = 0;
};

class FilePanels {
 public:
  virtual ~FilePanels() = default;
  // Both block the calling task thread until the user answers.
  // The chosen path, or none when the panel was cancelled.
  virtual lib::Result<std::optional<std::string>> save(const SavePanelRequest& request) = 0;
  // The chosen paths; empty when the panel was cancelled.
  virtual lib::Result<std::vector<std::string>> open(const OpenPanelRequest& request) = 0;
};

}  // namespace app_state
