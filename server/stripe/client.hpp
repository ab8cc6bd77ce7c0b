#pragma once
// The card processor's REST API, reached with the operator's secret key: the
// online-payment routes ask it for connected accounts, onboarding links,
// payment links, balance transactions and the balance. Requests are
// form-encoded the way that API reads them; answers are JSON.
//
// The key is sent in the Authorization header and nowhere else: it is never
// logged, never stored, and never part of an error text.
#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace stripe {

// Form fields in order; a name may repeat ("expand[]").
using Form = std::vector<std::pair<std::string, std::string>>;

// "a=1&b%5B%5D=x+y": percent-encoded names and values, spaces as "+".
std::string encode_form(const Form& form);

// The processor couldn't be reached, or refused the request. `what()` is a
// sentence for the person who asked, with the processor's own reason when
// it gave one.
class ProcessorError : public std::runtime_error {
 public:
  ProcessorError(const std::string& sentence, int status) : std::runtime_error(sentence), status_(status) {}
  // The processor's HTTP status; 0 when it didn't answer.
  int status() const { return status_; }

 private:
  int status_;
};

struct ClientSettings {
  std::string key;                              // the operator's secret key
  std::string api_url = "https://api.stripe.com";  // scheme, host and port, no path
  std::chrono::seconds timeout{30};
};

class Client {
 public:
  explicit Client(ClientSettings settings);

  // GET or POST `path` ("/v1/…"); `account` a connected account the request
  // acts for (empty: the operator's own). Throws ProcessorError.
  nlohmann::json get(const std::string& path, const Form& query, const std::string& account = "") const;
  nlohmann::json post(const std::string& path, const Form& form, const std::string& account = "") const;

  // Whether the key is for live payments (not the processor's test mode).
  bool live() const;

 private:
  nlohmann::json send(const std::string& method, const std::string& path, const std::string& form,
                      const std::string& account) const;

  ClientSettings settings_;
};

}  // namespace stripe
