#pragma once
// A client of the server over real HTTPS, trusting only the server's own
// certificate, the way the desktop program is pointed at it.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace server_testing {

struct Answer {
  int status = 0;  // 0: no answer (no connection, a TLS failure)
  nlohmann::json body;  // null when the body was empty or not JSON
};

// An answer whose body is bytes (a snapshot), with its headers.
struct ByteAnswer {
  int status = 0;
  std::string body;
  std::map<std::string, std::string> headers;
};

class HttpsClient {
 public:
  // `url` is "https://HOST:PORT"; `ca_file` the server's certificate.
  HttpsClient(std::string url, std::filesystem::path ca_file);

  // Sends the JSON body (none: no body) with "Bearer token" when a token is
  // given.
  Answer call(const std::string& method, const std::string& path,
              const std::optional<nlohmann::json>& body = std::nullopt, const std::string& token = "") const;
  // Sends the body text exactly as given.
  Answer call_raw(const std::string& method, const std::string& path, const std::string& body,
                  const std::string& token = "") const;
  // Sends bytes and answers bytes, as snapshots travel.
  ByteAnswer call_bytes(const std::string& method, const std::string& path, const std::string& body,
                        const std::string& token) const;

 private:
  std::string host_;
  int port_ = 0;
  std::filesystem::path ca_file_;
};

}  // namespace server_testing
