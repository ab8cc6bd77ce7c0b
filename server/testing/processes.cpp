/*
 * Starts a program with its standard output on a pipe, reads that to the end, then collects the
 * exit status. Standard error and input stay those of the test.
 */
#include "testing/processes.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace server_testing {

ProgramOutput run_program(const std::vector<std::string>& argv) {
  ProgramOutput output;
  int pipe_ends[2];
  // Close-on-exec keeps both pipe ends out of the child, except the copy made on its standard
  // output.
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return output;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t child = -1;
  const bool started = posix_spawn(&child, args[0], &actions, nullptr, args.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  if (started) {
    char buffer[4096];
    ssize_t got;
    // Reading comes before waitpid, since a child that fills the pipe would block and never exit.
    while ((got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
      if (got > 0) output.out.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipe_ends[0]);
  if (!started) return output;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  output.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return output;
}

}  // namespace server_testing
