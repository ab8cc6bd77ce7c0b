/*
 * Shows GTK's file chooser and hands the user's choice to a callback. GtkDialogs turns the page's
 * JSON options into a ChooserRequest and wraps the page's reply in a callback; show_file_chooser
 * takes both and returns while the panel is still open. Until the panel closes, the callback lives
 * in a heap-allocated PendingChooser, which on_response takes over, runs and frees.
 */
#include "shell/native_dialogs.hpp"

#include <filesystem>
#include <memory>

#include "platform/paths.hpp"

namespace shell {

using json = nlohmann::ordered_json;

namespace {

struct PendingChooser {
  ChooserDone done;
};

// "*.csv", or "*.[cC][sS][vV]" when letter case doesn't matter.
std::string pattern_for(const std::string& extension, bool any_case) {
  std::string pattern = "*.";
  for (char c : extension) {
    gchar lower = g_ascii_tolower(c), upper = g_ascii_toupper(c);
    // A character with no other case is copied as it is: "7z" gives "*.7[zZ]". The ASCII functions
    // leave other bytes alone, so UTF-8 letters pass through whole but match in their given case
    // only.
    if (any_case && lower != upper) pattern += std::string("[") + lower + upper + "]";
    else pattern += c;
  }
  return pattern;
}

void add_filters(GtkFileChooser* chooser, const std::vector<ChooserFilter>& filters) {
  for (const auto& entry : filters) {
    // A GTK filter without patterns accepts no file, so choosing it would empty the panel.
    if (entry.extensions.empty()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, entry.name.c_str());
    for (const auto& extension : entry.extensions)
      gtk_file_filter_add_pattern(filter, pattern_for(extension, entry.any_case).c_str());
    // The chooser takes over the new filter's floating reference, so there is nothing to release
    // here.
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// Runs once the user closes the panel. Any response but accept leaves `chosen` without a value,
// which is how a cancel reaches the callback.
void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<PendingChooser> pending(static_cast<PendingChooser*>(data));
  std::optional<std::vector<std::string>> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    chosen.emplace();
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* item = files; item; item = item->next) {
      chosen->emplace_back(static_cast<char*>(item->data));
      // GTK hands over both the list and its strings; each string is freed once copied, the list
      // after the loop.
      g_free(item->data);
    }
    g_slist_free(files);
  }
  // Drops the reference that show_file_chooser got when it created the dialog. Native dialogs have
  // no parent container that would do it.
  g_object_unref(dialog);
  pending->done(std::move(chosen));
}

// A missing key and a value of another type both give an empty string, so a malformed option acts
// like an absent one.
std::string option_text(const json& options, const char* key) {
  auto found = options.find(key);
  return found != options.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Only a JSON true counts; 1 or "true" gives false.
bool option_flag(const json& options, const char* key) {
  auto found = options.find(key);
  return found != options.end() && found->is_boolean() && found->get<bool>();
}

std::vector<ChooserFilter> option_filters(const json& options) {
  std::vector<ChooserFilter> filters;
  auto list = options.find("filters");
  if (list == options.end() || !list->is_array()) return filters;
  for (const auto& entry : *list) {
    if (!entry.is_object()) continue;
    // any_case keeps its default of false, so the page's filters match extensions in the given
    // case only.
    ChooserFilter filter{option_text(entry, "name"), {}};
    auto extensions = entry.find("extensions");
    if (extensions != entry.end() && extensions->is_array())
      for (const auto& extension : *extensions)
        if (extension.is_string()) filter.extensions.push_back(extension.get<std::string>());
    filters.push_back(std::move(filter));
  }
  return filters;
}

}  // namespace

ChooserRequest request_from_options(GtkFileChooserAction action, const json& options) {
  ChooserRequest request;
  request.action = action;
  request.title = option_text(options, "title");
  request.filters = option_filters(options);
  // Ignored for save and folder panels, which therefore answer with a single path.
  request.multiple = action == GTK_FILE_CHOOSER_ACTION_OPEN && option_flag(options, "multiple");
  std::filesystem::path start = option_text(options, "defaultPath");
  // With no default path the folder stays empty, and show_file_chooser falls back to the documents
  // folder.
  if (start.empty()) return request;
  // A bare name ("Acme.wendrosil") is a name in the documents folder, never
  // one in whatever folder the program was started from.
  if (start.is_relative()) {
    auto documents = platform::documents_folder();
    if (!documents) return request;
    start = *documents / start;
  }
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
    // "/srv/books/Acme copy.wendrosil" gives the folder "/srv/books" and the name "Acme
    // copy.wendrosil".
    request.folder = start.parent_path().string();
    request.name = start.filename().string();
  } else if (std::filesystem::is_directory(start)) {
    request.folder = start.string();
  } else {
    request.folder = start.parent_path().string();
  }
  return request;
}

namespace {

// The page's answer shape: one path, a list (multiple), or null when cancelled.
ChooserDone page_answer(app_state::Reply reply, bool multiple) {
  return [reply = std::move(reply), multiple](std::optional<std::vector<std::string>> chosen) {
    json answer = nullptr;
    // A multiple choice is a list even when it holds one path; a cancel leaves the answer null in
    // both modes.
    if (chosen && multiple) answer = *chosen;
    else if (chosen && !chosen->empty()) answer = chosen->front();
    reply(app_state::Answer::success(answer));
  };
}

}  // namespace

void show_file_chooser(GtkWindow* parent, ChooserRequest request, ChooserDone done) {
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(request.title.empty() ? nullptr : request.title.c_str(),
                                                             parent, request.action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  // The action is tested again because a ChooserRequest needn't come from request_from_options.
  gtk_file_chooser_set_select_multiple(chooser, request.action == GTK_FILE_CHOOSER_ACTION_OPEN && request.multiple);
  add_filters(chooser, request.filters);
  // Always a folder to start in: left to itself the chooser opens its list
  // of recent files, and a path typed there and confirmed with Enter makes
  // GTK send the rest of that key to a widget it has already unrealized.
  std::string folder = request.folder;
  if (folder.empty())
    if (auto documents = platform::documents_folder()) folder = documents->string();
  if (!folder.empty()) gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  if (request.action == GTK_FILE_CHOOSER_ACTION_SAVE) {
    // GTK asks before accepting the name of an existing file, so the user has confirmed the
    // overwrite by the time the path comes back.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (!request.name.empty()) gtk_file_chooser_set_current_name(chooser, request.name.c_str());
  }
  // Ownership of the PendingChooser passes to on_response through the signal's data pointer.
  // Connected before the panel is shown, so no response can be missed.
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), (new PendingChooser{std::move(done)}));
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void GtkDialogs::open(const json& options, app_state::Reply reply) {
  bool directory = option_flag(options, "directory");
  // `directory` wins over `multiple`: the request for a folder panel comes back with multiple
  // false, so the page gets one path or null.
  auto request = request_from_options(directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
                                      options);
  // Read before the call below, which moves the request away; the order in which its arguments are
  // evaluated isn't fixed.
  bool multiple = request.multiple;
  show_file_chooser(parent_, std::move(request), page_answer(std::move(reply), multiple));
}

void GtkDialogs::save(const json& options, app_state::Reply reply) {
  show_file_chooser(parent_, request_from_options(GTK_FILE_CHOOSER_ACTION_SAVE, options),
                    page_answer(std::move(reply), false));
}

}  // namespace shell
