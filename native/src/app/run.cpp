/*
 * Turns the command line into a running program and its exit status. run parses the arguments
 * first and stops with status 2 on a usage error, before any configuration or state exists. It
 * then builds the configuration, the AppState and the module connections, and hands over to the
 * server or the desktop window. Both use setup_with_options: the server calls it before serving,
 * while the desktop passes it to the window as a callback.
 */
#include "app/run.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "account/account_config.hpp"
#include "app/dispatch.hpp"
#include "app/setup.hpp"
#include "app_state/app_state.hpp"
#include "inuse/inuse.hpp"
#include "lib/files.hpp"
#include "shell/serve.hpp"
#include "shell/window.hpp"

namespace app {

namespace {

constexpr size_t config_stack_size = 8 * 1024 * 1024;

const char* usage =
    "Usage: wendrosil [FILE...]\n"
    "       wendrosil --serve [--port N]\n"
    "Options: --account-server URL       use this account server (https)\n"
    "         --account-server-ca FILE   trust the certificate authorities in FILE (PEM) for it\n";

struct ConfigBuild {
  std::unique_ptr<lib::AppConfig> config;
  std::string error;
};

// An exception leaving a thread's start function would end the process, so its text is kept in the
// ConfigBuild. The joining thread takes a null config as failure.
void* build_config_thread(void* data) {
  auto* build = static_cast<ConfigBuild*>(data);
  try {
    build->config = std::make_unique<lib::AppConfig>(lib::build_config());
  } catch (const std::exception& error) {
    build->error = error.what();
  }
  return nullptr;
}

// The configuration is built on a thread of its own with an 8 MiB stack.
std::unique_ptr<lib::AppConfig> build_config_on_big_stack() {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, config_stack_size);
  ConfigBuild build;
  pthread_t thread;
  int created = pthread_create(&thread, &attributes, build_config_thread, &build);
  pthread_attr_destroy(&attributes);
  if (created != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
    std::exit(1);
  }
  // The thread writes into build, which lives in this stack frame, so it must have ended before
  // build is read or goes out of scope.
  pthread_join(thread, nullptr);
  if (!build.config) {
    std::fprintf(stderr, "%s\n", build.error.c_str());
    std::exit(1);
  }
  return std::move(build.config);
}

bool parse_port(const char* text, int& port) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  // The whole text must be a number: for "80a" strtol stops at the "a", so *end isn't the closing
  // zero. A value too large for long is clamped to its limit and fails the range check. On refusal
  // port keeps its value.
  if (!*text || *end || value < 1 || value > 65535) return false;
  port = static_cast<int>(value);
  return true;
}

// The setup hook, then the account server chosen on the command line: after
// setup, so a first launch is still recognised as one.
lib::Status setup_with_options(app_state::AppState& app, const CommandLine& line) {
  if (auto done = setup_app(app); !done) return done;
  if (line.account_server) return account::use_account_server(app, *line.account_server);
  return {};
}

int run_server(app_state::AppState& app, const CommandLine& line) {
  if (auto done = setup_with_options(app, line); !done) {
    std::fprintf(stderr, "Failed to setup app: error encountered during setup hook: %s\n", done.error().c_str());
    return 1;
  }
  for (const auto& file : line.files) app.file_opened(std::filesystem::absolute(file).string());
  shell::ServeOptions options;
  options.port = line.port;
  options.on_listening = [](const std::string& address) {
    std::printf("%s\n", address.c_str());
    // Standard output is usually fully buffered when it isn't a terminal; without the flush, a
    // program reading the address through a pipe could wait for it while the server runs.
    std::fflush(stdout);
  };
  int status = shell::serve(app, commands(), options);
  inuse::release_at_exit(app);
  return status;
}

int run_desktop(app_state::AppState& app, const CommandLine& line, const char* program) {
  shell::WindowOptions options;
  options.files = line.files;
  options.snapshot_after_boot = line.snapshot_after_boot;
  options.eval_after_boot = line.eval_after_boot;
  options.print_to = line.print_to;
  options.drop_test = line.drop_test;
  // The references stay valid because app and line belong to run, which doesn't return before
  // run_window does.
  options.setup = [&app, &line] { return setup_with_options(app, line); };
  return shell::run_window(app, commands(), program, options);
}

}  // namespace

// Parsing goes on after a problem, so the last one found is reported. An option such as
// "--print-to" matches only when a value follows; as the last argument it ends up in the unknown
// option branch.
CommandLine parse_command_line(int argc, char** argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--serve") {
      line.serve = true;
    } else if (argument == "--port") {
      // A missing number is a bad port, not an unknown option.
      if (i + 1 >= argc || !parse_port(argv[++i], line.port))
        line.error = "The port must be a number from 1 to 65535.";
    } else if (argument == "--snapshot-after-boot" && i + 1 < argc) {
      line.snapshot_after_boot = argv[++i];
    } else if (argument == "--eval-after-boot" && i + 1 < argc) {
      line.eval_after_boot = argv[++i];
    } else if (argument == "--print-to" && i + 1 < argc) {
      line.print_to = argv[++i];
    } else if (argument == "--drop-test") {
      line.drop_test = true;
    } else if (argument == "--account-server") {
      // The value is checked before i moves on, so a refused one is not consumed and the loop
      // meets it again as an argument of its own.
      if (i + 1 >= argc || !account::is_https_server_url(account::stored_server_address(argv[i + 1])))
        line.error = account::kServerMustBeHttpsText;
      else
        line.account_server = argv[++i];
    } else if (argument == "--account-server-ca") {
      if (i + 1 >= argc || !lib::read_text_file(argv[i + 1]))
        line.error = "Couldn't read the certificate file given with --account-server-ca.";
      else
        line.account_server_ca = std::filesystem::absolute(argv[++i]).string();
    } else if (argument == "--") {
      for (++i; i < argc; ++i) line.files.emplace_back(argv[i]);
    } else if (argument.starts_with("-")) {
      line.error = "Unknown option " + argument + ".";
    } else {
      line.files.push_back(argument);
    }
  }
  return line;
}

int run(int argc, char** argv) {
  CommandLine line = parse_command_line(argc, argv);
  if (line.error) {
    std::fprintf(stderr, "%s\n%s", line.error->c_str(), usage);
    return 2;
  }
  auto config = build_config_on_big_stack();
  app_state::AppState app(std::move(*config));
  // Must be set before setup, which may switch the account server and starts the sync loop.
  app.account_server_ca = line.account_server_ca;
  connect_modules(app);
  return line.serve ? run_server(app, line) : run_desktop(app, line, argv[0]);
}

void app_main(int argc, char** argv) { std::exit(run(argc, argv)); }

}  // namespace app
