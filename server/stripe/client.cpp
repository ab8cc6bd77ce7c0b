/*
 * Sends requests to the processor and turns each outcome into either a JSON object or a
 * ProcessorError. Both get and post encode their fields with encode_form and go through send,
 * which adds the headers, makes the call and sorts the answer by status. The methods are const and
 * share only the settings, so a Client holds no connection between calls.
 */
#include "stripe/client.hpp"

#include <httplib.h>

#include <cstdio>

namespace stripe {

using json = nlohmann::json;

namespace {

// The API version the answers are read in: fixed, so the processor changing
// its default can't change the fields under us.
constexpr const char* kApiVersion = "2024-06-20";

bool unreserved(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~';
}

// Works byte by byte, so a UTF-8 letter becomes several escapes. The bytes are unsigned to keep
// the shift below within the table's 16 digits: "[" is 0x5B, giving indexes 5 and 11 and so "%5B".
std::string percent_encoded(const std::string& text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (unreserved(c)) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The processor's own reason for a refusal, when its answer carries one.
std::string reason_of(const json& answer) {
  if (!answer.is_object()) return "";
  const auto error = answer.find("error");
  if (error == answer.end() || !error->is_object()) return "";
  const auto message = error->find("message");
  return message != error->end() && message->is_string() ? message->get<std::string>() : "";
}

}  // namespace

std::string encode_form(const Form& form) {
  std::string out;
  for (const auto& [name, value] : form) {
    // Each pair adds at least "=", so `out` is empty only before the first one.
    if (!out.empty()) out += '&';
    out += percent_encoded(name) + "=" + percent_encoded(value);
  }
  return out;
}

Client::Client(ClientSettings settings) : settings_(std::move(settings)) {}

// Judged by the key's prefix alone, without a request.
bool Client::live() const { return starts_with(settings_.key, "sk_live_") || starts_with(settings_.key, "rk_live_"); }

json Client::get(const std::string& path, const Form& query, const std::string& account) const {
  // `path` must not carry a query of its own, since the "?" is added here.
  return send("GET", query.empty() ? path : path + "?" + encode_form(query), "", account);
}

json Client::post(const std::string& path, const Form& form, const std::string& account) const {
  return send("POST", path, encode_form(form), account);
}

json Client::send(const std::string& method, const std::string& path, const std::string& form,
                  const std::string& account) const {
  // One client per request: requests run on many threads at once.
  httplib::Client client(settings_.api_url);
  // The key travels in a header, so over https the host must first present a valid certificate.
  client.enable_server_certificate_verification(true);
  client.set_connection_timeout(std::chrono::seconds(10));
  client.set_read_timeout(settings_.timeout);
  client.set_write_timeout(settings_.timeout);
  httplib::Headers headers = {{"Authorization", "Bearer " + settings_.key}, {"Stripe-Version", kApiVersion}};
  if (!account.empty()) headers.emplace("Stripe-Account", account);

  // Any method other than "GET" is sent as a POST.
  httplib::Result result = method == "GET" ? client.Get(path.c_str(), headers)
                                           : client.Post(path.c_str(), headers, form,
                                                         "application/x-www-form-urlencoded");
  if (!result) {
    // The log names the route and the failure, never the key or a body.
    std::fprintf(stderr, "The card processor didn't answer %s %s: %s\n", method.c_str(),
                 path.substr(0, path.find('?')).c_str(), httplib::to_string(result.error()).c_str());
    throw ProcessorError("Stripe couldn't be reached. Try again in a few minutes.", 0);
  }
  // With exceptions off, a malformed body gives a discarded value, which is not an object. Even a
  // 200 with such a body therefore falls through to the "had a problem" error below.
  json answer = json::parse(result->body, nullptr, false);
  if (result->status >= 200 && result->status < 300 && answer.is_object()) return answer;
  const std::string reason = reason_of(answer);
  std::fprintf(stderr, "The card processor refused %s %s with %d: %s\n", method.c_str(),
               path.substr(0, path.find('?')).c_str(), result->status, reason.c_str());
  // Tested before the reason is used, so the processor's text about the key stays out of the
  // message. The error's status is 502 here, not the 401 or 403 received.
  if (result->status == 401 || result->status == 403)
    throw ProcessorError("Stripe refused this server's key. The server's operator needs to check it.", 502);
  if (result->status >= 500 || reason.empty())
    throw ProcessorError("Stripe had a problem. Try again in a few minutes.", result->status);
  // back() needs a non-empty reason, which the test above guarantees. "No such account" gains a
  // full stop; a reason that already ends a sentence is left as it is.
  const bool ends_sentence = reason.back() == '.' || reason.back() == '!' || reason.back() == '?';
  throw ProcessorError("Stripe refused this: " + reason + (ends_sentence ? "" : "."), result->status);
}

}  // namespace stripe
