#include "testing/keyring_session.hpp"

#include <signal.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>

#include "testing/fresh_homes.hpp"
#include "testing/temp_home.hpp"

namespace testing_support {

namespace {

std::string run_for_output(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("couldn't run " + command);
  std::string output;
  char buffer[512];
  while (size_t read = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, read);
  if (pclose(pipe) != 0) throw std::runtime_error(command + " failed: " + output);
  return output;
}

pid_t bus_pid = 0;
pid_t bare_bus_pid = 0;

// The keyring daemon leaves when its bus goes away.
void stop_bus() {
  if (bus_pid > 0) kill(bus_pid, SIGTERM);
}

void stop_bare_bus() {
  if (bare_bus_pid > 0) kill(bare_bus_pid, SIGTERM);
}

}  // namespace

void use_keyring_session() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Two lines: the bus address, then the daemon's process id.
    const std::string bus = run_for_output(
        in_process_home("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null"));
    const size_t newline = bus.find('\n');
    if (newline == std::string::npos) throw std::runtime_error("dbus-daemon printed no address");
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.substr(0, newline).c_str(), 1);
    bus_pid = static_cast<pid_t>(std::stol(bus.substr(newline + 1)));
    std::atexit(stop_bus);
    // The password only unlocks the throwaway login keyring it creates.
    // It keeps its keyrings in the process's home: a test's home goes with the test.
    run_for_output(in_process_home("printf \"test keyring\" | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null"));
  });
}

std::string bus_without_secret_service() {
  static std::once_flag once;
  static std::string address;
  std::call_once(once, [] {
    // A session bus's configuration without its service folders: nothing can
    // be started on demand, gnome-keyring included. The folder outlives each
    // test, as the bus does.
    const std::filesystem::path folder = make_process_temp_dir("bare-bus");
    const std::filesystem::path config = folder / "bus.conf";
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:dir=" << folder.string()
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                             "<allow own=\"*\"/></policy></busconfig>\n";
    // Two lines: the bus address, then the daemon's process id.
    const std::string bus = run_for_output(in_process_home(
        "dbus-daemon --config-file=" + config.string() + " --fork --print-address=1 --print-pid=1 2>/dev/null"));
    const size_t newline = bus.find('\n');
    if (newline == std::string::npos) throw std::runtime_error("dbus-daemon printed no address");
    address = bus.substr(0, newline);
    bare_bus_pid = static_cast<pid_t>(std::stol(bus.substr(newline + 1)));
    std::atexit(stop_bare_bus);
  });
  return address;
}

int run_tests_on_bus(const std::string& filter, const std::string& child_flag, const std::string& bus) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command = child_flag + "=1 " + kTestSessionBusVariable + "='" + bus + "' '" + self +
                              "' --gtest_filter='" + filter + "' >&2";
  return std::system(command.c_str());
}

}  // namespace testing_support
