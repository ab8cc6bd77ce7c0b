// The desktop's file panels need a display. The test starts this test binary
// again under a virtual display, where the child shows the real panels and
// answers them as a user would, by driving the chooser window GTK shows.
#include "shell/file_panels_gtk.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

#include "testing/temp_home.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* child_flag = "WENDROSIL_PANELS_UNDER_DISPLAY";

// The chooser window GTK shows for a panel, once it is on screen.
GtkFileChooser* shown_chooser(GtkFileChooserAction action) {
  GList* windows = gtk_window_list_toplevels();
  GtkFileChooser* found = nullptr;
  for (GList* item = windows; item && !found; item = item->next)
    if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)) &&
        gtk_file_chooser_get_action(GTK_FILE_CHOOSER(item->data)) == action)
      found = GTK_FILE_CHOOSER(item->data);
  g_list_free(windows);
  return found;
}

bool knows_file(GtkFileChooser* chooser) {
  char* name = gtk_file_chooser_get_filename(chooser);
  g_free(name);
  return name != nullptr;
}

// Runs the main loop until `done` is ready, acting once on the chooser that shows.
template <class T>
T run_until(std::future<T>& done, GtkFileChooserAction action, const std::function<void(GtkFileChooser*)>& act) {
  bool acted = false;
  while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
    g_main_context_iteration(nullptr, FALSE);
    if (GtkFileChooser* chooser = acted ? nullptr : shown_chooser(action)) {
      acted = true;
      act(chooser);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done.get();
}

void check_panels_under_display() {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  fs::path folder = fs::canonical(testing_support::make_temp_dir("panels"));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_show(window);
  auto panels = std::make_unique<shell::GtkFilePanels>(GTK_WINDOW(window));

  // Save: the suggested name and the filter reach the chooser; the user's choice comes back.
  auto saved = std::async(std::launch::async, [&] { return panels->save({"Sales.csv", "CSV spreadsheet", {"csv"}}); });
  std::string suggested, filter_name;
  auto chosen = run_until(saved, GTK_FILE_CHOOSER_ACTION_SAVE, [&](GtkFileChooser* chooser) {
    suggested = gtk_file_chooser_get_current_name(chooser);
    GtkFileFilter* filter = gtk_file_chooser_get_filter(chooser);
    filter_name = filter ? gtk_file_filter_get_name(filter) : "";
    gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    gtk_file_chooser_set_current_name(chooser, "Sales by month.csv");
    // The chooser loads the folder in the background before it knows the file.
    for (int i = 0; i < 400 && !knows_file(chooser); ++i) {
      g_main_context_iteration(nullptr, FALSE);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  });
  EXPECT_EQ(suggested, "Sales.csv");
  EXPECT_EQ(filter_name, "CSV spreadsheet");
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, std::optional<std::string>((folder / "Sales by month.csv").string()));

  // Open, cancelled: no paths.
  auto opened = std::async(std::launch::async, [&] { return panels->open({true, "Files", {"csv"}}); });
  auto none = run_until(opened, GTK_FILE_CHOOSER_ACTION_OPEN,
                        [](GtkFileChooser* chooser) { gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL); });
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  // Panels closed with the window while a task waits: the task gets a cancel.
  auto waiting = std::async(std::launch::async, [&] { return panels->open({false, std::nullopt, {}}); });
  for (int i = 0; i < 2000 && !shown_chooser(GTK_FILE_CHOOSER_ACTION_OPEN); ++i) {
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  panels.reset();
  auto cancelled = waiting.get();
  ASSERT_TRUE(cancelled);
  EXPECT_TRUE(cancelled->empty());
  fs::remove_all(folder);
}

// The page suggests a bare name ("Acme.wendrosil"): the panel starts in the
// documents folder with that name, never in the folder the program was
// started from. A full path keeps its own folder.
TEST(GtkDialogsTest, ABareSuggestedNameStartsInTheDocumentsFolder) {
  const fs::path documents = fs::path(std::getenv("HOME")) / "Documents";
  fs::create_directories(documents);
  auto save = shell::request_from_options(GTK_FILE_CHOOSER_ACTION_SAVE, {{"defaultPath", "Walk Test Co.wendrosil"}});
  EXPECT_EQ(save.folder, documents.string());
  EXPECT_EQ(save.name, "Walk Test Co.wendrosil");
  save = shell::request_from_options(GTK_FILE_CHOOSER_ACTION_SAVE, {{"defaultPath", "/srv/books/Acme copy.wendrosil"}});
  EXPECT_EQ(save.folder, "/srv/books");
  EXPECT_EQ(save.name, "Acme copy.wendrosil");
  auto open = shell::request_from_options(GTK_FILE_CHOOSER_ACTION_OPEN, {{"defaultPath", "Acme.wendrosil"}});
  EXPECT_EQ(open.folder, documents.string());
}

TEST(GtkFilePanelsTest, PanelsShowOnTheMainThreadAndAnswerTheWaitingTask) {
  if (std::getenv(child_flag)) return check_panels_under_display();
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string command = std::string(child_flag) + "=1 GTK_USE_PORTAL=0 xvfb-run -a '" + self +
                        "' --gtest_filter=GtkFilePanelsTest.* >&2";
  EXPECT_EQ(std::system(command.c_str()), 0) << "the panels failed under the virtual display; see the output above";
}

}  // namespace
