/*
 * Plays the card processor over local HTTP. One handler takes each GET and POST, copies it into a
 * ProcessorRequest, records it and lets answer choose the status and JSON. Tests steer the replies
 * through the setters and refuse_next, and look at the recorded requests afterwards. The handler
 * runs on the server's threads while tests call from their own, so the recorded requests, account,
 * transactions, refusals and id counter are used under one mutex.
 */
#include "testing/processor_stand_in.hpp"

#include <httplib.h>

#include <algorithm>
#include <stdexcept>

#include "testing/files.hpp"
#include "testing/listen_in_background.hpp"
#include "testing/server_paths.hpp"

namespace server_testing {

using json = nlohmann::json;

std::string ProcessorRequest::field(const std::string& name) const {
  // A field that wasn't sent reads as empty text, the same as one sent empty.
  auto found = fields.find(name);
  return found == fields.end() ? "" : found->second;
}

json ProcessorStandIn::fixture(const std::string& name) {
  const auto path = std::filesystem::path(server_source_dir()) / "testing/fixtures/processor" / (name + ".json");
  json parsed = json::parse(file_text(path), nullptr, false);
  if (parsed.is_discarded()) throw std::runtime_error("unreadable fixture " + path.string());
  return parsed;
}

// The account and transactions start from their fixtures, so a missing or malformed fixture file
// throws here, before the server listens.
ProcessorStandIn::ProcessorStandIn()
    : server_(std::make_unique<httplib::Server>()),
      account_(fixture("account")),
      transactions_(fixture("balance-transactions")) {
  auto handle = [this](const httplib::Request& request, httplib::Response& response) {
    ProcessorRequest recorded{request.method, request.path, {}, request.get_header_value("Authorization"),
                              request.get_header_value("Stripe-Account")};
    // httplib reads a form body's fields into params, as it does the query's.
    recorded.fields.insert(request.params.begin(), request.params.end());
    std::pair<int, json> reply;
    {
      // Held across both recording and answering, because answer takes no lock itself yet uses up
      // refusals and raises the id counter. It is released before the reply is turned into text.
      std::lock_guard lock(mutex_);
      requests_.push_back(recorded);
      reply = answer(recorded);
    }
    response.status = reply.first;
    response.set_content(reply.second.dump(), "application/json");
  };
  server_->Get("/.*", handle);
  server_->Post("/.*", handle);
  // Binding comes before the thread starts, so the port the system picked is known when url_ is
  // built.
  const int port = server_->bind_to_any_port("127.0.0.1");
  if (port <= 0) throw std::runtime_error("the processor stand-in couldn't listen");
  url_ = "http://127.0.0.1:" + std::to_string(port);
  thread_ = testing_support::listen_in_background(*server_);
}

ProcessorStandIn::~ProcessorStandIn() {
  // Stopping must come first: the join waits for the listening loop to return.
  server_->stop();
  thread_.join();
}

void ProcessorStandIn::set_account(json account) {
  std::lock_guard lock(mutex_);
  account_ = std::move(account);
}

void ProcessorStandIn::set_transactions(json transactions) {
  std::lock_guard lock(mutex_);
  transactions_ = std::move(transactions);
}

void ProcessorStandIn::refuse_next(const std::string& path, int status, const std::string& message) {
  std::lock_guard lock(mutex_);
  // Keyed by path alone, so a GET or a POST can use it up. A second refusal for the same path
  // replaces the first.
  refusals_[path] = {status, message};
}

std::vector<ProcessorRequest> ProcessorStandIn::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<ProcessorRequest> ProcessorStandIn::requests_to(const std::string& method,
                                                            const std::string& path_start) const {
  std::vector<ProcessorRequest> matching;
  // requests() locks and returns a copy, so the filter runs without the mutex; taking the lock
  // here as well would deadlock. The path is matched by its start: "/v1/payment_links" also finds
  // "/v1/payment_links/plink_3".
  for (const ProcessorRequest& request : requests())
    if (request.method == method && request.path.rfind(path_start, 0) == 0) matching.push_back(request);
  return matching;
}

namespace {

json processor_error(const std::string& message) { return {{"error", {{"message", message}, {"type", "invalid_request_error"}}}}; }

std::int64_t number_or(const std::string& text, std::int64_t fallback) {
  return text.empty() ? fallback : std::stoll(text);
}

}  // namespace

// Lists one page, newest first, from a window that includes its start and excludes its end. With
// transactions created at 100, 200 and 300, a window from 100 to before 300 and a limit of 1, it
// lists the one from 200 and sets has_more. Without fields the window is open and the limit is 10.
// The caller must hold the mutex.
json ProcessorStandIn::transactions_page(const ProcessorRequest& request) const {
  const std::int64_t from = number_or(request.field("created[gte]"), 0);
  const std::int64_t before = number_or(request.field("created[lt]"), INT64_MAX);
  const std::size_t limit = static_cast<std::size_t>(number_or(request.field("limit"), 10));
  std::vector<json> listed;
  for (const json& transaction : transactions_) {
    const std::int64_t created = transaction["created"].get<std::int64_t>();
    if (created >= from && created < before) listed.push_back(transaction);
  }
  // Transactions with equal times keep the order they were given in, so pages are the same on each
  // run.
  std::stable_sort(listed.begin(), listed.end(),
                   [](const json& a, const json& b) { return a["created"].get<std::int64_t>() > b["created"].get<std::int64_t>(); });
  // Decided before the cut, while the full number of matches is still known.
  const bool more = listed.size() > limit;
  if (more) listed.resize(limit);
  return {{"object", "list"}, {"data", listed}, {"has_more", more}};
}

std::pair<int, json> ProcessorStandIn::answer(const ProcessorRequest& request) {
  // The key is checked before the refusals, so a request with a wrong key leaves a waiting refusal
  // in place.
  if (request.authorization != std::string("Bearer ") + kKey)
    return {401, processor_error("Invalid API Key provided: sk_test_****")};
  if (auto refusal = refusals_.find(request.path); refusal != refusals_.end()) {
    // Copied out, since erasing the entry destroys the originals.
    auto [status, message] = refusal->second;
    refusals_.erase(refusal);
    return {status, processor_error(message)};
  }
  const std::string& path = request.path;
  // Counts each request that gets this far, not just those that create something, so ids are
  // unique but can have gaps: a price asked for in the third such request is "price_3".
  const std::string id = std::to_string(++made_);
  if (request.method == "POST" && path == "/v1/accounts") return {200, {{"id", "acct_standin_1"}, {"object", "account"}}};
  if (request.method == "POST" && path == "/v1/account_links")
    return {200, {{"object", "account_link"}, {"url", "https://connect.processor.example/setup/" + request.field("account")}}};
  if (request.method == "GET" && path.rfind("/v1/accounts/", 0) == 0) {
    json account = account_;
    account["id"] = path.substr(std::string("/v1/accounts/").size());
    return {200, account};
  }
  if (request.method == "POST" && path == "/v1/prices")
    return {200, {{"id", "price_" + id}, {"object", "price"}, {"unit_amount", number_or(request.field("unit_amount"), 0)}}};
  if (request.method == "POST" && path == "/v1/payment_links")
    return {200, {{"id", "plink_" + id}, {"object", "payment_link"}, {"active", true},
                  {"url", "https://buy.processor.example/plink_" + id}}};
  // A link stays active unless the form says exactly "false"; leaving the field out counts as
  // active.
  if (request.method == "POST" && path.rfind("/v1/payment_links/", 0) == 0)
    return {200, {{"id", path.substr(std::string("/v1/payment_links/").size())}, {"object", "payment_link"},
                  {"active", request.field("active") != "false"}}};
  if (request.method == "GET" && path == "/v1/balance_transactions") return {200, transactions_page(request)};
  if (request.method == "GET" && path == "/v1/balance") return {200, fixture("balance")};
  if (request.method == "GET" && path == "/v1/payouts") return {200, fixture("payouts")};
  return {404, processor_error("Unrecognized request URL (" + request.method + ": " + path + ").")};
}

}  // namespace server_testing
