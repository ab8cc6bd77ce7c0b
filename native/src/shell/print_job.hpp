#pragma once
// Printing what the window's web view shows through the system print dialog,
// with a footer line and page numbers drawn at the foot of every page; and
// saving it as a PDF file without any dialog (the first step below alone).
//
// WebKitGTK has no hook for drawing on the pages it prints, so a job runs in
// two steps, both on the GTK main loop: the web view prints itself to a
// temporary PDF (no dialog), then a GTK print operation shows the print dialog
// and draws each page of that PDF followed by the footer.
#include <cairo.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app_state/window_services.hpp"

namespace shell {

// Draws the footer centred and the page text right-aligned in one line 18 pt
// above the bottom edge, 36 pt in from either side (8 pt sans, mid grey). Units
// are points; empty texts draw nothing.
void draw_page_footer(cairo_t* cr, double page_width, double page_height, const std::string& footer,
                      const std::string& page_text);

class WindowPrinter : public app_state::Printer {
 public:
  // scratch_folder holds the temporary PDFs (the system's temporary folder when
  // none). With export_to, jobs skip the print dialog and write the printout to
  // that PDF file instead: a developer aid, since the dialog needs a person.
  WindowPrinter(GtkWindow* window, WebKitWebView* view, std::optional<std::filesystem::path> scratch_folder,
                std::optional<std::filesystem::path> export_to = std::nullopt);
  ~WindowPrinter() override;
  WindowPrinter(const WindowPrinter&) = delete;
  WindowPrinter& operator=(const WindowPrinter&) = delete;

  // Safe from any thread: both queue the job on the main loop and return.
  lib::Status print(app_state::PrintJob job) override;
  lib::Status save_pdf(std::filesystem::path target) override;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace shell
