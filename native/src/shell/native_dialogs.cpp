#include "shell/native_dialogs.hpp"

#include <filesystem>
#include <memory>

namespace shell {

using json = nlohmann::ordered_json;

namespace {

struct PendingPanel {
  lib::Reply reply;
  bool multiple = false;
};

std::string option_text(const json& options, const char* key) {
  auto found = options.find(key);
  return found != options.end() && found->is_string() ? found->get<std::string>() : std::string();
}

void add_filters(GtkFileChooser* chooser, const json& options) {
  auto filters = options.find("filters");
  if (filters == options.end() || !filters->is_array()) return;
  for (const auto& entry : *filters) {
    if (!entry.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, option_text(entry, "name").c_str());
    auto extensions = entry.find("extensions");
    if (extensions == entry.end() || !extensions->is_array()) continue;
    for (const auto& extension : *extensions)
      if (extension.is_string()) {
        std::string pattern = "*." + extension.get<std::string>();
        gtk_file_filter_add_pattern(filter, pattern.c_str());
      }
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

bool option_flag(const json& options, const char* key) {
  auto found = options.find(key);
  return found != options.end() && found->is_boolean() && found->get<bool>();
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<PendingPanel> pending(static_cast<PendingPanel*>(data));
  json answer = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    json paths = json::array();
    for (GSList* item = files; item; item = item->next) {
      paths.push_back(static_cast<char*>(item->data));
      g_free(item->data);
    }
    g_slist_free(files);
    if (pending->multiple) answer = paths;
    else if (!paths.empty()) answer = paths[0];
  }
  g_object_unref(dialog);
  pending->reply(lib::Answer::success(answer));
}

void show(GtkWindow* parent, GtkFileChooserAction action, const json& options, lib::Reply reply) {
  std::string title = option_text(options, "title");
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(title.empty() ? nullptr : title.c_str(), parent, action,
                                                             nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  bool multiple = action == GTK_FILE_CHOOSER_ACTION_OPEN && option_flag(options, "multiple");
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  add_filters(chooser, options);
  std::filesystem::path start = option_text(options, "defaultPath");
  if (!start.empty()) {
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
      gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
      if (start.has_parent_path()) gtk_file_chooser_set_current_folder(chooser, start.parent_path().c_str());
      gtk_file_chooser_set_current_name(chooser, start.filename().c_str());
    } else if (std::filesystem::is_directory(start)) {
      gtk_file_chooser_set_current_folder(chooser, start.c_str());
    } else if (start.has_parent_path()) {
      gtk_file_chooser_set_current_folder(chooser, start.parent_path().c_str());
    }
  }
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), (new PendingPanel{std::move(reply), multiple}));
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace

void GtkDialogs::open(const json& options, lib::Reply reply) {
  bool directory = option_flag(options, "directory");
  show(parent_, directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, options,
       std::move(reply));
}

void GtkDialogs::save(const json& options, lib::Reply reply) {
  show(parent_, GTK_FILE_CHOOSER_ACTION_SAVE, options, std::move(reply));
}

}  // namespace shell
