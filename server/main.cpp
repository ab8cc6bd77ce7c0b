// wendrosil-server: the account server the desktop program signs in to.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "options/options.hpp"
#include "run/run_server.hpp"

int main(int argc, char** argv) {
  const char* environment_key = std::getenv("WENDROSIL_STRIPE_KEY");
  // The environment is read here and passed in, so parse depends on its arguments alone. An unset
  // variable becomes nullopt.
  const options::Parsed parsed =
      options::parse(std::vector<std::string>(argv + 1, argv + argc),
                     environment_key ? std::optional<std::string>(environment_key) : std::nullopt);
  if (!parsed.options) {
    std::fprintf(stderr, "%s\n", parsed.error.c_str());
    // Status 2 marks a refused command line, apart from the status 1 of a start that fails later.
    return 2;
  }
  if (parsed.options->help) {
    std::fputs(options::usage().c_str(), stdout);
    return 0;
  }
  return run::run_server(*parsed.options);
}
