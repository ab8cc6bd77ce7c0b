#pragma once
// The desktop's open and save panels: the page's own dialogs for company files
// and backups (GtkDialogs), and the chooser they and the back end's file panels
// share.
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/bridge.hpp"

namespace shell {

struct ChooserFilter {
  std::string name;
  std::vector<std::string> extensions;  // without dots
  bool any_case = false;                // also show "REPORT.CSV" for "csv"
};

struct ChooserRequest {
  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
  std::string title;        // empty: the toolkit's own
  std::string folder;       // where the panel starts; empty: the toolkit's choice
  std::string name;         // the suggested file name of a save panel
  std::vector<ChooserFilter> filters;  // a filter without extensions is left out
  bool multiple = false;    // open panels only
};

// The chosen paths (local files only), or none when the user cancelled.
using ChooserDone = std::function<void(std::optional<std::vector<std::string>>)>;

// The page's options {title, defaultPath, filters, multiple} as a chooser
// request: a save panel starts in the default path's folder with its name
// suggested; an open panel starts in the default path when it is a folder,
// otherwise in its parent. A relative default path lies in the documents folder.
ChooserRequest request_from_options(GtkFileChooserAction action, const nlohmann::ordered_json& options);

// Shows a modal panel over `parent` and returns at once; `done` runs when the
// user closes it. Call on the GTK main thread. Without a folder of its own the
// panel starts in the documents folder.
void show_file_chooser(GtkWindow* parent, ChooserRequest request, ChooserDone done);

class GtkDialogs : public NativeDialogs {
 public:
  explicit GtkDialogs(GtkWindow* parent) : parent_(parent) {}
  // options: {title, defaultPath, filters: [{name, extensions}], multiple, directory}.
  // Answers a path, a list of paths (multiple), or null when cancelled.
  void open(const nlohmann::ordered_json& options, app_state::Reply reply) override;
  // options: {title, defaultPath, filters}. Answers the path, or null.
  void save(const nlohmann::ordered_json& options, app_state::Reply reply) override;

 private:
  GtkWindow* parent_;
};

}  // namespace shell
