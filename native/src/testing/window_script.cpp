#include "testing/window_script.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "testing/temp_home.hpp"

namespace testing_support {

WindowRun run_window_script(const std::string& script) {
  auto folder = make_temp_dir("window");
  auto result = folder / "result.json";
  const std::string testdata = WENDROSIL_SOURCE_DIR "/native/src/shell/testdata/";
  // The script arrives as one argument, whatever quotes it holds.
  const std::string command = "xvfb-run -a dbus-run-session -- '" WENDROSIL_EXE "' --eval-after-boot \"$(cat '" + testdata +
                              "page_helpers.js' '" + testdata + script + "')\" >'" + result.string() + "' 2>'" +
                              (folder / "log.txt").string() + "'";
  WindowRun run;
  if (std::system(command.c_str()) != 0) {
    std::ifstream log(folder / "log.txt");
    run.log = std::string(std::istreambuf_iterator<char>(log), {});
    return run;
  }
  // The script's answer is the line that holds a JSON object; the session's
  // own services may print before it.
  std::ifstream in(result);
  std::string line, answer;
  while (std::getline(in, line))
    if (line.starts_with("{")) answer = line;
  run.answer = nlohmann::json::parse(answer, nullptr, false);
  run.ran = !run.answer.is_discarded();
  if (!run.ran) run.log = answer;
  return run;
}

}  // namespace testing_support
