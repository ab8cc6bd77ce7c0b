#include "shell/print_job.hpp"

#include <pango/pangocairo.h>
#include <poppler/glib/poppler.h>  // by full path: poppler-cpp has headers of the same names
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <system_error>
#include <utility>

#include "shell/print_window.hpp"

namespace shell {

// What every job needs from the window. It outlives the printer while a job
// is still queued or running; the window and view pointers turn null when
// GTK destroys them, and a job that finds them gone does nothing.
struct WindowPrinter::Shared {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  std::filesystem::path scratch_folder;
  std::optional<std::filesystem::path> export_to;
  // The print dialog's settings, kept from one job to the next so the
  // printer and paper the user chose stay chosen. Main loop only.
  GtkPrintSettings* settings = nullptr;

  ~Shared() {
    if (window) g_object_remove_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window));
    if (view) g_object_remove_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&view));
    if (settings) g_object_unref(settings);
  }
};

namespace {

constexpr double footer_inset = 36;        // from the left and right edges
constexpr double footer_above_bottom = 18;  // from the bottom edge to the line's bottom
constexpr double footer_height = 14;
constexpr double footer_font_size = 8;
constexpr double footer_grey = 0.4;

using Shared = WindowPrinter::Shared;

// One print job from the moment it reaches the main loop until its last
// operation lets go of it. The temporary PDF goes with it.
struct Job {
  std::shared_ptr<Shared> shared;
  app_state::PrintJob request;
  std::filesystem::path pdf;  // the web view's own printout
  PopplerDocument* document = nullptr;

  ~Job() {
    if (document) g_object_unref(document);
    if (!pdf.empty()) {
      std::error_code ignored;
      std::filesystem::remove(pdf, ignored);
    }
  }
};

using JobHandle = std::shared_ptr<Job>;

// Keeps the job alive for as long as the object lives.
void attach_job(gpointer object, const JobHandle& job) {
  g_object_set_data_full(G_OBJECT(object), "wendrosil-print-job", new JobHandle(job),
                         [](gpointer data) { delete static_cast<JobHandle*>(data); });
}

Job& attached_job(gpointer object) {
  return **static_cast<JobHandle*>(g_object_get_data(G_OBJECT(object), "wendrosil-print-job"));
}

void report(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
}

// The printer GTK's file back end offers, under its name in the user's language.
const char* file_printer_name() { return g_dgettext("gtk30", "Print to File"); }

// The paper the page asks for (US letter for checks), else the paper the user
// chose last, else the system's default; zero margins all round.
GtkPageSetup* page_setup_for(const Shared& shared, bool landscape, const std::optional<std::string>& paper = std::nullopt) {
  GtkPageSetup* setup = gtk_page_setup_new();
  if (paper == "letter") {
    GtkPaperSize* letter = gtk_paper_size_new(GTK_PAPER_NAME_LETTER);
    gtk_page_setup_set_paper_size(setup, letter);
    gtk_paper_size_free(letter);
  } else if (shared.settings)
    if (GtkPaperSize* paper = gtk_print_settings_get_paper_size(shared.settings)) {
      gtk_page_setup_set_paper_size(setup, paper);
      gtk_paper_size_free(paper);
    }
  gtk_page_setup_set_orientation(setup, landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE : GTK_PAGE_ORIENTATION_PORTRAIT);
  gtk_page_setup_set_top_margin(setup, 0, GTK_UNIT_POINTS);
  gtk_page_setup_set_right_margin(setup, 0, GTK_UNIT_POINTS);
  gtk_page_setup_set_bottom_margin(setup, 0, GTK_UNIT_POINTS);
  gtk_page_setup_set_left_margin(setup, 0, GTK_UNIT_POINTS);
  return setup;
}

// A fresh, empty file for the web view's printout, named by the pattern,
// whose last six X become a unique part.
std::optional<std::filesystem::path> make_scratch_pdf(const std::filesystem::path& folder, const std::string& pattern) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::string name = (folder / pattern).string();
  const auto suffix = static_cast<int>(pattern.size() - (pattern.rfind("XXXXXX") + 6));
  int fd = mkstemps(name.data(), suffix);
  if (fd < 0) return std::nullopt;
  close(fd);
  return std::filesystem::path(name);
}

std::string file_uri(const std::filesystem::path& path) {
  char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string text = uri ? uri : "";
  g_free(uri);
  return text;
}

// ---- step 2: the print dialog, drawing the printout and its footer ----------

void draw_page(GtkPrintOperation* operation, GtkPrintContext* context, gint page_nr, gpointer) {
  Job& job = attached_job(operation);
  cairo_t* cr = gtk_print_context_get_cairo_context(context);
  double width = gtk_print_context_get_width(context);
  double height = gtk_print_context_get_height(context);
  if (PopplerPage* page = poppler_document_get_page(job.document, page_nr)) {
    double page_width = 0, page_height = 0;
    poppler_page_get_size(page, &page_width, &page_height);
    cairo_save(cr);
    // The dialog may have changed the paper or orientation since the page was
    // laid out: scale it to fit without distorting it.
    if (page_width > 0 && page_height > 0) {
      double scale = std::min(width / page_width, height / page_height);
      cairo_scale(cr, scale, scale);
    }
    poppler_page_render_for_printing(page, cr);
    cairo_restore(cr);
    g_object_unref(page);
  }
  int pages = poppler_document_get_n_pages(job.document);
  auto foot = shell::page_foot(shell::current_print_footer(), page_nr + 1, pages);
  draw_page_footer(cr, width, height, foot.footer, foot.page_text);
}

void print_done(GtkPrintOperation* operation, GtkPrintOperationResult result, gpointer) {
  Job& job = attached_job(operation);
  if (result == GTK_PRINT_OPERATION_RESULT_ERROR) {
    GError* error = nullptr;
    gtk_print_operation_get_error(operation, &error);
    report("Couldn't print", error ? error->message : "the print operation failed");
    if (error) g_error_free(error);
  }
  if (result == GTK_PRINT_OPERATION_RESULT_APPLY && !job.shared->export_to) {
    if (job.shared->settings) g_object_unref(job.shared->settings);
    job.shared->settings = GTK_PRINT_SETTINGS(g_object_ref(gtk_print_operation_get_print_settings(operation)));
  }
  if (job.shared->export_to) {
    // The export is written beside its target and renamed over it when
    // complete, so whoever waits for the file never reads half of it.
    std::filesystem::path target = *job.shared->export_to;
    std::filesystem::path partial = target.string() + ".part";
    std::error_code error;
    if (result == GTK_PRINT_OPERATION_RESULT_APPLY) std::filesystem::rename(partial, target, error);
    if (error) report("Couldn't write the printout", error.message());
    std::filesystem::remove(partial, error);
  }
}

void show_print_dialog(const JobHandle& job) {
  Shared& shared = *job->shared;
  if (!shared.window) return;
  GtkPrintOperation* operation = gtk_print_operation_new();
  attach_job(operation, job);
  GtkPageSetup* setup = page_setup_for(shared, job->request.landscape, shell::current_print_paper());
  GtkPrintSettings* settings = shared.settings ? gtk_print_settings_copy(shared.settings) : gtk_print_settings_new();
  gtk_print_settings_set_orientation(settings, gtk_page_setup_get_orientation(setup));
  // Paper the page names beats the paper the dialog used last.
  if (shell::current_print_paper()) gtk_print_settings_set_paper_size(settings, gtk_page_setup_get_paper_size(setup));
  gtk_print_operation_set_print_settings(operation, settings);
  gtk_print_operation_set_default_page_setup(operation, setup);
  g_object_unref(settings);
  g_object_unref(setup);
  gtk_print_operation_set_n_pages(operation, poppler_document_get_n_pages(job->document));
  gtk_print_operation_set_use_full_page(operation, TRUE);
  gtk_print_operation_set_unit(operation, GTK_UNIT_POINTS);
  gtk_print_operation_set_allow_async(operation, TRUE);
  if (auto title = shell::print_job_title(job->request)) gtk_print_operation_set_job_name(operation, title->c_str());
  g_signal_connect(operation, "draw-page", G_CALLBACK(draw_page), nullptr);
  g_signal_connect(operation, "done", G_CALLBACK(print_done), nullptr);

  auto action = GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG;
  if (shared.export_to) {
    action = GTK_PRINT_OPERATION_ACTION_EXPORT;
    gtk_print_operation_set_export_filename(operation, (shared.export_to->string() + ".part").c_str());
  }
  GError* error = nullptr;
  auto result = gtk_print_operation_run(operation, action, shared.window, &error);
  if (result == GTK_PRINT_OPERATION_RESULT_ERROR)
    report("Couldn't print", error ? error->message : "the print dialog failed");
  if (error) g_error_free(error);
  g_object_unref(operation);  // GTK keeps its own reference while the dialog is open
}

// ---- the web view prints itself to a PDF file, no dialog -------------------

// One run of the web view's own print operation; `done` gets the failure
// text, or an empty one, on the main loop when the operation ends.
struct WebPrint {
  std::function<void(const std::string& error)> done;
  std::string error;
};

void web_print_failed(WebKitPrintOperation*, GError* error, gpointer data) {
  static_cast<WebPrint*>(data)->error = error ? error->message : "the web view couldn't print";
}

// "finished" follows "failed" too, so it is the one place a run ends.
void web_print_finished(WebKitPrintOperation* operation, gpointer data) {
  std::unique_ptr<WebPrint> run(static_cast<WebPrint*>(data));
  // Released once this signal is over.
  g_idle_add(
      [](gpointer object) {
        g_object_unref(object);
        return G_SOURCE_REMOVE;
      },
      operation);
  run->done(run->error);
}

void print_view_to_pdf(const Shared& shared, bool landscape, const std::optional<std::string>& paper, const std::filesystem::path& pdf,
                       std::function<void(const std::string& error)> done) {
  GtkPageSetup* setup = page_setup_for(shared, landscape, paper);
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, file_printer_name());
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, file_uri(pdf).c_str());
  gtk_print_settings_set_orientation(settings, gtk_page_setup_get_orientation(setup));
  gtk_print_settings_set_paper_size(settings, gtk_page_setup_get_paper_size(setup));

  WebKitPrintOperation* operation = webkit_print_operation_new(shared.view);
  webkit_print_operation_set_page_setup(operation, setup);
  webkit_print_operation_set_print_settings(operation, settings);
  g_object_unref(settings);
  g_object_unref(setup);
  auto* run = new WebPrint{std::move(done), {}};
  g_signal_connect(operation, "failed", G_CALLBACK(web_print_failed), run);
  g_signal_connect(operation, "finished", G_CALLBACK(web_print_finished), run);
  webkit_print_operation_print(operation);  // finished releases the operation
}

// ---- print_window, step 1: the printout in a temporary PDF ------------------

void printout_ready(const JobHandle& job, const std::string& web_print_error) {
  if (!web_print_error.empty()) return report("Couldn't print", web_print_error);
  GError* error = nullptr;
  job->document = poppler_document_new_from_file(file_uri(job->pdf).c_str(), nullptr, &error);
  if (!job->document) {
    report("Couldn't read the page's printout", error ? error->message : "unknown error");
    if (error) g_error_free(error);
    return;
  }
  // The document keeps the file open, so its name can go now: nothing is left
  // behind when the application quits with the print dialog still open.
  std::error_code ignored;
  std::filesystem::remove(job->pdf, ignored);
  job->pdf.clear();
  if (poppler_document_get_n_pages(job->document) < 1) return report("Couldn't print", "the page printed no pages");
  show_print_dialog(job);
}

void start_web_print(const JobHandle& job) {
  Shared& shared = *job->shared;
  auto pdf = make_scratch_pdf(shared.scratch_folder, "print-XXXXXX.pdf");
  if (!pdf) return report("Couldn't print", "no temporary file could be made in " + shared.scratch_folder.string());
  job->pdf = *pdf;
  print_view_to_pdf(shared, job->request.landscape, shell::current_print_paper(), job->pdf,
                    [job](const std::string& error) { printout_ready(job, error); });
}

// On the main loop: a job whose window has gone does nothing.
gboolean start_job(gpointer data) {
  JobHandle job = *static_cast<JobHandle*>(data);
  if (!job->shared->window || !job->shared->view) return G_SOURCE_REMOVE;
  shell::remember_print_footer(job->request);
  start_web_print(job);
  return G_SOURCE_REMOVE;
}

// ---- save_pdf: the page as a PDF file ---------------------------------------

struct PdfSave {
  std::shared_ptr<Shared> shared;
  std::filesystem::path target;
};

// Whoever waits for the target sees it only once it is complete: the printout
// goes to a temporary file in the same folder and is renamed over the target.
void pdf_written(const std::filesystem::path& partial, const std::filesystem::path& target,
                 const std::string& web_print_error) {
  std::error_code error;
  if (web_print_error.empty()) std::filesystem::rename(partial, target, error);
  if (web_print_error.empty() && !error) return;
  report("Couldn't save the page as a PDF", web_print_error.empty() ? error.message() : web_print_error);
  std::filesystem::remove(partial, error);
}

gboolean start_pdf_save(gpointer data) {
  const PdfSave& save = *static_cast<PdfSave*>(data);
  if (!save.shared->window || !save.shared->view) return G_SOURCE_REMOVE;
  const auto folder = save.target.parent_path();
  auto partial = make_scratch_pdf(folder, "." + save.target.filename().string() + "-XXXXXX.part");
  if (!partial) {
    report("Couldn't save the page as a PDF", "no temporary file could be made in " + folder.string());
    return G_SOURCE_REMOVE;
  }
  print_view_to_pdf(*save.shared, false, std::nullopt, *partial,
                    [partial = *partial, target = save.target](const std::string& error) {
                      pdf_written(partial, target, error);
                    });
  return G_SOURCE_REMOVE;
}

}  // namespace

void draw_page_footer(cairo_t* cr, double page_width, double page_height, const std::string& footer,
                      const std::string& page_text) {
  if (footer.empty() && page_text.empty()) return;
  const double x = footer_inset;
  const double y = page_height - footer_above_bottom - footer_height;
  const double width = page_width - 2 * footer_inset;

  cairo_save(cr);
  cairo_rectangle(cr, x, y, width, footer_height);
  cairo_clip(cr);
  cairo_set_source_rgb(cr, footer_grey, footer_grey, footer_grey);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("Sans");
  // Absolute size is in the drawing's own units, which are points here.
  pango_font_description_set_absolute_size(font, footer_font_size * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_width(layout, pango_units_from_double(width));
  pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);

  for (auto [text, alignment] : {std::pair{&footer, PANGO_ALIGN_CENTER}, std::pair{&page_text, PANGO_ALIGN_RIGHT}}) {
    if (text->empty()) continue;
    pango_layout_set_text(layout, text->c_str(), -1);
    pango_layout_set_alignment(layout, alignment);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
  }
  g_object_unref(layout);
  cairo_restore(cr);
}

WindowPrinter::WindowPrinter(GtkWindow* window, WebKitWebView* view,
                             std::optional<std::filesystem::path> scratch_folder,
                             std::optional<std::filesystem::path> export_to)
    : shared_(std::make_shared<Shared>()) {
  shared_->window = window;
  shared_->view = view;
  g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&shared_->window));
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&shared_->view));
  shared_->scratch_folder = scratch_folder ? *scratch_folder : std::filesystem::path(g_get_tmp_dir());
  if (export_to) shared_->export_to = std::filesystem::absolute(*export_to);
}

WindowPrinter::~WindowPrinter() = default;

lib::Status WindowPrinter::save_pdf(std::filesystem::path target) {
  auto* save = new PdfSave{shared_, std::move(target)};
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, start_pdf_save, save, [](gpointer data) { delete static_cast<PdfSave*>(data); });
  return {};
}

lib::Status WindowPrinter::print(app_state::PrintJob job) {
  auto record = std::make_shared<Job>();
  record->shared = shared_;
  record->request = std::move(job);
  auto* handle = new JobHandle(std::move(record));
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, start_job, handle,
                  [](gpointer data) { delete static_cast<JobHandle*>(data); });
  return {};
}

}  // namespace shell
