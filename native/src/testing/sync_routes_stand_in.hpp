#pragma once
// A stand-in, inside the test process, for the account server's sync and
// people routes, served through the stand-in account server (real HTTPS on
// loopback). It keeps what the client relies on: companies with their owner
// and members, each member's sealed key, computer numbers bound to the
// account that registered them, change sets numbered 1, 2, 3 … with a 409
// `fetch_first` when `after` isn't the head, pulls paged by 500, the newest
// snapshot with its X-Seq, invitations by proof and the keys-needed list.
// It holds only what it is sent, as the real server does: ciphertext.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/account_server.hpp"

namespace testing_support {

class SyncRoutesStandIn {
 public:
  static constexpr std::size_t kPageSize = 500;

  // Serves its routes through `server` from now on; `server` outlives it.
  explicit SyncRoutesStandIn(StandInAccountServer& server);

  struct StoredSet {
    std::int64_t seq = 0;
    std::int64_t device = 0;
    std::string client_id;
    std::string body;
    std::string user_email;
  };
  std::vector<StoredSet> sets(const std::string& company_ref) const;
  std::int64_t head(const std::string& company_ref) const;
  // The newest snapshot's seq and size; none without one.
  std::optional<std::pair<std::int64_t, std::size_t>> snapshot(const std::string& company_ref) const;
  std::string snapshot_bytes(const std::string& company_ref) const;
  // The invitation requests as they came.
  std::vector<nlohmann::ordered_json> invitations(const std::string& company_ref) const;
  // A member's role (the owner's is "owner"); none for a non-member.
  std::optional<std::string> role(const std::string& company_ref, const std::string& email) const;
  void set_role(const std::string& company_ref, const std::string& email, const std::string& role);
  // The server's id of the account (1, 2, 3 … in the order first seen).
  std::int64_t user_id(const std::string& email);

 private:
  struct Member {
    std::string role;
    std::optional<std::string> locked_key;
  };
  struct Invitation {
    nlohmann::ordered_json request;
    bool used = false;
  };
  struct Company {
    std::string name;
    std::string owner;
    std::map<std::string, Member> members;           // by e-mail, the owner too
    std::map<std::int64_t, std::string> devices;     // number to the e-mail that registered it
    std::vector<StoredSet> sets;                     // sets[i] has seq i + 1
    std::optional<std::pair<std::int64_t, std::string>> snapshot;
    std::vector<Invitation> invitations;
  };

  std::optional<StandInReply> route(const RecordedRequest& request, const std::optional<std::string>& email);
  StandInReply company_route(Company& company, const std::string& ref, const std::string& rest,
                             const RecordedRequest& request, const std::string& email);
  StandInReply push(Company& company, const nlohmann::ordered_json& body, const std::string& email);
  StandInReply pull(const Company& company, const std::string& query) const;
  StandInReply companies(const std::string& email) const;
  StandInReply accept(const nlohmann::ordered_json& body, const std::string& email);
  StandInReply keys_needed(const Company& company);

  StandInAccountServer& server_;
  // Recursive: a route handler holding it also numbers users.
  mutable std::recursive_mutex mutex_;
  std::map<std::string, Company> companies_;  // by the reference as it appears in paths
  std::map<std::string, std::int64_t> user_ids_;
  std::int64_t next_device_ = 1;
};

}  // namespace testing_support
