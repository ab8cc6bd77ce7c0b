// A drop on the real desktop window (WebKitGTK under a virtual display),
// sent in-process through the window's test hook: the dropped files are
// registered before the page hears of the drop, and the page gets the drag's
// events with the paths, a name that isn't text refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "testing/documents.hpp"
#include "testing/temp_home.hpp"

namespace {

TEST(WindowDropTest, DroppedFilesAreRegisteredBeforeThePageHearsOfThem) {
  auto folder = testing_support::make_temp_dir("drop");
  auto pdf = folder / "Dropped statement.pdf";
  testing_support::write_text_pdf(pdf, {{"DROPPED STATEMENT"}});
  std::string uri_list = "file://" + folder.string() + "/Dropped%20statement.pdf\\r\\nfile:///tmp/bad%FF.pdf\\r\\n";

  std::string script =
      "for (let i = 0; i < 200 && !window.__wendrosilDrag; i++) await new Promise((r) => setTimeout(r, 50));"
      "const seen = [];"
      "const page = window.__wendrosilDrag;"
      "window.__wendrosilDrag = (drag) => { seen.push(drag); page(drag); };"
      "window.webkit.messageHandlers.wendrosilTestDrop.postMessage('" + uri_list + "');"
      "for (let i = 0; i < 200 && !seen.some((d) => d.type === 'drop'); i++) await new Promise((r) => setTimeout(r, 50));"
      "const drop = seen.find((d) => d.type === 'drop');"
      "const read = await fetch('/ipc/pdf_text', {method: 'POST', headers: {'Content-Type': 'application/json'},"
      "  body: JSON.stringify({path: drop ? drop.paths[0] : ''})});"
      "await new Promise((r) => setTimeout(r, 200));"
      "const toast = document.querySelector('.toast-error .toast-message');"
      "return JSON.stringify({seen, status: read.status, text: await read.json(), toast: toast ? toast.textContent : null});";
  auto script_file = folder / "drop.js";
  std::ofstream(script_file) << script;

  auto result = folder / "result.txt";
  std::string command = "xvfb-run -a dbus-run-session -- '" WENDROSIL_EXE "' --drop-test --eval-after-boot \"$(cat '" +
                        script_file.string() + "')\" >'" + result.string() + "' 2>'" + (folder / "log.txt").string() + "'";
  if (std::system(command.c_str()) != 0) {
    std::ifstream log(folder / "log.txt");
    FAIL() << "the window or its script failed:\n" << std::string(std::istreambuf_iterator<char>(log), {});
  }
  std::ifstream in(result);
  std::string line, answer;
  while (std::getline(in, line))
    if (line.starts_with("{")) answer = line;
  auto seen = nlohmann::json::parse(answer, nullptr, false);
  ASSERT_FALSE(seen.is_discarded()) << answer;

  EXPECT_EQ(seen["seen"], nlohmann::json::parse(R"([{"type":"enter"},{"type":"over"},{"type":"drop","paths":[")" +
                                                pdf.string() +
                                                R"("],"refused":"That file's name can't be used here. Rename it and choose it again."}])"));
  EXPECT_EQ(seen["status"], 200);
  EXPECT_NE(seen["text"].get<std::string>().find("DROPPED STATEMENT"), std::string::npos) << answer;
  EXPECT_EQ(seen["toast"], "That file's name can't be used here. Rename it and choose it again.") << answer;
}

}  // namespace
