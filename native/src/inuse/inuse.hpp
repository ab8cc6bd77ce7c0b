#pragma once
// The in-use lock beside a company file tells other computers that this one has
// the company open.
namespace lib {
class App;
}

namespace inuse {

// Takes the path out of HeldLock and deletes that file's in-use lock when it is
// this computer's. Nothing happens when no lock is held.
void release_in_use(lib::App& app);

}  // namespace inuse
