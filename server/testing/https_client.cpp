/*
 * Makes HTTPS requests to the server and turns the replies into plain structs. The constructor
 * splits the address once, and each request then builds its own SSL client from the stored host,
 * port and certificate file, so no connection or session carries over between calls. JSON calls go
 * through call into call_raw, while call_bytes is a separate path that leaves the body undecoded.
 * A failure to connect or to verify the certificate shows up as status 0, not as an exception.
 */
#include "testing/https_client.hpp"

#include <httplib.h>

namespace server_testing {

HttpsClient::HttpsClient(std::string url, std::filesystem::path ca_file) : ca_file_(std::move(ca_file)) {
  const std::string rest = url.substr(url.find("://") + 3);
  const auto colon = rest.rfind(':');
  host_ = rest.substr(0, colon);
  port_ = std::stoi(rest.substr(colon + 1));
}

Answer HttpsClient::call(const std::string& method, const std::string& path,
                         const std::optional<nlohmann::json>& body, const std::string& token) const {
  // No body becomes empty text, which call_raw sends without a Content-Type; a JSON null is still
  // a body, sent as "null".
  return call_raw(method, path, body ? body->dump() : std::string(), token);
}

Answer HttpsClient::call_raw(const std::string& method, const std::string& path, const std::string& body,
                             const std::string& token) const {
  httplib::SSLClient client(host_, port_);
  client.set_ca_cert_path(ca_file_.c_str());
  client.enable_server_certificate_verification(true);
  client.set_connection_timeout(10);
  client.set_read_timeout(30);
  httplib::Headers headers = {{"Accept", "application/json"}};
  if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
  httplib::Request request;
  request.method = method;
  request.path = path;
  request.headers = headers;
  if (!body.empty()) {
    request.body = body;
    request.set_header("Content-Type", "application/json");
  }
  auto result = client.send(request);
  Answer answer;
  if (!result) return answer;
  answer.status = result->status;
  // With exceptions off, bad JSON gives a discarded value, replaced by null below so that tests
  // can compare and print it.
  answer.body = nlohmann::json::parse(result->body, nullptr, false);
  if (answer.body.is_discarded()) answer.body = nullptr;
  return answer;
}

ByteAnswer HttpsClient::call_bytes(const std::string& method, const std::string& path, const std::string& body,
                                  const std::string& token) const {
  httplib::SSLClient client(host_, port_);
  client.set_ca_cert_path(ca_file_.c_str());
  client.enable_server_certificate_verification(true);
  client.set_connection_timeout(10);
  client.set_read_timeout(60);
  client.set_write_timeout(60);
  httplib::Request request;
  request.method = method;
  request.path = path;
  // Unlike call_raw, this sends the header even when the token is empty.
  request.headers = {{"Authorization", "Bearer " + token}};
  if (!body.empty()) {
    request.body = body;
    request.set_header("Content-Type", "application/octet-stream");
  }
  auto result = client.send(request);
  ByteAnswer answer;
  if (!result) return answer;
  answer.status = result->status;
  answer.body = result->body;
  // A header sent more than once keeps its last value, and lookups in this map depend on letter
  // case.
  for (const auto& [name, value] : result->headers) answer.headers[name] = value;
  return answer;
}

}  // namespace server_testing
