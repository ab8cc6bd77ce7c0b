#pragma once
// The background sync loop: wakes on its 15-second timer or on SYNC_WAKE (then
// waits 2 seconds more, so a burst of saves folds into one pass) and runs one
// sync pass while an account is signed in.
namespace lib {
class App;
}

namespace syncing {

// Starts the loop on a thread of its own and returns at once; the thread ends
// when the application object goes away.
void spawn_sync_loop(lib::App& app);

}  // namespace syncing
