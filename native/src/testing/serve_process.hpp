#pragma once
// The program in browser mode as a process of its own, for harnesses that
// drive it from outside the way the page does (the crash driver, the
// benchmarks): started with HOME and the XDG folders in a given folder, called
// through the bridge with its token, killed at will.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace testing_support {

class ServeProcess {
 public:
  // `program` is the wendrosil executable; its stderr goes to home/server.log.
  ServeProcess(std::filesystem::path program, std::filesystem::path home);
  // With more options after "--serve" (such as --account-server). Without a
  // session bus of its own, the keyring of such a process is in its memory:
  // another computer, whose keyring items are not this test process's.
  struct Options {
    std::vector<std::string> arguments;
    bool keyring_in_memory = false;
  };
  ServeProcess(std::filesystem::path program, std::filesystem::path home, Options options);
  ~ServeProcess();
  ServeProcess(const ServeProcess&) = delete;
  ServeProcess& operator=(const ServeProcess&) = delete;

  // Starts `wendrosil --serve` and waits until it prints its address; false
  // when it didn't start.
  bool start();
  // SIGKILL, then waits for the process to end.
  void kill();

  struct Reply {
    bool answered = false;  // false: the connection broke (the process died)
    bool ok = false;        // answered 200
    nlohmann::ordered_json value;
  };
  // POST /ipc/<name> with the arguments, as the page calls a command.
  Reply call(const std::string& name, const nlohmann::ordered_json& args) const;
  // The same call with its answer's text as it came, unread (for timing a
  // large answer without the time this side takes to read it).
  struct RawReply {
    bool answered = false;
    int status = 0;
    std::string body;
  };
  RawReply call_raw(const std::string& name, const nlohmann::ordered_json& args) const;

  pid_t pid() const { return pid_; }
  // The most memory the process has held (VmHWM), in bytes; 0 when unknown.
  std::uint64_t peak_resident_bytes() const;
  // The memory it holds now (VmRSS), in bytes; 0 when unknown.
  std::uint64_t resident_bytes() const;
  // The processor time it has used so far, user and system, in milliseconds.
  double cpu_ms() const;

 private:
  std::filesystem::path program_;
  std::filesystem::path home_;
  Options options_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string token_;
};

}  // namespace testing_support
