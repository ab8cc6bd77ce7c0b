#include "inuse/inuse.hpp"

#include "lib/app.hpp"

namespace inuse {

void release_in_use(lib::App& app) {
  // No company file takes an in-use lock yet, so there is nothing to delete.
  app.held_lock.take();
}

}  // namespace inuse
