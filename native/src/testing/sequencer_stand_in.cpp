/*
 * Keeps the pushed change sets in one growing vector whose size is the newest number, so push
 * appends for a caller that is level with it and pull copies out a range by index.
 */
#include "testing/sequencer_stand_in.hpp"

namespace testing_support {

SequencerStandIn::PushAnswer SequencerStandIn::push(std::int64_t device, std::int64_t after,
                                                    const std::vector<Posted>& sets) {
  if (after != head()) return PushAnswer{409, head(), true};
  const auto member = members_.find(device);
  for (const Posted& posted : sets) {
    sync_apply::FetchedSet stored;
    stored.seq = head() + 1;
    stored.device = device;
    stored.client_id = posted.client_id;
    stored.body = posted.body;
    if (member != members_.end()) {
      stored.user_name = member->second.user_name;
      stored.role = member->second.role;
    }
    // The number above comes from the vector's size, so it is set before this append; the next set
    // then gets the following number.
    stored_.push_back(std::move(stored));
  }
  return PushAnswer{200, head(), false};
}

sync_apply::Fetched SequencerStandIn::pull(std::int64_t after, std::size_t page_size) const {
  sync_apply::Fetched fetched;
  fetched.head = head();
  // A negative `after` counts as 0, so reading starts at set 1, index 0.
  for (std::int64_t seq = std::max<std::int64_t>(after, 0) + 1; seq <= head() && fetched.sets.size() < page_size;
       ++seq)
    fetched.sets.push_back(stored_[static_cast<std::size_t>(seq - 1)]);
  return fetched;
}

}  // namespace testing_support
