#include "shell/print_job.hpp"

#include <cairo-pdf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/print_window.hpp"
#include "testing/build_paths.hpp"
#include "testing/pdf.hpp"
#include "testing/program.hpp"
#include "testing/temp_home.hpp"

namespace {

using testing_support::open_pdf;
using testing_support::page_text;
using testing_support::read_text;
using testing_support::run_program;

// The real window under a virtual display prints its page through the whole
// job; the print dialog, which needs a person, is replaced by exporting to a
// file (--print-to), so this runs on the export double of the dialog.
TEST(PrintWindowJobTest, WindowPrintsItsPageWithFooterThroughTheExportDouble) {
  // The printout goes into the application's cache folder, where the page may
  // ask for its size while it waits for it.
  auto cache = std::filesystem::path(std::getenv("XDG_CACHE_HOME")) / "app.wendrosil.desktop";
  std::filesystem::create_directories(cache);
  auto printout = cache / "printout.pdf";
  auto script =
      "const call = async (name, args) => {"
      "  const response = await fetch('/ipc/' + encodeURIComponent(name), {method: 'POST',"
      "    headers: {'Content-Type': 'application/json'}, body: JSON.stringify(args)});"
      "  return response.status + ' ' + await response.text();"
      "};"
      "const answer = await call('print_window', {landscape: true, footer: 'Run Tuesday',"
      "  title: 'Profit & Loss- 2025-Q1'});"
      "for (let i = 0; i < 300; i++) {"
      "  if ((await call('file_size', {path: " +
      nlohmann::json(printout.string()).dump() +
      "})) !== '200 0') return answer;"
      "  await new Promise((done) => setTimeout(done, 100));"
      "}"
      "return 'no printout; print_window answered ' + answer;";
  auto output = testing_support::make_temp_dir("print") / "output.txt";
  int status = run_program({"timeout", "120", "xvfb-run", "-a", "dbus-run-session", "--", testing_support::program_path(), "--print-to",
                            printout.string(), "--eval-after-boot", script},
                           output);
  ASSERT_EQ(status, 0) << read_text(output);
  // The session's own services print to the same output; the script's answer is one line of it.
  EXPECT_NE(("\n" + read_text(output)).find("\n200 null\n"), std::string::npos) << read_text(output);

  auto document = open_pdf(printout);
  ASSERT_TRUE(document);
  ASSERT_GE(document->pages(), 1);
  std::unique_ptr<poppler::page> first(document->create_page(0));
  auto size = first->page_rect();
  EXPECT_GT(size.width(), size.height()) << "landscape";
  std::string text = page_text(*first);
  EXPECT_NE(text.find("Run Tuesday"), std::string::npos) << text;
  EXPECT_NE(text.find("Page 1 of " + std::to_string(document->pages())), std::string::npos) << text;
  // The page's own words came through too, not only the foot.
  EXPECT_GT(std::count_if(text.begin(), text.end(), [](unsigned char c) { return std::isalpha(c); }), 40) << text;

  // The web view's own printout was a temporary file.
  for (const auto& entry : std::filesystem::directory_iterator(cache))
    EXPECT_FALSE(entry.path().filename().string().starts_with("print-")) << entry.path();
}

}  // namespace
