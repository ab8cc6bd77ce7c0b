#pragma once
// One JSON request to the account server, over HTTPS only, and the rule that
// turns a refused reply into one sentence for the user.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "account/account_config.hpp"
#include "lib/result.hpp"

namespace app_state {
class AppState;
}

namespace account {

inline constexpr const char* kServerAddressText =
    "The Wendrosil server address must start with https://. Change it in Your settings → Wendrosil account.";
inline constexpr const char* kUnreachableText = "Couldn't reach the Wendrosil server. Check your internet connection.";
inline constexpr const char* kSignInFirstText =
    "Sign in to your Wendrosil account first (Your settings → Wendrosil account).";
inline constexpr const char* kSignedOutText =
    "You've been signed out of your Wendrosil account. Sign in again (Your settings → Wendrosil account).";
inline constexpr const char* kInvalidMethodText = "invalid HTTP method";

struct JsonReply {
  long status = 0;
  nlohmann::ordered_json value;  // null for an empty or non-JSON body
};

// Sends method and path (which may carry a query) to the server the file
// names, with the bearer token when given and the body as JSON when given.
// The status is not judged here. Requests time out after 90 seconds; the
// server's certificate is checked against the system's authorities, or only
// against the file given with --account-server-ca.
lib::Result<JsonReply> server_json(const app_state::AppState& app, const AccountConfig& config, std::string_view method,
                                   std::string_view path, const std::optional<std::string>& token,
                                   const nlohmann::ordered_json* body);

struct ByteReply {
  long status = 0;
  std::optional<std::int64_t> sequence;  // the reply's "X-Seq", when it reads as a number
  std::string bytes;
};

// For large encrypted payloads (snapshots): sends the raw bytes (when given)
// as application/octet-stream with the sign-in token of the account file,
// waits up to 600 seconds and answers every status but 401, which forgets
// the token and fails with the signed-out sentence.
lib::Result<ByteReply> server_bytes(app_state::AppState& app, std::string_view method, std::string_view path,
                                    const std::optional<std::string>& body);

// As server_bytes, for payloads too large to hold in memory: sends the file
// at `upload` (when given) as the body, read piece by piece, and writes a 2xx
// reply's body into the file at `download` (when given) as it arrives. The
// body of any other reply is answered in `bytes`, for its message.
lib::Result<ByteReply> server_file(app_state::AppState& app, std::string_view method, std::string_view path,
                                   const std::optional<std::filesystem::path>& upload,
                                   const std::optional<std::filesystem::path>& download);

// A reply header's sequence number: base-10, an optional sign, nothing else,
// within 64 bits, made of printable ASCII (tab allowed); otherwise none.
std::optional<std::int64_t> sequence_number(std::string_view header_value);

// Signed JSON requests with the token of the account file. Without a token
// they fail with the sign-in-first sentence; a 401 forgets the token and
// fails with the signed-out sentence. send_signed_json answers the value of
// a 2xx reply and turns any other status into server_error_text;
// send_signed_json_any_status answers every other reply as it came.
lib::Result<nlohmann::ordered_json> send_signed_json(app_state::AppState& app, std::string_view method, std::string_view path,
                                                     const nlohmann::ordered_json* body);
lib::Result<JsonReply> send_signed_json_any_status(app_state::AppState& app, std::string_view method, std::string_view path,
                                                   const nlohmann::ordered_json* body);

inline bool is_success_status(long status) { return status >= 200 && status <= 299; }

// The sentence for a refused reply: the first text of the first field in the
// reply's "errors" (fields in byte order), else its "message" (not for a 500),
// else the server-problem sentence with the status.
std::string server_error_text(long status, const nlohmann::ordered_json& value);

// True when a refused reply asks for the two-step code: its "errors" name
// "code" and not "email".
bool asks_for_code(const nlohmann::ordered_json& reply);

// True for a method name made of HTTP token characters.
bool is_http_method(std::string_view method);

}  // namespace account
