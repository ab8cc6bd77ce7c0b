/*
 * Runs the built server program as a child process and follows it through its life. start connects
 * its output to a pipe and its errors to a file, then waits for one full line; stop signals it and
 * collects its exit status. pid_ is above zero only while there is a child to collect, and both
 * stop and the destructor rely on that.
 */
#include "testing/server_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "testing/server_paths.hpp"
#include "testing/temp_home.hpp"

extern char** environ;

namespace server_testing {

ServerProcess::ServerProcess(std::vector<std::string> arguments)
    : arguments_(std::move(arguments)), error_file_(testing_support::make_temp_dir("server-log") / "stderr.txt") {}

ServerProcess::~ServerProcess() {
  // Also covers a start that gave up waiting and left the program running. SIGKILL can't be
  // ignored, so the wait inside stop comes to an end.
  if (pid_ > 0) stop(SIGKILL);
  if (output_ >= 0) ::close(output_);
}

bool ServerProcess::start() {
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, error_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> argv = {server_program()};
  argv.insert(argv.end(), arguments_.begin(), arguments_.end());
  std::vector<char*> args;
  // The pointers lead into argv's strings, so argv must be complete by now and outlive the spawn.
  for (auto& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  const bool started = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  // Kept open after the first line, because a server writing to a pipe without a reader would get
  // SIGPIPE.
  output_ = pipe_ends[0];
  if (!started) {
    pid_ = -1;
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::string line;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{output_, POLLIN, 0};
    // Waits in slices of 100 ms, so the deadline is checked even when nothing is printed.
    if (::poll(&ready, 1, 100) <= 0) continue;
    char c;
    const ssize_t got = ::read(output_, &c, 1);
    if (got <= 0) return false;  // it ended before printing a line
    if (c == '\n') {
      first_line_ = line;
      return true;
    }
    line += c;
  }
  return false;
}

int ServerProcess::stop(int signal_number) {
  if (pid_ <= 0) return -1;
  ::kill(pid_, signal_number);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // Forgotten once collected, since the system may give the number to another process; a second
  // stop then returns -1 and signals nothing.
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ServerProcess::error_output() const {
  std::ifstream in(error_file_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace server_testing
