/*
 * Sends HTTPS requests to the configured account server through libcurl and turns the outcome into
 * a reply or one sentence for the user. server_json gets its token from the caller; server_bytes
 * and server_file start in start_signed_request, which loads the account and token, and end in
 * read_reply_status, where a 401 drops that sign-in. The send_signed_json pair puts the same 401
 * rule around server_json. Request bodies, header lists, files and reply targets are handed to
 * libcurl as bare pointers, so they must live until curl_easy_perform returns.
 */
#include "account/server.hpp"

#include <curl/curl.h>
#include <sodium.h>

#include <charconv>
#include <cstdio>
#include <memory>
#include <mutex>

#include "account/sign_in.hpp"
#include "app_state/app_state.hpp"

namespace account {

using json = nlohmann::ordered_json;

namespace {

// The limit covers the whole transfer, connecting included, not just the wait for the first byte.
constexpr long kJsonTimeoutMs = 90'000;
// Snapshots can be large; they are read whole.
constexpr long kBytesTimeoutMs = 600'000;

struct CurlHandle {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// Owns the list for one request. libcurl doesn't copy it, so the object has to stay in scope until
// the transfer is over.
struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
  bool add(const std::string& header) {
    // On failure curl_slist_append returns null and leaves the old list intact. Keeping `list`
    // unchanged then lets the destructor still free what was built.
    curl_slist* longer = curl_slist_append(list, header.c_str());
    if (!longer) return false;
    list = longer;
    return true;
  }
};

// libcurl takes any count other than the one it handed over as a failure and stops the transfer,
// so the full size is returned.
size_t append_body(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// Requests may start on several threads; call_once makes later callers wait until the global setup
// has finished.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Only https, no redirects: the token must never follow a reply elsewhere.
void set_transfer_options(CURL* curl, const app_state::AppState& app, const std::string& url, long timeout_ms,
                          std::string& body_out) {
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout_ms);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body_out);
  if (app.account_server_ca) curl_easy_setopt(curl, CURLOPT_CAINFO, app.account_server_ca->c_str());
}

json parse_reply_body(const std::string& body) {
  // The false turns off exceptions: bad input gives a discarded value instead, mapped to null
  // here. An empty body, plain text and a literal "null" therefore look the same to callers.
  json value = json::parse(body, nullptr, false);
  return value.is_discarded() ? json(nullptr) : value;
}

std::optional<std::int64_t> reply_sequence(CURL* curl) {
  // Index 0 asks for the first "X-Seq" and -1 for the last request made on the handle.
  // CURLH_HEADER leaves out trailers and the headers of 1xx replies.
  curl_header* header = nullptr;
  if (curl_easy_header(curl, "X-Seq", 0, CURLH_HEADER, -1, &header) != CURLHE_OK || !header || !header->value)
    return std::nullopt;
  return sequence_number(header->value);
}

// A send failure that is not about the connection (the body couldn't be
// written down) keeps libcurl's own words.
bool failed_while_reading(CURLcode code) { return code == CURLE_WRITE_ERROR || code == CURLE_OUT_OF_MEMORY; }

}  // namespace

// libcurl puts the method into the request line as given, so a space or line break must not get
// through. "PATCH" passes; "GET /x" fails at its space. Lower case is accepted and not converted.
bool is_http_method(std::string_view method) {
  if (method.empty()) return false;
  constexpr std::string_view symbols = "!#$%&'*+-.^_`|~";
  for (char c : method) {
    bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alphanumeric && symbols.find(c) == std::string_view::npos) return false;
  }
  return true;
}

lib::Result<JsonReply> server_json(const app_state::AppState& app, const AccountConfig& config, std::string_view method,
                                   std::string_view path, const std::optional<std::string>& token,
                                   const json* body) {
  const std::string base = server_base_url(config);
  if (!is_https_server_url(base)) return lib::fail(kServerAddressText);
  init_curl_once();
  std::unique_ptr<CURL, CurlHandle> curl(curl_easy_init());
  if (!curl) return lib::fail("Couldn't start a request to the Wendrosil server.");
  if (!is_http_method(method)) return lib::fail(kInvalidMethodText);

  std::string received;
  set_transfer_options(curl.get(), app, base + std::string(path), kJsonTimeoutMs, received);
  // A string_view need not end in a zero byte, and libcurl wants a C string.
  const std::string method_text(method);
  curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, method_text.c_str());

  HeaderList headers;
  // Once an add fails, `built` stays false and the later adds are skipped, so one test before
  // sending covers all the headers.
  bool built = headers.add("Accept: application/json");
  if (token) built = built && headers.add("Authorization: Bearer " + *token);
  // Declared outside the branch because CURLOPT_POSTFIELDS keeps only the pointer; the text has to
  // stay unchanged until the transfer ends.
  std::string sent;
  if (body) {
    sent = body->dump();
    built = built && headers.add("Content-Type: application/json");
    // This option alone would make the request a POST; CURLOPT_CUSTOMREQUEST keeps the caller's
    // method name, so a DELETE can carry a body.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, sent.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(sent.size()));
  } else if (method != "GET" && method != "HEAD" && method != "DELETE") {
    // An empty body still says so: a POST without a length is refused unread.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
  }
  if (!built) return lib::fail("Couldn't start a request to the Wendrosil server.");
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.list);

  const CURLcode done = curl_easy_perform(curl.get());
  // The body may carry login keys and locked key parts.
  sodium_memzero(sent.data(), sent.size());
  // CURLE_OK only means that a reply arrived; a 404 or 500 passes here and is left to the caller.
  if (done != CURLE_OK) {
    std::fprintf(stderr, "Account server request failed: %s\n", curl_easy_strerror(done));
    return lib::fail(kUnreachableText);
  }
  JsonReply reply;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply.status);
  reply.value = parse_reply_body(received);
  return reply;
}

namespace {

// A signed request to the account server, set up as far as its headers and
// body: the configured https address, this computer's sign-in, the method,
// and the reply's bytes going to `received`.
struct SignedRequest {
  // Kept so that a 401 forgets the sign-in of the very account the token was read for, even if the
  // file has changed meanwhile.
  AccountConfig config;
  std::string token;
  std::unique_ptr<CURL, CurlHandle> curl;
};

// The address and the token are checked before libcurl is touched, so a signed-out computer opens
// no connection. libcurl holds the address of `received`, which must outlive the transfer; moving
// the returned struct is fine, since the handle itself stays where it is.
lib::Result<SignedRequest> start_signed_request(app_state::AppState& app, std::string_view method, std::string_view path,
                                                std::string& received) {
  SignedRequest request{load_account_config(app), {}, nullptr};
  const std::string base = server_base_url(request.config);
  if (!is_https_server_url(base)) return lib::fail(kServerAddressText);
  auto token = sign_in_token(app, request.config);
  if (!token) return lib::fail(kSignInFirstText);
  request.token = std::move(*token);
  init_curl_once();
  request.curl.reset(curl_easy_init());
  if (!request.curl) return lib::fail("Couldn't start a request to the Wendrosil server.");
  if (!is_http_method(method)) return lib::fail(kInvalidMethodText);
  set_transfer_options(request.curl.get(), app, base + std::string(path), kBytesTimeoutMs, received);
  // libcurl keeps its own copy of the method's text.
  curl_easy_setopt(request.curl.get(), CURLOPT_CUSTOMREQUEST, std::string(method).c_str());
  return request;
}

// The status of a finished request; a 401 means the server ended this
// computer's sign-in, which is forgotten here too.
lib::Status read_reply_status(app_state::AppState& app, const SignedRequest& request, ByteReply& reply) {
  curl_easy_getinfo(request.curl.get(), CURLINFO_RESPONSE_CODE, &reply.status);
  if (reply.status == 401) {
    forget_sign_in(app, request.config);
    return lib::fail(kSignedOutText);
  }
  // A missing or malformed header leaves the sequence empty and doesn't fail the request.
  reply.sequence = reply_sequence(request.curl.get());
  return {};
}

}  // namespace

lib::Result<ByteReply> server_bytes(app_state::AppState& app, std::string_view method, std::string_view path,
                                    const std::optional<std::string>& body) {
  ByteReply reply;
  auto request = start_signed_request(app, method, path, reply.bytes);
  if (!request) return request.failure();
  CURL* curl = request->curl.get();
  HeaderList headers;
  bool built = headers.add("Accept: application/json") && headers.add("Authorization: Bearer " + request->token);
  if (body) {
    built = built && headers.add("Content-Type: application/octet-stream");
    // The bytes may contain zeros, so the size is set explicitly instead of being measured as a C
    // string. libcurl reads straight from the caller's string.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
  } else if (method != "GET" && method != "HEAD" && method != "DELETE") {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
  }
  if (!built) return lib::fail("Couldn't start a request to the Wendrosil server.");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);

  if (CURLcode done = curl_easy_perform(curl); done != CURLE_OK) {
    // Running out of memory, for instance, is reported in libcurl's words, while a timeout or a
    // refused connection becomes the unreachable sentence.
    if (failed_while_reading(done)) return lib::fail(curl_easy_strerror(done));
    std::fprintf(stderr, "Account server request failed: %s\n", curl_easy_strerror(done));
    return lib::fail(kUnreachableText);
  }
  if (auto status = read_reply_status(app, *request, reply); !status) return status.failure();
  return reply;
}

namespace {

// Where a streamed reply's body goes: the file for a 2xx reply, else the
// text kept for its message. The status is known by the first piece.
struct ReplySink {
  CURL* curl = nullptr;
  std::FILE* file = nullptr;
  std::string* text = nullptr;
};

// A short fwrite, as on a full disk, returns fewer bytes than offered. libcurl then stops with
// CURLE_WRITE_ERROR, which server_file turns into its download sentence.
size_t write_reply_piece(char* data, size_t size, size_t count, void* target) {
  auto* sink = static_cast<ReplySink*>(target);
  long status = 0;
  curl_easy_getinfo(sink->curl, CURLINFO_RESPONSE_CODE, &status);
  if (sink->file && is_success_status(status))
    return std::fwrite(data, 1, size * count, sink->file);
  sink->text->append(data, size * count);
  return size * count;
}

// At the end of the file fread returns 0, which is how libcurl learns that the body is complete.
size_t read_upload_piece(char* buffer, size_t size, size_t count, void* source) {
  return std::fread(buffer, 1, size * count, static_cast<std::FILE*>(source));
}

struct FileCloser {
  void operator()(std::FILE* file) const {
    if (file) std::fclose(file);
  }
};
using OpenFile = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

lib::Result<ByteReply> server_file(app_state::AppState& app, std::string_view method, std::string_view path,
                                   const std::optional<std::filesystem::path>& upload,
                                   const std::optional<std::filesystem::path>& download) {
  ByteReply reply;
  auto request = start_signed_request(app, method, path, reply.bytes);
  if (!request) return request.failure();
  CURL* curl = request->curl.get();
  HeaderList headers;
  // No "Expect: 100-continue" wait before a large body.
  bool built = headers.add("Accept: application/json") && headers.add("Authorization: Bearer " + request->token) &&
               headers.add("Expect:");
  OpenFile sent;
  if (upload) {
    std::error_code error;
    const auto size = std::filesystem::file_size(*upload, error);
    sent.reset(std::fopen(upload->c_str(), "rb"));
    // file_size reports through `error` and fopen through a null pointer; either one ends the call
    // before anything is sent.
    if (error || !sent) return lib::fail("Couldn't read the copy to send.");
    built = built && headers.add("Content-Type: application/octet-stream");
    // Without POSTFIELDS, this makes libcurl fetch the body through the read callback. The method
    // name still comes from CURLOPT_CUSTOMREQUEST.
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, read_upload_piece);
    curl_easy_setopt(curl, CURLOPT_READDATA, sent.get());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
  }
  OpenFile received;
  if (download) {
    // Opening with "wb" empties an existing file before the reply is known. After a 404 the file
    // is there with no bytes, and the reply's text is in `bytes`.
    received.reset(std::fopen(download->c_str(), "wb"));
    if (!received) return lib::fail("Couldn't write the download here.");
  }
  if (!built) return lib::fail("Couldn't start a request to the Wendrosil server.");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
  ReplySink sink{curl, received.get(), &reply.bytes};
  // Replaces the append_body writer set by start_signed_request; `bytes` is now filled through the
  // sink.
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_reply_piece);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);

  const CURLcode done = curl_easy_perform(curl);
  // The last bytes may still sit in the stdio buffer, and the closing deleter ignores errors, so a
  // failed final write shows up only here.
  const bool flushed = !received || std::fflush(received.get()) == 0;
  if (done != CURLE_OK) {
    // The only writes here are into the download's file.
    if (done == CURLE_WRITE_ERROR) return lib::fail("Couldn't write the download here.");
    if (failed_while_reading(done)) return lib::fail(curl_easy_strerror(done));
    std::fprintf(stderr, "Account server request failed: %s\n", curl_easy_strerror(done));
    return lib::fail(kUnreachableText);
  }
  if (!flushed) return lib::fail("Couldn't write the download here.");
  if (auto status = read_reply_status(app, *request, reply); !status) return status.failure();
  return reply;
}

// "+7" loses its sign and gives 7. "1 2" stops at the space, short of the end, and is refused.
// "9223372036854775808" is one above the largest 64-bit value, so from_chars reports an error.
std::optional<std::int64_t> sequence_number(std::string_view text) {
  for (char c : text)
    if ((c < ' ' || c > '~') && c != '\t') return std::nullopt;
  // from_chars takes a "-" but not a "+"; a lone sign or anything after the
  // digits is no number.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    // Without this, "+-3" would be read as -3 once its plus was removed.
    if (text.starts_with('-')) return std::nullopt;
  }
  if (text.empty() || text == "-") return std::nullopt;
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

lib::Result<JsonReply> send_signed_json_any_status(app_state::AppState& app, std::string_view method, std::string_view path,
                                                   const json* body) {
  // Loaded once, so the token, the address and the sign-in forgotten on a 401 all belong to one
  // account.
  const AccountConfig config = load_account_config(app);
  const auto token = sign_in_token(app, config);
  if (!token) return lib::fail(kSignInFirstText);
  auto reply = server_json(app, config, method, path, token, body);
  if (!reply) return reply.failure();
  if (reply->status == 401) {
    forget_sign_in(app, config);
    return lib::fail(kSignedOutText);
  }
  return reply;
}

lib::Result<json> send_signed_json(app_state::AppState& app, std::string_view method, std::string_view path, const json* body) {
  auto reply = send_signed_json_any_status(app, method, path, body);
  if (!reply) return reply.failure();
  if (!is_success_status(reply->status)) return lib::fail(server_error_text(reply->status, reply->value));
  return std::move(reply->value);
}

// {"errors": {"code": [...]}} gives true; adding an "email" field makes it false. Only the
// presence of the names counts, not their texts.
bool asks_for_code(const json& reply) {
  if (!reply.is_object()) return false;
  auto errors = reply.find("errors");
  return errors != reply.end() && errors->is_object() && errors->contains("code") && !errors->contains("email");
}

// With "password" listed before "email", the e-mail's text wins, since "e" sorts before "p". Only
// that one field is tried: if it holds no list starting with a string, the message is next, not
// the second field. An empty text in the list is returned as it is.
std::string server_error_text(long status, const json& value) {
  if (value.is_object()) {
    auto errors = value.find("errors");
    if (errors != value.end() && errors->is_object() && !errors->empty()) {
      // The first field in byte order, whatever order the reply gave them in.
      auto first = errors->begin();
      for (auto entry = errors->begin(); entry != errors->end(); ++entry)
        if (entry.key() < first.key()) first = entry;
      const json& texts = first.value();
      if (texts.is_array() && !texts.empty() && texts.front().is_string()) return texts.front().get<std::string>();
    }
    auto message = value.find("message");
    if (message != value.end() && message->is_string() && !message->get<std::string>().empty() && status != 500)
      return message->get<std::string>();
  }
  return "The Wendrosil server had a problem (" + std::to_string(status) + "). Try again in a minute.";
}

}  // namespace account
