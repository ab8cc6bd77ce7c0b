#pragma once
// A stand-in, inside the test process, for the account server's numbering of
// change sets only: it stores pushed sets in the order it takes them, numbers
// them 1, 2, 3 …, attaches the poster's name and role as the server does,
// refuses a push whose `after` is not its newest number (the 409 with
// `fetch_first`), and hands out the sets after a number a page at a time.
// Nothing else of the server (accounts, signatures, snapshots) is here.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sync_apply/change_set.hpp"

namespace testing_support {

class SequencerStandIn {
 public:
  struct Member {
    std::string user_name;
    std::string role;  // owner, admin, bookkeeper, accountant, view_only
  };
  struct Posted {
    std::string client_id;
    std::string body;  // the sealed set, as sent
  };
  struct PushAnswer {
    int status = 200;  // 200, or 409 when the pusher must pull first
    std::int64_t head = 0;
    bool fetch_first = false;
  };

  void add_member(std::int64_t device, Member member) { members_[device] = std::move(member); }
  // The owner gives a member another role; sets already stored keep the
  // role their poster had when they came in.
  void change_role(std::int64_t device, std::string role) { members_[device].role = std::move(role); }
  // What a pass learns first: the role the server holds for this computer's
  // person now (empty when it isn't a member).
  std::string role_of(std::int64_t device) const {
    const auto member = members_.find(device);
    return member == members_.end() ? std::string() : member->second.role;
  }

  PushAnswer push(std::int64_t device, std::int64_t after, const std::vector<Posted>& sets);
  sync_apply::Fetched pull(std::int64_t after, std::size_t page_size) const;
  std::int64_t head() const { return static_cast<std::int64_t>(stored_.size()); }

 private:
  std::map<std::int64_t, Member> members_;
  std::vector<sync_apply::FetchedSet> stored_;  // stored_[i] has seq i + 1
};

}  // namespace testing_support
