/*
 * Turns GTK's drag signals on the web view into script calls to the page. connect_drops attaches
 * four handlers that share one DropHandlers, and each first asks carries_outside_files whether the
 * drag is theirs, leaving the rest to WebKit. Motion reports "enter" and then "over"; a drop only
 * requests the list of URIs, which arrives later in on_drag_data_received. There take_drop
 * registers the files and builds the script for the page.
 */
#include "shell/drops.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include "app_state/app_state.hpp"
#include "app_state/picked_paths.hpp"
#include "lib/json_text.hpp"

namespace shell {

using json = nlohmann::ordered_json;

namespace {

constexpr const char* kUriListType = "text/uri-list";

// The && makes the script do nothing, rather than throw, while the page has not defined its
// handler.
std::string page_call(const json& drag) {
  return "window.__wendrosilDrag && window.__wendrosilDrag(" + lib::json_text(drag) + ");";
}

struct DropHandlers {
  app_state::AppState& app;
  std::function<void(const std::string&)> to_page;
  bool inside = false;  // a drag of files is over the view
};

// A drag of files from outside the page. Drags the page starts itself (its
// source is the view) stay WebKit's.
bool carries_outside_files(GtkWidget* view, GdkDragContext* context) {
  if (gtk_drag_get_source_widget(context) == view) return false;
  // GDK atoms are interned, so equal names are the same pointer; the target list holds the atoms
  // themselves, not strings.
  GdkAtom uri_list = gdk_atom_intern_static_string(kUriListType);
  for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next)
    if (GDK_POINTER_TO_ATOM(target->data) == uri_list) return true;
  return false;
}

gboolean on_drag_motion(GtkWidget* view, GdkDragContext* context, gint, gint, guint time, gpointer data) {
  auto& handlers = *static_cast<DropHandlers*>(data);
  if (!carries_outside_files(view, context)) return FALSE;
  // Returning TRUE ends the signal before the view's own handler runs, so the status that lets the
  // source drop here must be set in this function.
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  // The flag is read before it is set: the first motion gives "enter", later ones "over", until a
  // leave or a drop clears it.
  handlers.to_page(drag_event_script(handlers.inside ? "over" : "enter"));
  handlers.inside = true;
  return TRUE;
}

void on_drag_leave(GtkWidget* view, GdkDragContext* context, guint, gpointer data) {
  auto& handlers = *static_cast<DropHandlers*>(data);
  if (!carries_outside_files(view, context)) return;
  // This signal has no return value that could end it, so it is stopped by name to keep WebKit's
  // own handler from running. GTK also emits it just before a drop, so the page hears "leave"
  // ahead of "drop".
  g_signal_stop_emission_by_name(view, "drag-leave");
  handlers.inside = false;
  handlers.to_page(drag_event_script("leave"));
}

gboolean on_drag_drop(GtkWidget* view, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!carries_outside_files(view, context)) return FALSE;
  // Only asks for the data; the drop is completed in on_drag_data_received.
  gtk_drag_get_data(view, context, gdk_atom_intern_static_string(kUriListType), time);
  return TRUE;
}

void on_drag_data_received(GtkWidget* view, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint,
                           guint time, gpointer data) {
  auto& handlers = *static_cast<DropHandlers*>(data);
  if (!carries_outside_files(view, context)) return;
  g_signal_stop_emission_by_name(view, "drag-data-received");
  handlers.inside = false;
  const guchar* bytes = gtk_selection_data_get_data(selection);
  gint length = gtk_selection_data_get_length(selection);
  // The length is negative when the source delivered nothing. The page then still gets a drop
  // event, with no paths.
  std::string uri_list = bytes && length > 0 ? std::string(reinterpret_cast<const char*>(bytes), length) : "";
  handlers.to_page(take_drop(handlers.app, uri_list));
  // TRUE ends the drag as a success, FALSE tells the source not to delete its files, since they
  // were only copied.
  gtk_drag_finish(context, TRUE, FALSE, time);
}

void free_handlers(gpointer data, GClosure*) { delete static_cast<DropHandlers*>(data); }

}  // namespace

std::vector<std::string> paths_of_uri_list(std::string_view uri_list) {
  std::vector<std::string> paths;
  std::size_t start = 0;
  while (start < uri_list.size()) {
    std::size_t end = uri_list.find('\n', start);
    // A last line without a newline runs to the end of the text; start then lands beyond the size
    // and ends the loop.
    if (end == std::string_view::npos) end = uri_list.size();
    std::string line(uri_list.substr(start, end - start));
    // Moved on before the checks, so that a line skipped by continue isn't read again.
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    gchar* host = nullptr;
    gchar* path = g_filename_from_uri(line.c_str(), &host, nullptr);  // file: URIs only
    // A file URI naming another computer doesn't name a file here.
    bool here = !host || g_str_equal(host, "localhost") || g_str_equal(host, g_get_host_name());
    if (path && here) paths.emplace_back(path);
    g_free(path);
    g_free(host);
  }
  return paths;
}

std::string drag_event_script(std::string_view type) { return page_call({{"type", type}}); }

std::string take_drop(app_state::AppState& app, std::string_view uri_list) {
  std::vector<std::string> dropped = paths_of_uri_list(uri_list);
  std::vector<std::string> kept = app_state::register_dropped_paths(app.picked_paths, dropped);
  json drop{{"type", "drop"}, {"paths", kept}};
  // Compares only file paths, as paths_of_uri_list has already left out web addresses. Two files
  // dropped and one kept sets "refused"; a file beside a web link doesn't.
  if (kept.size() < dropped.size()) drop["refused"] = app_state::unusable_name_text;
  return page_call(drop);
}

void connect_drops(WebKitWebView* view, app_state::AppState& app, std::function<void(const std::string&)> to_page) {
  // Shared by all four handlers but freed once: only the drag-motion connection carries
  // free_handlers, which runs when that connection goes, at the latest with the view. The
  // application must outlive the view.
  auto* handlers = new DropHandlers{app, std::move(to_page)};
  g_signal_connect_data(view, "drag-motion", G_CALLBACK(on_drag_motion), handlers, free_handlers, GConnectFlags(0));
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), handlers);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), handlers);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), handlers);
}

}  // namespace shell
