#include "shell/window.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>

#include "app_state/app_state.hpp"
#include "company/opened_file.hpp"
#include "inuse/inuse.hpp"
#include "lib/json_text.hpp"
#include "shell/assets.hpp"
#include "shell/bridge.hpp"
#include "shell/drops.hpp"
#include "shell/file_panels_gtk.hpp"
#include "shell/native_dialogs.hpp"
#include "shell/print_job.hpp"
#include "shell/window_state.hpp"

namespace shell {

using json = nlohmann::ordered_json;

namespace {

constexpr const char* scheme = "app";
// Must begin with the prefix that on_decide_policy lets through, or the first load would be
// refused.
constexpr const char* start_page = "app://local/index.html";
constexpr int boot_check_ms = 250;
// Only the test runs (snapshot, script after boot) wait for the boot; a busy
// two-core machine can take well over half a minute to start WebKit.
constexpr int boot_timeout_checks = 360;  // 90 seconds

// State shared by the callbacks below, which hold plain pointers to it, so it must outlive the
// main loop. Members are destroyed in reverse order: keep bridge below dialogs, since the bridge
// is given a pointer to them.
struct Shell {
  app_state::AppState& app;
  const app_state::Commands& commands;
  WindowOptions options;
  GtkApplication* gtk_app = nullptr;
  // Null until create_main_window runs; ensure_started takes a set pointer to mean that the window
  // has been built.
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  std::unique_ptr<GtkDialogs> dialogs{};
  std::unique_ptr<WindowPrinter> printer{};
  std::unique_ptr<GtkFilePanels> file_panels{};
  std::unique_ptr<Bridge> bridge{};
  WindowState geometry{};
  // Set by the test runs; run_window returns it only when GTK's own status is 0.
  int exit_status = 0;
  int boot_checks = 0;
  // 0 means that no sink is attached, so there is nothing to detach.
  int event_sink = 0;
  bool after_boot_started = false;
  GtkWidget* open_script_dialog = nullptr;  // an alert or confirm being shown

  // Gives nothing when there is no config folder; the geometry is then neither loaded nor saved.
  std::optional<std::filesystem::path> state_file() const {
    if (!app.folders.config) return std::nullopt;
    return *app.folders.config / ".window-state.json";
  }
};

// ---- answers to the page -------------------------------------------------

void finish_request(WebKitURISchemeRequest* request, int status, const std::string& type, std::string body,
                    const std::string& policy) {
  // The stream reads the body where it lies (the page's script is 1.5 MB)
  // and frees it when WebKit is done with it.
  const gsize length = body.size();
  // The length is read before this move, because body's content is unspecified afterwards.
  auto* owned = new std::string(std::move(body));
  auto free_text = [](gpointer text) { delete static_cast<std::string*>(text); };
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), length, free_text, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  // The stream holds its own reference to the bytes, so the text lives on until the stream lets go
  // of it.
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  // WebKit takes this as the bare MIME type: parameters such as "; charset=utf-8"
  // would make it fail the nosniff check for style sheets.
  std::string mime = type.substr(0, type.find(';'));
  // "text/javascript; charset=utf-8" is cut to "text/javascript"; a type without a semicolon stays
  // whole, since find then gives npos.
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Headers given here replace the response's own, so the type goes in too.
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  // Bridge answers and the 404 pass an empty policy; loaded assets bring the configured one.
  if (!policy.empty()) soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  // The response takes over the headers here, which is why they aren't released below. The request
  // isn't released either: a caller that took a reference drops it itself.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

std::string read_body(WebKitURISchemeRequest* request) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  std::string body;
  if (!stream) return body;
  char buffer[16384];
  gssize n;
  while ((n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr)) > 0) body.append(buffer, n);
  // WebKit hands this stream over with a reference of ours, unlike the request headers, which stay
  // its own.
  g_object_unref(stream);
  return body;
}

// Compares only the start of the type, so one with parameters after it still matches. A request
// without headers or without a type doesn't count as bytes.
bool is_bytes_payload(WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* type = headers ? soup_message_headers_get_one(headers, "Content-Type") : nullptr;
  return type && g_str_has_prefix(type, "application/octet-stream");
}

// Answers a bridge call on the main thread, whichever thread the answer came from.
struct PendingAnswer {
  // Carries the reference taken in answer_bridge_call and dropped in deliver_answer. A reply must
  // therefore be called exactly once: a second call would drop a reference nobody took, and none
  // at all would leave the page waiting.
  WebKitURISchemeRequest* request;
  app_state::Answer answer;
};

// Takes ownership of the pending answer and frees it on return. Success and failure both carry a
// JSON value; the page tells them apart by the status, 200 or 400.
gboolean deliver_answer(gpointer data) {
  std::unique_ptr<PendingAnswer> pending(static_cast<PendingAnswer*>(data));
  finish_request(pending->request, pending->answer.ok ? 200 : 400, "application/json", lib::json_text(pending->answer.value),
                 "");
  g_object_unref(pending->request);
  return G_SOURCE_REMOVE;
}

void answer_bridge_call(Shell& shell, WebKitURISchemeRequest* request, const char* path) {
  // The 5 skips "/ipc/", so "/ipc/plugin%3Aapp%7Cversion" gives the command "plugin:app|version".
  // A malformed escape makes GLib return null, which becomes an empty command name.
  char* name = g_uri_unescape_string(path + 5, nullptr);
  std::string command = name ? name : "";
  g_free(name);
  // The answer may come long after the scheme handler has returned, so the request needs a
  // reference of its own until then.
  g_object_ref(request);
  app_state::Reply reply = [request](app_state::Answer answer) {
    // The null context is the main one. From another thread this queues the delivery; on the main
    // thread it may run at once, so the request can be finished before the bridge's call returns.
    g_main_context_invoke(nullptr, deliver_answer, new PendingAnswer{request, std::move(answer)});
  };
  // The body and its type are read here so that the worker thread gets plain values and reads
  // nothing from the WebKit request itself.
  std::string body = read_body(request);
  const bool bytes_payload = is_bytes_payload(request);
  // Null for a command that isn't in the table; such a call goes on to the window's bridge below.
  const app_state::Command* known = shell.commands.find(command);
  if (known && (known->off_main_thread || app_state::takes_file_bytes(*known))) {
    // Reading a large call and doing long work would freeze the window: both
    // happen on a thread of their own (a task's work then goes to the runtime
    // as usual). These calls need no native dialogs, so a bridge of its own
    // will do (the window's may be gone by the time it runs).
    shell.app.runtime.spawn_blocking([&app = shell.app, &commands = shell.commands, command, body = std::move(body),
                                     bytes_payload, reply] {
      // The lambda captures the application and the command table but not the Shell, which may be
      // gone by now. This temporary bridge lasts only for the call itself; the answer travels
      // through reply.
      Bridge(app, commands).call(command, body, bytes_payload, reply);
    });
    return;
  }
  shell.bridge->call(command, body, bytes_payload, std::move(reply));
}

// Handles the scheme's requests: a POST under /ipc/ is a bridge call, and whatever else comes, a
// GET under /ipc/ included, is looked up as an asset and answered with 404 when there is none.
void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (path && g_str_has_prefix(path, "/ipc/") && method && g_str_equal(method, "POST"))
    return answer_bridge_call(shell, request, path);
  auto asset = load_asset(path ? path : "/");
  if (!asset) return finish_request(request, 404, "text/plain", "Not found", "");
  finish_request(request, 200, content_type_for(path ? path : "/"), std::move(*asset),
                 shell.app.config.content_security_policy);
}

// ---- events to the page ---------------------------------------------------

struct PendingEvent {
  Shell* shell;
  std::string script;
};

gboolean deliver_event(gpointer data) {
  std::unique_ptr<PendingEvent> event(static_cast<PendingEvent*>(data));
  // The script is sent off without a callback, so its result and its errors are dropped.
  if (event->shell->view)
    webkit_web_view_evaluate_javascript(event->shell->view, event->script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  return G_SOURCE_REMOVE;
}

void attach_event_sink(Shell& shell) {
  shell.event_sink = shell.app.events.attach([&shell](const std::string& name, const json& payload) {
    // An event "saved" with payload {"id":3} becomes window.__wendrosilEvent &&
    // window.__wendrosilEvent("saved", {"id":3}); and the first half makes it do nothing until the
    // page has defined the function. The text is built on the emitting thread, as the payload is
    // only borrowed for this call.
    std::string script =
        "window.__wendrosilEvent && window.__wendrosilEvent(" + lib::json_text(json(name)) + ", " + lib::json_text(payload) + ");";
    g_main_context_invoke(nullptr, deliver_event, new PendingEvent{&shell, std::move(script)});
  });
}

// ---- alert and confirm ----------------------------------------------------

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  auto type = webkit_script_dialog_get_dialog_type(dialog);
  // FALSE leaves the other kinds, such as prompt, to WebKit's own handling.
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  bool confirm = type == WEBKIT_SCRIPT_DIALOG_CONFIRM;
  // The message goes through "%s" because GTK takes a format string here: a percent sign in the
  // page's text must stay plain text.
  GtkWidget* box = gtk_message_dialog_new(shell.window, GTK_DIALOG_MODAL, confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                                          confirm ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s",
                                          webkit_script_dialog_get_message(dialog));
  gtk_window_set_title(GTK_WINDOW(box), shell.app.config.product_name.c_str());
  shell.open_script_dialog = box;
  // Runs a main loop of its own, so answers, events and boot checks go on while the box is open.
  // That is why the box is noted in the Shell: quit can then find and answer it.
  int response = gtk_dialog_run(GTK_DIALOG(box));
  shell.open_script_dialog = nullptr;
  gtk_widget_destroy(box);
  // Only the OK button confirms. Cancel, closing the box and the response sent by quit all give
  // false.
  if (confirm) webkit_script_dialog_confirm_set_confirmed(dialog, response == GTK_RESPONSE_OK);
  return TRUE;
}

// The page may only navigate within the application; anything else is refused.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  // Decisions about responses are left to WebKit; only navigation and new windows are judged here.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && g_str_has_prefix(uri, "app://local/"))
    return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// ---- window geometry ------------------------------------------------------

gboolean on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  // While the window is maximized or fullscreen the last ordinary size and place are kept. A
  // 1200x800 window that fills the screen is still remembered as 1200x800, with the flag beside
  // it, and can go back to that size after a restart.
  if (!shell.geometry.maximized && !shell.geometry.fullscreen) {
    int width, height, x, y;
    gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
    gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
    shell.geometry.width = width;
    shell.geometry.height = height;
    shell.geometry.x = x;
    shell.geometry.y = y;
  }
  // FALSE lets GTK's own handling of the event go on, which the window needs to lay itself out.
  return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  // on_configure reads these flags to decide whether a size is worth remembering.
  shell.geometry.maximized = event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
  shell.geometry.fullscreen = event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
  return FALSE;
}

void save_geometry(Shell& shell) {
  auto file = shell.state_file();
  if (!file || !shell.window) return;
  shell.geometry.visible = gtk_widget_get_visible(GTK_WIDGET(shell.window));
  shell.geometry.decorated = gtk_window_get_decorated(shell.window);
  // A failed save is only reported; it doesn't hold up closing the window.
  if (auto saved = save_window_state(*file, shell.app.config.window.label, shell.geometry); !saved)
    std::fprintf(stderr, "%s\n", saved.error().c_str());
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  save_geometry(*static_cast<Shell*>(data));
  // FALSE lets the close go ahead; TRUE would keep the window open.
  return FALSE;
}

void apply_geometry(Shell& shell) {
  const auto& config = shell.app.config.window;
  // These are the sizes for a start with nothing remembered. A remembered state replaces the whole
  // geometry, flags included, not just the size.
  shell.geometry.width = config.width;
  shell.geometry.height = config.height;
  if (auto file = shell.state_file())
    if (auto remembered = load_window_state(*file, config.label, config.min_width, config.min_height))
      shell.geometry = *remembered;
  GdkGeometry hints{};
  hints.min_width = config.min_width;
  hints.min_height = config.min_height;
  gtk_window_set_geometry_hints(shell.window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_default_size(shell.window, shell.geometry.width, shell.geometry.height);
  // Tests whether the coordinates are present, not their value, so a window at 0 is still moved
  // there. Unless both are known, the window manager picks the place.
  if (shell.geometry.x && shell.geometry.y) gtk_window_move(shell.window, *shell.geometry.x, *shell.geometry.y);
  gtk_window_set_decorated(shell.window, shell.geometry.decorated);
  // Comes after the default size, which is what the window returns to when it is no longer
  // maximized.
  if (shell.geometry.maximized) gtk_window_maximize(shell.window);
  if (shell.geometry.fullscreen) gtk_window_fullscreen(shell.window);
}

// ---- self-check snapshot --------------------------------------------------

// Quits the application; an alert or confirm still open runs a loop of its
// own, which is answered first so the quit isn't left waiting behind it.
void quit(Shell& shell) {
  if (shell.open_script_dialog) gtk_dialog_response(GTK_DIALOG(shell.open_script_dialog), GTK_RESPONSE_CANCEL);
  g_application_quit(G_APPLICATION(shell.gtk_app));
}

void on_snapshot(GObject* view, GAsyncResult* result, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  GError* error = nullptr;
  cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, &error);
  // The file is written only if there is a surface. When just the writing fails, error stays null,
  // hence the fixed text in the message.
  if (!surface || cairo_surface_write_to_png(surface, shell.options.snapshot_after_boot->c_str()) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "Couldn't take the window snapshot: %s\n", error ? error->message : "write failed");
    shell.exit_status = 1;
  }
  if (surface) cairo_surface_destroy(surface);
  if (error) g_error_free(error);
  quit(shell);
}

void on_script_done(GObject* view, GAsyncResult* result, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) {
    char* text = jsc_value_to_string(value);
    // The result goes to stdout and failures to stderr, so whoever started the run can read the
    // result by itself.
    std::printf("%s\n", text);
    std::fflush(stdout);
    g_free(text);
    g_object_unref(value);
  } else {
    std::fprintf(stderr, "The script failed: %s\n", error ? error->message : "no result");
    shell.exit_status = 1;
  }
  if (error) g_error_free(error);
  quit(shell);
}

void after_boot(Shell& shell) {
  // The script wins when both options are set: no snapshot is taken then. Past this block
  // snapshot_after_boot is therefore set, and on_snapshot relies on that.
  if (shell.options.eval_after_boot) {
    // WebKit treats the text as the body of an async function: it may use await, and it needs a
    // return statement to give a result.
    webkit_web_view_call_async_javascript_function(shell.view, shell.options.eval_after_boot->c_str(), -1, nullptr,
                                                   nullptr, nullptr, nullptr, on_script_done, &shell);
    return;
  }
  webkit_web_view_get_snapshot(shell.view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                               on_snapshot, &shell);
}

void on_boot_checked(GObject* view, GAsyncResult* result, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  // A failed evaluation gives no value and counts as not booted yet; the next check tries again.
  bool booted = value && jsc_value_to_boolean(value);
  if (value) g_object_unref(value);
  // Checks go out on a timer without waiting for earlier answers, so several may report a booted
  // page. The flag lets after_boot run just once.
  if (booted && !shell.after_boot_started) {
    shell.after_boot_started = true;
    after_boot(shell);
  }
}

gboolean check_booted(gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  if (shell.after_boot_started) return G_SOURCE_REMOVE;
  // The count rises before the comparison: checks 1 to 360 ask the page, and the 361st, a little
  // after 90 seconds, gives up with exit status 1.
  if (++shell.boot_checks > boot_timeout_checks) {
    std::fprintf(stderr, "The page didn't finish booting.\n");
    shell.exit_status = 1;
    quit(shell);
    return G_SOURCE_REMOVE;
  }
  // The page reports its boot by setting data-booted="1" on its root element. The answer arrives
  // later, in on_boot_checked.
  webkit_web_view_evaluate_javascript(shell.view, "document.documentElement.dataset.booted === '1'", -1, nullptr,
                                      nullptr, nullptr, on_boot_checked, &shell);
  return G_SOURCE_CONTINUE;
}

// ---- dropped files ----------------------------------------------------------

void run_in_page(Shell& shell, const std::string& script) {
  webkit_web_view_evaluate_javascript(shell.view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// The test hook's drop: the drag comes over the window, then its files drop.
void on_test_drop(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  char* uri_list = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  run_in_page(shell, drag_event_script("enter"));
  run_in_page(shell, drag_event_script("over"));
  run_in_page(shell, take_drop(shell.app, uri_list ? uri_list : ""));
  g_free(uri_list);
}

void connect_window_drops(Shell& shell) {
  connect_drops(shell.view, shell.app, [&shell](const std::string& script) { run_in_page(shell, script); });
  // Only a drop test gets the extra message handler; an ordinary page has no such way to fake a
  // drop.
  if (!shell.options.drop_test) return;
  WebKitUserContentManager* contents = webkit_web_view_get_user_content_manager(shell.view);
  // Connected before the handler is registered, so no message can arrive with nobody listening.
  g_signal_connect(contents, "script-message-received::wendrosilTestDrop", G_CALLBACK(on_test_drop), &shell);
  webkit_user_content_manager_register_script_message_handler(contents, "wendrosilTestDrop");
}

// ---- building the window --------------------------------------------------

WebKitWebContext* make_web_context(Shell& shell) {
  // Local storage and caches live in the application's own folders.
  std::string data_dir = shell.app.folders.data ? (*shell.app.folders.data / "webview").string() : "";
  std::string cache_dir = shell.app.folders.cache ? (*shell.app.folders.cache / "webview").string() : "";
  // Without a data folder the view keeps its website data in memory only, and it is gone when the
  // application ends.
  WebKitWebsiteDataManager* manager =
      data_dir.empty() ? webkit_website_data_manager_new_ephemeral()
                       : webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                                         "base-cache-directory", cache_dir.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  // The last argument, a destroy function, is null because run_window owns the Shell, not WebKit.
  webkit_web_context_register_uri_scheme(context, scheme, on_scheme_request, &shell, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  return context;
}

// The window's icon, from the page's own mark in the asset table.
void set_window_icon(GtkWindow* window) {
  auto svg = load_asset("/favicon.svg");
  if (!svg) return;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  // Must come before the first write: the loader applies the size while it reads the picture.
  gdk_pixbuf_loader_set_size(loader, 128, 128);
  bool loaded = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(svg->data()), svg->size(), nullptr);
  // Close stands on the left so that it runs even after a failed write; a loader has to be closed
  // before it is released.
  loaded = gdk_pixbuf_loader_close(loader, nullptr) && loaded;
  // The picture belongs to the loader, but the window takes its own reference, so the loader can
  // be released right after.
  if (GdkPixbuf* icon = loaded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr) gtk_window_set_icon(window, icon);
  g_object_unref(loader);
}

void create_main_window(Shell& shell) {
  const auto& config = shell.app.config;
  shell.window = GTK_WINDOW(gtk_application_window_new(shell.gtk_app));
  gtk_window_set_title(shell.window, config.window.title.c_str());
  set_window_icon(shell.window);
  // Done before the configure handler is connected and the window is shown, so the remembered
  // geometry is applied before on_configure can change it.
  apply_geometry(shell);

  WebKitWebContext* context = make_web_context(shell);
  // The context can only be given while the view is being constructed, so it is passed as a
  // property here. The view then holds its own reference.
  shell.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  g_object_unref(context);
  g_signal_connect(shell.view, "script-dialog", G_CALLBACK(on_script_dialog), &shell);
  g_signal_connect(shell.view, "decide-policy", G_CALLBACK(on_decide_policy), &shell);
  connect_window_drops(shell);
  gtk_container_add(GTK_CONTAINER(shell.window), GTK_WIDGET(shell.view));

  g_signal_connect(shell.window, "configure-event", G_CALLBACK(on_configure), &shell);
  g_signal_connect(shell.window, "window-state-event", G_CALLBACK(on_window_state), &shell);
  g_signal_connect(shell.window, "delete-event", G_CALLBACK(on_delete), &shell);

  shell.dialogs = std::make_unique<GtkDialogs>(shell.window);
  shell.printer = std::make_unique<WindowPrinter>(shell.window, shell.view, shell.app.folders.cache, shell.options.print_to);
  // The application gets plain pointers to objects the Shell owns; run_window clears both before
  // the Shell goes away.
  shell.app.printer = shell.printer.get();
  shell.file_panels = std::make_unique<GtkFilePanels>(shell.window);
  shell.app.file_panels = shell.file_panels.get();
  shell.bridge = std::make_unique<Bridge>(shell.app, shell.commands, shell.dialogs.get());
  attach_event_sink(shell);
  gtk_widget_show_all(GTK_WIDGET(shell.window));
}

// The window comes first, then the setup hook, then the page.
void ensure_started(Shell& shell) {
  // Reached from activate and from open. Starting the program again passes the request to the
  // running instance, which then finds its window here and just brings it forward.
  if (shell.window) return;
  create_main_window(shell);
  if (shell.options.setup) {
    // A failed setup ends the whole process with status 1 from inside the main loop; run_window
    // doesn't return in that case.
    if (auto done = shell.options.setup(); !done) {
      std::fprintf(stderr, "Failed to setup app: error encountered during setup hook: %s\n", done.error().c_str());
      std::exit(1);
    }
  }
  // Loaded only after setup has succeeded, so the page's first calls meet an application that is
  // set up.
  webkit_web_view_load_uri(shell.view, start_page);
  if (shell.options.snapshot_after_boot || shell.options.eval_after_boot) g_timeout_add(boot_check_ms, check_booted, &shell);
}

void on_activate(GtkApplication*, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  ensure_started(shell);
  gtk_window_present(shell.window);
}

// GApplication emits open instead of activate when files are given, so this too may be what first
// builds the window.
void on_open(GApplication*, GFile** files, gint count, gchar*, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  ensure_started(shell);
  std::vector<std::string> urls;
  for (gint i = 0; i < count; ++i) {
    char* uri = g_file_get_uri(files[i]);
    if (uri) urls.emplace_back(uri);
    g_free(uri);
  }
  // Comes after ensure_started, so the setup hook has already run when the files are handed over.
  company::handle_opened_urls(shell.app, urls);
  gtk_window_present(shell.window);
}

// Emitted after the main loop has ended but before g_application_run returns, so the Shell is
// still alive here.
void on_shutdown(GApplication*, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  save_geometry(shell);
  inuse::release_at_exit(shell.app);
}

}  // namespace

int run_window(app_state::AppState& app, const app_state::Commands& commands, const std::string& program,
               const WindowOptions& options) {
  Shell shell{app, commands, options};
  // With this flag, file arguments arrive through on_open rather than on_activate.
  shell.gtk_app = gtk_application_new(app.config.identifier.c_str(), G_APPLICATION_HANDLES_OPEN);
  g_signal_connect(shell.gtk_app, "activate", G_CALLBACK(on_activate), &shell);
  g_signal_connect(shell.gtk_app, "open", G_CALLBACK(on_open), &shell);
  g_signal_connect(shell.gtk_app, "shutdown", G_CALLBACK(on_shutdown), &shell);

  std::vector<std::string> arguments{program};
  arguments.insert(arguments.end(), options.files.begin(), options.files.end());
  // Holds pointers into the strings of arguments, which must not change from here on. A program
  // with two files gives three arguments and four entries: the last is the null that ends the list
  // and isn't counted.
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // Blocks until the application quits. If another instance is already running, the request is
  // passed on to it and no window is built here, which leaves event_sink at 0.
  int status = g_application_run(G_APPLICATION(shell.gtk_app), static_cast<int>(arguments.size()), argv.data());
  // The sink holds a reference to the local Shell, so it has to be detached before this function
  // returns.
  if (shell.event_sink) app.events.detach(shell.event_sink);
  app.file_panels = nullptr;  // the panels and the printer go with the window
  app.printer = nullptr;
  g_object_unref(shell.gtk_app);
  // A failure reported by GTK comes before the status set by a test run.
  return status != 0 ? status : shell.exit_status;
}

}  // namespace shell
