/*
 * Spawns the program with a home folder of its own, learns its port and token from the first line
 * it prints, and then posts commands to it over local HTTP. start() fills pid_, port_ and token_,
 * so it has to succeed before a call or a measurement means anything. call() is call_raw() with
 * the answer parsed as JSON. Memory and processor time are read from the process's entries under
 * /proc, which ties this code to Linux.
 */
#include "testing/serve_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

extern char** environ;

namespace testing_support {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

std::vector<std::string> environment_for(const fs::path& home, bool keyring_in_memory) {
  std::vector<std::string> environment;
  // Inherited values are dropped, not just followed by new ones: with two entries of the same
  // name, getenv usually finds the earlier.
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    if (text.starts_with("HOME=") || text.starts_with("XDG_")) continue;
    if (keyring_in_memory && text.starts_with("DBUS_SESSION_BUS_ADDRESS=")) continue;
    environment.push_back(text);
  }
  environment.push_back("HOME=" + home.string());
  environment.push_back("XDG_CONFIG_HOME=" + (home / ".config").string());
  environment.push_back("XDG_DATA_HOME=" + (home / ".local/share").string());
  environment.push_back("XDG_CACHE_HOME=" + (home / ".cache").string());
  return environment;
}

// A command name as a path segment: plugin names carry ':' and '|'.
std::string path_segment(const std::string& name) {
  // For example, "plugin:a|b" becomes "plugin%3Aa%7Cb".
  std::string out;
  for (char c : name) {
    if (c == ':') out += "%3A";
    else if (c == '|') out += "%7C";
    else out += c;
  }
  return out;
}

}  // namespace

ServeProcess::ServeProcess(fs::path program, fs::path home) : program_(std::move(program)), home_(std::move(home)) {}

ServeProcess::ServeProcess(fs::path program, fs::path home, Options options)
    : program_(std::move(program)), home_(std::move(home)), options_(std::move(options)) {}

ServeProcess::~ServeProcess() { kill(); }

bool ServeProcess::start() {
  // One program per object: one still running from an earlier start would
  // otherwise be lost here and outlive the test.
  kill();
  int out[2];
  // Close-on-exec keeps both pipe ends out of the program; the copy made on its standard output by
  // dup2 doesn't carry the flag and stays open.
  if (::pipe2(out, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  const std::string log = (home_ / "server.log").string();
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  std::vector<std::string> environment = environment_for(home_, options_.keyring_in_memory);
  // These pointers, like those in argv below, point into the strings of the vector before them,
  // which must stay alive and unchanged until posix_spawn returns.
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> arguments = {program_.string(), "--serve"};
  arguments.insert(arguments.end(), options_.arguments.begin(), options_.arguments.end());
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    // After a failed spawn the value of pid_ is unspecified; -1 keeps kill() from signalling some
    // other process.
    pid_ = -1;
    return false;
  }
  // The first line: http://127.0.0.1:PORT/#token=TOKEN
  std::string line;
  // Our copy of the write end is closed by now, so a program that dies before finishing its line
  // gives end of file here and not an endless wait.
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out[0]);
  const auto colon = line.find(':', 7);
  const auto slash = colon == std::string::npos ? colon : line.find('/', colon);
  const auto token_at = line.find("#token=");
  // The process stays in pid_ after this failure, so the next start() or the destructor ends it.
  if (slash == std::string::npos || token_at == std::string::npos) return false;
  port_ = std::stoi(line.substr(colon + 1, slash - colon - 1));
  token_ = line.substr(token_at + 7);
  return true;
}

void ServeProcess::kill() {
  // Signalling pid 0 or -1 would reach a whole process group or every process we may signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  // Waiting also reaps the child; until then its pid would still exist as a zombie and look alive
  // to a probe with signal 0.
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

ServeProcess::RawReply ServeProcess::call_raw(const std::string& name, const json& args) const {
  httplib::Client client("127.0.0.1", port_);
  client.set_read_timeout(300, 0);
  const httplib::Headers headers = {{"Authorization", "Bearer " + token_}};
  auto result = client.Post("/ipc/" + path_segment(name), headers, args.dump(), "application/json");
  RawReply reply;
  // An empty result means no HTTP response came; an error status still counts as answered.
  if (!result) return reply;
  reply.answered = true;
  reply.status = result->status;
  reply.body = std::move(result->body);
  return reply;
}

ServeProcess::Reply ServeProcess::call(const std::string& name, const json& args) const {
  auto raw = call_raw(name, args);
  Reply reply;
  if (!raw.answered) return reply;
  reply.answered = true;
  reply.ok = raw.status == 200;
  // With exceptions off, a body that isn't JSON gives a discarded value, while `ok` reflects just
  // the status.
  reply.value = json::parse(raw.body, nullptr, false);
  return reply;
}

namespace {

// A figure of /proc/PID/status in kB ("VmHWM:", "VmRSS:"), as bytes.
std::uint64_t status_bytes(pid_t pid, const std::string& wanted) {
  // Takes the first word of a line as its label and skips the rest when it isn't the wanted one.
  // "VmRSS: 2048 kB" gives 2097152. For a process that is gone the file doesn't open and the
  // result is 0.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (status >> key) {
    if (key == wanted) {
      std::uint64_t kilobytes = 0;
      status >> kilobytes;
      return kilobytes * 1024;
    }
    status.ignore(1 << 16, '\n');
  }
  return 0;
}

}  // namespace

std::uint64_t ServeProcess::peak_resident_bytes() const { return status_bytes(pid_, "VmHWM:"); }

std::uint64_t ServeProcess::resident_bytes() const { return status_bytes(pid_, "VmRSS:"); }

double ServeProcess::cpu_ms() const {
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The fields after the command's name, which is in parentheses and may hold spaces.
  const auto after_name = text.rfind(')');
  if (after_name == std::string::npos) return 0;
  // Skips the parenthesis and the space after it, so that the first field read is the third.
  std::istringstream fields(text.substr(after_name + 2));
  std::string field;
  double ticks = 0;
  // utime and stime are the 14th and 15th fields; the 3rd comes first here.
  for (int number = 3; number <= 15 && fields >> field; ++number)
    if (number >= 14) ticks += std::stod(field);
  // Ticks become milliseconds through the system's tick rate: 150 ticks at 100 a second are 1500
  // ms.
  return ticks * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

}  // namespace testing_support
