#pragma once
// The server as a process: opens what the options name, listens, prints its
// address as the first line of standard output, and serves until SIGTERM or
// SIGINT, after which it stops cleanly (requests in flight finish, e-mails
// being handed to sendmail are delivered).
#include "options/options.hpp"

namespace run {

// The process's exit status: 0 after a clean stop, 1 when it couldn't start.
int run_server(const options::Options& options);

}  // namespace run
