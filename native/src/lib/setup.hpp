#pragma once
// The setup hook: runs once, after the main window exists and before the page is
// served, and decides what the page's first commands see.
#include "lib/result.hpp"

namespace lib {

class App;

Status setup_app(App& app);

// Decides FirstLaunch: true when none of "company.json" (configuration folder),
// "you.json" and "account.json" (data folder) exists in any form.
bool decide_first_launch(const App& app);

// What the process releases when it ends: the in-use lock it holds.
void release_at_exit(App& app);

}  // namespace lib
