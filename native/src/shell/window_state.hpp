#pragma once
// Remembered window geometry in ".window-state.json" in the configuration
// folder, keyed by window label: size, position, maximized, visible,
// decorations and full screen.
#include <filesystem>
#include <optional>
#include <string>

#include "lib/result.hpp"

namespace shell {

struct WindowState {
  int width = 0;
  int height = 0;
  std::optional<int> x;
  std::optional<int> y;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
};

// The remembered state of one window; none when there is none or the file is
// unreadable. Sizes below the minimum are raised to it.
std::optional<WindowState> load_window_state(const std::filesystem::path& file, const std::string& label,
                                             int min_width, int min_height);

// Replaces that window's entry, keeping the others.
lib::Status save_window_state(const std::filesystem::path& file, const std::string& label,
                              const WindowState& state);

}  // namespace shell
