#pragma once
// The real wendrosil-server program as a process of the test: started with
// the given options, its first line (the address) read, stopped with a
// signal. Its standard error goes to a file the test can read.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace server_testing {

class ServerProcess {
 public:
  // `arguments` follow the program's name.
  explicit ServerProcess(std::vector<std::string> arguments);
  ~ServerProcess();  // kills it when still running
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts it and waits (at most 30 seconds) for its first line; false when
  // it ended or printed nothing by then.
  bool start();
  const std::string& first_line() const { return first_line_; }
  // Sends the signal and waits for the end: the exit status, or -1 when the
  // signal ended it.
  int stop(int signal_number);
  // Everything it wrote to standard error so far.
  std::string error_output() const;
  pid_t pid() const { return pid_; }

 private:
  std::vector<std::string> arguments_;
  std::filesystem::path error_file_;
  pid_t pid_ = -1;
  int output_ = -1;
  std::string first_line_;
};

}  // namespace server_testing
