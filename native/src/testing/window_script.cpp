#include "testing/window_script.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "testing/build_paths.hpp"

namespace testing_support {

std::filesystem::path window_testdata(const std::string& name) {
  return std::filesystem::path(source_dir()) / "native/src/shell/testdata" / name;
}

WindowScriptRun run_window_script(const std::filesystem::path& folder, const std::filesystem::path& script,
                                  const std::string& options, const std::string& alongside) {
  auto result = folder / "result.txt";
  auto log = folder / "log.txt";
  // The session runs a small shell script, so that the window and the command
  // beside it share the display. The page script arrives as one argument,
  // whatever quotes it holds.
  auto session = folder / "session.sh";
  {
    std::ofstream out(session);
    out << "'" << program_path() << "' " << options << " --eval-after-boot \"$(cat '"
        << window_testdata("page_helpers.js").string() << "' '" << script.string() << "')\" >'" << result.string()
        << "' 2>'" << log.string() << "' &\n"
        << "window=$!\n"
        << alongside << "\n"
        << "wait $window\n";
  }
  std::string command = "xvfb-run -a dbus-run-session -- sh '" + session.string() + "'";
  WindowScriptRun run;
  run.ran = std::system(command.c_str()) == 0;
  std::ifstream log_in(log);
  run.log.assign(std::istreambuf_iterator<char>(log_in), {});
  // The answer is the line that holds a JSON object; the session's own
  // services may print before it.
  std::ifstream in(result);
  std::string line, answer;
  while (std::getline(in, line))
    if (line.starts_with("{")) answer = line;
  run.answer = nlohmann::json::parse(answer, nullptr, false);
  return run;
}

}  // namespace testing_support
