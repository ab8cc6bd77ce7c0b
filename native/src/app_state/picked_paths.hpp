#pragma once
// The paths the user chose in the back end's open and save panels or dropped on
// the window during this run. Commands that read or write a user's own file
// accept only these; nothing here is ever removed or saved.
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace app_state {

// Answered by every user-file command whose path was never picked or dropped.
inline constexpr const char* not_picked_text =
    "Choose the file again (Wendrosil only opens and saves files you pick or drop on it).";

// Answered for a picked or dropped file whose path isn't UTF-8 text: the page
// could never name it again, so it is refused at once rather than later.
inline constexpr const char* unusable_name_text =
    "That file's name can't be used here. Rename it and choose it again.";

class PickedPaths {
 public:
  // Registers a path in its canonical form, or as given when it has none (a
  // save target not written yet, a path that can't be reached).
  void add(const std::string& path);
  // Registers several paths under one hold of the lock (one drop, one panel).
  void add_all(const std::vector<std::string>& paths);
  // Registers a save target: as add() does, and also as its canonical folder
  // joined with its file name, so the written file is found under its
  // canonical form too (say, when the chosen folder is reached through a link).
  void add_save_target(const std::string& path);

  // Whether the path was picked or dropped in this run: its canonical form,
  // or else the path exactly as given, is registered.
  bool contains(const std::string& path) const;

 private:
  void remember(const std::string& path);  // caller holds mutex_
  bool remembered(const std::string& path) const;  // caller holds mutex_

  mutable std::mutex mutex_;
  std::unordered_set<std::string> paths_;  // in comparable form
};

// Registers the paths of one drop on the window, under one hold of the lock,
// before the page hears of it. Paths that aren't UTF-8 text are left out;
// answers the paths kept, in their order.
std::vector<std::string> register_dropped_paths(PickedPaths& registry, const std::vector<std::string>& paths);

// The path resolved by the system (absolute, every link, "." and ".."
// resolved), or the path as given when that fails.
std::string canonical_or_given(const std::string& path);

// The form in which paths are compared: repeated separators, a trailing
// separator and "." components are dropped; nothing else changes.
std::string comparable_form(const std::string& path);

}  // namespace app_state
