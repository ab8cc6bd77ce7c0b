#pragma once
// Where this computer already keeps a shared company for the signed-in
// account, so opening it again from the account's list switches to that copy
// instead of downloading a second one under a new computer number.
#include <optional>
#include <string>

namespace lib {
class App;
}

namespace sync_client {

// The path of the copy here: the open company when it is that company, else
// a recent company that is (a downloaded copy names its company in its
// header; a plain file is read); none when this computer keeps none.
std::optional<std::string> copy_here(lib::App& app, const std::string& company_ref);

}  // namespace sync_client
