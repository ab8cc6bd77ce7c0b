#pragma once
// The names this computer and its user go by, as other people see them in a
// company file's in-use lock.
#include <string>

namespace platform {

// The host name; else COMPUTERNAME; else "another computer".
std::string computer_name();

// The user's full name from the account database; else USER; else USERNAME;
// else "Someone".
std::string user_full_name();

}  // namespace platform
