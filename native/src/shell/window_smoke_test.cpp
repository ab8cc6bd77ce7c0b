// Starts the real desktop window under a virtual display, waits for the page to
// report that it booted, and checks that the window's snapshot is not blank.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "testing/build_paths.hpp"
#include "testing/temp_home.hpp"
#include "testing/window_script.hpp"
#include "testing/x_keyboard.hpp"

namespace {

// The number of distinct colours in the image (stops counting at limit).
size_t distinct_colours(cairo_surface_t* image, size_t limit) {
  int width = cairo_image_surface_get_width(image);
  int height = cairo_image_surface_get_height(image);
  int stride = cairo_image_surface_get_stride(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  std::set<uint32_t> colours;
  for (int y = 0; y < height && colours.size() < limit; ++y)
    for (int x = 0; x < width; ++x) colours.insert(reinterpret_cast<const uint32_t*>(data + y * stride)[x]);
  return colours.size();
}

TEST(WindowSmokeTest, WindowBootsAndShowsThePage) {
  auto folder = testing_support::make_temp_dir("window");
  auto snapshot = folder / "window.png";
  std::string command = "xvfb-run -a dbus-run-session -- '" + testing_support::program_path() + "' --snapshot-after-boot '" +
                        snapshot.string() + "' >'" + (folder / "log.txt").string() + "' 2>&1";
  int status = std::system(command.c_str());
  ASSERT_EQ(status, 0) << "the window did not boot; see its log";
  ASSERT_TRUE(std::filesystem::exists(snapshot));

  cairo_surface_t* image = cairo_image_surface_create_from_png(snapshot.c_str());
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(image), 1400);
  EXPECT_EQ(cairo_image_surface_get_height(image), 900);
  // A blank page has one colour; the boot screen has text, a card and a mark.
  EXPECT_GT(distinct_colours(image, 50), 10u);
  cairo_surface_destroy(image);

  // The window remembered its geometry for the next start.
  auto state = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "app.wendrosil.desktop" / ".window-state.json";
  EXPECT_TRUE(std::filesystem::exists(state));
  // Artifacts for people to look at: copied next to the other screenshots.
  std::filesystem::path artifacts = std::filesystem::path(testing_support::source_dir()) / "test-results";
  std::error_code ignored;
  std::filesystem::create_directories(artifacts, ignored);
  std::filesystem::copy_file(snapshot, artifacts / "window.png", std::filesystem::copy_options::overwrite_existing,
                             ignored);
}

// A second launch with a file hands the file to the running window, whose page
// takes it: here a backup of the open company, which the page describes in its
// backup dialog. It is a first start, so the backup dialog waits its turn
// behind the welcome, which the user answers first.
TEST(WindowSmokeTest, SecondLaunchHandsItsFileOver) {
  auto folder = testing_support::make_temp_dir("handover");
  auto script = folder / "wait.js";
  std::ofstream(script) << "await passWelcome();"
                           "const backup = await until(() => [...document.querySelectorAll('h2, h3')]"
                           "  .find((h) => h.textContent.startsWith('Backup of') && !h.textContent.endsWith('\u2026')));"
                           "return JSON.stringify({ heading: backup ? backup.textContent : 'nothing arrived' });";
  // The running window makes its daily backup as it starts; the second launch,
  // on the same display, hands that file over once it is there (up to 30 s).
  const std::string backups =
      std::string(std::getenv("XDG_DATA_HOME")) + "/app.wendrosil.desktop/backups/wendrosil";
  const std::string second_launch = "for i in $(seq 150); do ls '" + backups +
                                    "'/*.wendbackup >/dev/null 2>&1 && break; sleep 0.2; done; timeout 20 '" +
                                    testing_support::program_path() + "' \"$(ls '" + backups +
                                    "'/*.wendbackup | head -n 1)\" 2>/dev/null";
  auto run = testing_support::run_window_script(folder, script, "", second_launch);
  ASSERT_TRUE(run.ran) << run.log;
  EXPECT_EQ(run.answer.value("heading", ""), "Backup of My Company");
}

// The page's open panel answered the way a user who knows the path does:
// typing it (a "/" opens the panel's location field) and pressing Enter. The
// window must hand the path back and GTK must have nothing to complain about.
// The test program runs a second time beside the window, as the keyboard.
TEST(WindowSmokeTest, APathTypedIntoTheOpenPanelComesBackWithoutGtkWarnings) {
  constexpr const char* title = "Open a company for the typing test";
  if (const char* typed = std::getenv("WENDROSIL_TYPE_INTO_PANEL")) {
    EXPECT_TRUE(testing_support::type_into_window(title, typed, std::chrono::seconds(120)));
    return;
  }
  auto folder = testing_support::make_temp_dir("typed");
  const auto books = folder / "Walk Test Co.wendrosil";
  std::FILE* file = std::fopen(books.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  auto script = folder / "open_panel.js";
  {
    std::FILE* out = std::fopen(script.c_str(), "w");
    std::fprintf(out,
                 "const chosen = await bridgeCall('plugin:dialog|open', { options: { title: '%s',"
                 " filters: [{ name: 'Wendrosil company', extensions: ['wendrosil'] }] } });"
                 "return JSON.stringify({ chosen });",
                 title);
    std::fclose(out);
  }
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string keyboard = "WENDROSIL_TYPE_INTO_PANEL='" + books.string() + "' '" + self +
                               "' --gtest_filter=WindowSmokeTest.APathTypedIntoTheOpenPanelComesBackWithoutGtkWarnings"
                               " >'" + (folder / "keyboard.txt").string() + "' 2>&1";
  auto run = testing_support::run_window_script(folder, script, "", keyboard);
  ASSERT_TRUE(run.ran) << "the window or its script failed:\n" << run.log;
  EXPECT_EQ(run.answer["chosen"], books.string()) << run.log;
  EXPECT_EQ(run.log.find("Gtk-"), std::string::npos) << run.log;
}

}  // namespace
