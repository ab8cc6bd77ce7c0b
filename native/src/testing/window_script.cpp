#include "testing/window_script.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "testing/temp_home.hpp"

namespace testing_support {

nlohmann::json run_window_script(const std::string& script_path) {
  auto folder = make_temp_dir("window-script");
  auto result = folder / "result.json";
  auto log = folder / "log.txt";
  // The script arrives as one argument, whatever quotes it holds.
  std::string command = "xvfb-run -a dbus-run-session -- '" WENDROSIL_EXE "' --eval-after-boot \"$(cat '" +
                        script_path + "')\" >'" + result.string() + "' 2>'" + log.string() + "'";
  if (std::system(command.c_str()) != 0) {
    std::ifstream in(log);
    return "the window or its script failed:\n" + std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::ifstream in(result);
  std::string line, answer;
  while (std::getline(in, line))
    if (line.starts_with("{")) answer = line;
  auto seen = nlohmann::json::parse(answer, nullptr, false);
  if (seen.is_discarded()) return "the script answered no JSON object: " + answer;
  return seen;
}

}  // namespace testing_support
