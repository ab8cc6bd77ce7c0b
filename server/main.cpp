// wendrosil-server: the account server the desktop program signs in to.
#include <cstdio>
#include <string>
#include <vector>

#include "options/options.hpp"
#include "run/run_server.hpp"

int main(int argc, char** argv) {
  const options::Parsed parsed = options::parse(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.options) {
    std::fprintf(stderr, "%s\n", parsed.error.c_str());
    return 2;
  }
  if (parsed.options->help) {
    std::fputs(options::usage().c_str(), stdout);
    return 0;
  }
  return run::run_server(*parsed.options);
}
