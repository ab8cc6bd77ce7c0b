#include "platform/email_app.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include "lib/text.hpp"

extern char** environ;

namespace platform {

namespace {

std::vector<char*> argv_of(std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return argv;
}

// The standard output of a short query program, or none when it can't run.
std::optional<std::string> query_output(std::vector<std::string> arguments) {
  // Close-on-exec, so no other program started meanwhile keeps the pipe open;
  // the copy made as the query's output is its own.
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  auto argv = argv_of(arguments);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  std::string output;
  if (spawned == 0) {
    char buffer[512];
    ssize_t n;
    while ((n = read(pipe_ends[0], buffer, sizeof buffer)) > 0) output.append(buffer, n);
  }
  close(pipe_ends[0]);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return output;
}

}  // namespace

bool has_email_app() {
  if (const char* mailer = std::getenv("MAILER"); mailer && *mailer) return true;
  auto handler = query_output({"xdg-mime", "query", "default", "x-scheme-handler/mailto"});
  return handler && !lib::trim_blanks(*handler).empty();
}

std::vector<std::string> email_command(const EmailDraft& draft) {
  // --utf8 first: every value that follows is UTF-8 whatever the locale.
  std::vector<std::string> arguments{"xdg-email", "--utf8"};
  // xdg-email refuses an empty subject or body, so those are left out.
  if (!draft.subject.empty()) arguments.insert(arguments.end(), {"--subject", draft.subject});
  if (!draft.body.empty()) arguments.insert(arguments.end(), {"--body", draft.body});
  for (const auto& address : draft.to) arguments.insert(arguments.end(), {"--to", address});
  for (const auto& file : draft.attachments) arguments.insert(arguments.end(), {"--attach", file});
  return arguments;
}

lib::Status open_email_draft(const EmailDraft& draft) {
  auto arguments = email_command(draft);
  auto argv = argv_of(arguments);
  pid_t pid = 0;
  if (int error = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ); error != 0)
    return lib::fail(std::strerror(error));
  // The e-mail application may stay in the foreground for as long as the user
  // writes: reaped in the background, with a failure noted for diagnosis.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      std::fprintf(stderr, "xdg-email ended with status %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }).detach();
  return {};
}

}  // namespace platform
