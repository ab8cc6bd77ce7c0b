#pragma once
// Where this computer already keeps the shared companies of the signed-in
// account, so opening one again from the account's list switches to that
// copy instead of downloading a second one under a new computer number.
#include <map>
#include <string>

namespace lib {
class App;
}

namespace sync_client {

// Company reference → the path of the copy here: the open company, and the
// recent companies opened for this account (a downloaded copy names its
// company in its header; a plain file is read). Empty when signed out.
std::map<std::string, std::string> copies_here(lib::App& app);

}  // namespace sync_client
