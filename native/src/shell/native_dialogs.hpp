#pragma once
// The desktop's open and save panels, for the page's company files and backups.
#include <gtk/gtk.h>

#include "shell/bridge.hpp"

namespace shell {

class GtkDialogs : public NativeDialogs {
 public:
  explicit GtkDialogs(GtkWindow* parent) : parent_(parent) {}
  // options: {title, defaultPath, filters: [{name, extensions}], multiple, directory}.
  // Answers a path, a list of paths (multiple), or null when cancelled.
  void open(const nlohmann::ordered_json& options, lib::Reply reply) override;
  // options: {title, defaultPath, filters}. Answers the path, or null.
  void save(const nlohmann::ordered_json& options, lib::Reply reply) override;

 private:
  GtkWindow* parent_;
};

}  // namespace shell
