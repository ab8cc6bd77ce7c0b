/*
 * Carries each request on a TLS connection from handshake to final byte through a chain of
 * callbacks on one executor: read the head, admit it, take in the body, run it, write the answer,
 * then loop to the next head or close. Blocking work goes to a worker pool and returns through
 * back_here, so request_, buffer_ and idle_ are touched from the executor alone and need no lock.
 * Pending callbacks hold a shared_ptr to the connection; when the last one lets go, the object is
 * destroyed. buffer_ may hold bytes beyond the current step, so each step takes its share from the
 * front and leaves the rest.
 */
#include "http/connection.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "api/texts.hpp"
#include "http/listener.hpp"

namespace http {

namespace {

namespace texts = api::texts;

// How much of a snapshot goes through at a time, each way.
constexpr std::size_t kStreamPiece = 256 * 1024;
// What is read and dropped, at most, after a final answer while the client
// may still be sending: enough for it to finish writing and read the answer.
constexpr std::size_t kMostDrained = 8 * 1024 * 1024;
constexpr auto kDrainWait = std::chrono::seconds(5);
// A body read whole must keep coming: some 16 KiB a second after a grace of
// 10 seconds, whatever its length.
constexpr std::uint64_t kSlowestBodyBytesPerSecond = 16 * 1024;
constexpr auto kBodyGrace = std::chrono::seconds(10);
// How long a client told "busy" is asked to wait.
constexpr const char* kRetryAfterSeconds = "5";

std::string log_time() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  // gmtime_r fills the caller's own struct, unlike gmtime with its shared static one, so request
  // lines can be timed on several threads at once.
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// One line per request, written with one call so lines of parallel requests
// don't mix; never a header or a body, so no password, token or code.
void log_request(const std::string& address, const RequestHead& head, int status,
                 std::chrono::steady_clock::duration taken) {
  // Counting in microseconds first keeps the fraction: 12,340 µs prints as 12.3ms, where a cast
  // straight to milliseconds would give 12.0ms.
  const auto ms = std::chrono::duration_cast<std::chrono::microseconds>(taken).count() / 1000.0;
  char line[512];
  const int length = std::snprintf(line, sizeof line, "%s %s %s %.*s %d %.1fms\n", log_time().c_str(), address.c_str(),
                                   head.method.empty() ? "-" : head.method.c_str(),
                                   static_cast<int>(std::min<std::size_t>(head.path.size(), 200)),
                                   head.path.c_str(), status, ms);
  // snprintf returns the length the full line would have had, which can exceed the buffer. The cap
  // at 511 bytes keeps fwrite inside what was really stored, without the terminator.
  if (length > 0) std::fwrite(line, 1, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof line - 1), stderr);
}

// The reason text is only for people reading the exchange; clients go by the number. A status not
// listed still gives a well-formed status line.
const char* reason_of(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 417: return "Expectation Failed";
    case 422: return "Unprocessable Content";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// Builds the status line and headers up to and including the blank line, so a body can be appended
// directly. The length must be exactly what follows, because on a kept-alive connection the client
// finds the start of the next answer by counting. keep_alive must match what finish_request will
// later do with the connection.
std::string answer_head(int status, const char* content_type, std::uint64_t length, bool keep_alive,
                        const std::map<std::string, std::string>& headers) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason_of(status) + "\r\n";
  // A 204 has no body by definition, so it carries neither a type nor a length. Other statuses
  // send a length even when it is 0, or the client would wait for the connection to close.
  if (status != 204) {
    if (content_type) head += std::string("Content-Type: ") + content_type + "\r\n";
    head += "Content-Length: " + std::to_string(length) + "\r\n";
  }
  head += keep_alive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
  for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
  return head + "\r\n";
}

std::string message_json(const char* text) { return nlohmann::json{{"message", text}}.dump(); }

// Title and text go into the markup unescaped, so they must be fixed text that is already valid
// HTML, never something taken from a request.
std::string page_html(const std::string& title, const std::string& text) {
  return "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + title +
         "</title><meta name=\"viewport\" content=\"width=device-width\"></head>\n"
         "<body style=\"font: 16px system-ui, sans-serif; max-width: 32em; margin: 4em auto; padding: 0 1em\">"
         "<h1 style=\"font-size: 1.4em\">" +
         title + "</h1><p>" + text + "</p></body></html>\n";
}

}  // namespace

// The executor is copied out of the socket before the socket is moved into the stream; this relies
// on executor_ being declared first in the class. The listener accepts each socket on its own
// strand, and stream and timer share it, so this connection's handlers don't run at the same time
// as each other.
Connection::Connection(Socket socket, asio::ssl::context& tls, Serving& serving, std::string address)
    : executor_(socket.get_executor()),
      stream_(std::move(socket), tls),
      deadline_(executor_),
      serving_(serving),
      address_(std::move(address)) {
  ++serving_.live;
}

// Takes serving_.mutex, which isn't recursive, so the last shared_ptr to a connection must not be
// dropped while that mutex is held. The listener's stop_serving copies the pointers out under the
// lock and lets go of them after it. A budget still held here belongs to a request that ended
// before finish_request.
Connection::~Connection() {
  give_back_budget();
  --serving_.live;
  std::lock_guard lock(serving_.mutex);
  serving_.open.erase(this);
}

// Must be called on an object already owned by a shared_ptr, which is why this work isn't in the
// constructor: weak_from_this would be empty there and shared_from_this would throw.
void Connection::start() {
  {
    std::lock_guard lock(serving_.mutex);
    serving_.open.emplace(this, weak_from_this());
  }
  // One deadline of 5 seconds covers the handshake and the first head together: read_head(true)
  // doesn't set it again, so a handshake that takes 4 seconds leaves 1 for the head.
  arm(kHandshakeAndHead);
  stream_.async_handshake(asio::ssl::stream_base::server, [self = shared_from_this()](const asio::error_code& error) {
    if (error) return self->close_now();
    self->read_head(true);
  });
}

// Can be called from another thread, so the look at idle_ is posted to the strand. If a request's
// first bytes got in before it, idle_ is already false and the request goes on; answer then turns
// keep-alive off because the server is stopping.
void Connection::close_when_idle() {
  back_here([self = shared_from_this()] {
    if (self->idle_) self->close_now();
  });
}

// --- The head ------------------------------------------------------------------

void Connection::read_head(bool first) {
  if (!first) {
    // Drops everything the last request held, including its upload and its snapshot reader.
    // finish_request has given the body budget back by now; resetting first would lose the amount
    // to return.
    request_ = Current{};
    if (serving_.stopping) return close_gently();
    // Between requests the connection may wait a while; once the next
    // request's first byte is in, its head must follow within seconds.
    idle_ = buffer_.empty();
    // Bytes may already be here when a client sends its next request without waiting for the
    // answer. The connection then doesn't count as idle and gets the short deadline at once.
    arm(idle_ ? kIdleBetweenRequests : kHead);
  }
  continue_head();
}

void Connection::continue_head() {
  // The buffer is searched before any read, since a head that came in with the last request would
  // otherwise wait for bytes that may never come. The size check is second, so a complete head is
  // taken however much lies behind it. One read adds at most 16 KiB, so the buffer can pass
  // kLongestHead by no more than that.
  if (auto end = head_end(buffer_)) return take_head(*end);
  if (buffer_.size() > kLongestHead) return refuse(431, texts::kHeadersTooLarge);
  stream_.async_read_some(asio::buffer(chunk_), [self = shared_from_this()](const asio::error_code& error,
                                                                             std::size_t read) {
    if (error) return self->close_now();
    // The first byte ends the quiet time and swaps the 30 second wait for the 5 second one. This
    // happens once per request: later reads don't extend the deadline, so a head sent a byte at a
    // time still has to be complete in time.
    if (self->idle_) {
      self->idle_ = false;
      self->arm(kHead);
    }
    self->buffer_.append(self->chunk_.data(), read);
    self->continue_head();
  });
}

void Connection::take_head(std::size_t end) {
  // No deadline runs while the request waits for a worker; the steps that wait on the client set
  // their own.
  disarm();
  idle_ = false;
  request_.started = std::chrono::steady_clock::now();
  ReadHead read = read_request_head(std::string_view(buffer_).substr(0, end));
  // The head is parsed through a view into buffer_, so it can be erased only afterwards. What
  // remains starts with the body, if there is one, then possibly the next request.
  buffer_.erase(0, end);
  // request_.head is still empty on this path, which is why log_request prints a dash for a
  // missing method.
  if (!read.head) return refuse(read.refusal.status, read.refusal.text);
  request_.head = std::move(*read.head);
  request_.keep_alive = request_.head.keep_alive;
  request_.body_left = request_.head.content_length;
  const RequestHead& head = request_.head;
  // The card processor's return pages: plain pages, no sign-in, no body.
  if (head.method == "GET" && head.path == kPaymentsReturnPage)
    return answer_page("Stripe is set up",
                       "You can close this page and go back to Wendrosil: it notices the connection within a few "
                       "seconds.");
  if (head.method == "GET" && head.path == kPaymentsRefreshPage)
    return answer_page("This link has expired",
                       "Go back to Wendrosil and choose Connect Stripe again to carry on setting up.");
  admit();
}

// --- Admission: route, length and sign-in, before the body -------------------------------------

void Connection::admit() {
  const RequestHead& head = request_.head;
  // The worker gets its own copy of the head's fields, so it never reads request_ from another
  // thread. The body is empty at this point and is filled in by read_json_body once the request
  // has been admitted.
  api::Request call{head.method, head.path, "", address_, head.authorization, head.query};
  const std::uint64_t length = head.content_length;
  auto self = shared_from_this();
  const bool queued = post_to(serving_.general, [self, call, length]() mutable {
    api::Service::Admission admission = self->serving_.service.admit(std::move(call), length);
    self->back_here([self, admission = std::move(admission)]() mutable { self->on_admitted(std::move(admission)); });
  });
  if (!queued) refuse(503, texts::kServerBusy);
}

void Connection::on_admitted(api::Service::Admission admission) {
  if (admission.refusal) {
    // The body, if any, stays unread: the connection can't carry another
    // request after it.
    if (request_.body_left > 0) request_.keep_alive = false;
    return answer(*admission.refusal);
  }
  request_.admitted = std::move(admission.admitted);
  switch (request_.admitted->body) {
    case api::BodyUse::none:
      return run_request();
    case api::BodyUse::json:
      // The whole declared length is reserved before a byte is stored, so many large bodies at
      // once can't outgrow the shared budget. budget_taken is set only after take succeeds; a
      // refusal here therefore gives nothing back.
      if (!serving_.bodies.take(request_.head.content_length)) return refuse(503, texts::kServerBusy);
      request_.budget_taken = request_.head.content_length;
      return continue_then([self = shared_from_this()] { self->read_json_body(); });
    case api::BodyUse::stream:
      return begin_upload();
  }
}

// The interim answer is skipped when the client didn't ask for it, when there is no body, or when
// the whole body is already buffered and there is nothing left to invite. It is sent only after
// admission, so a refused client gets its final answer without sending the body.
void Connection::continue_then(std::function<void()> next) {
  if (!request_.head.expects_continue || request_.body_left == 0 || buffer_.size() >= request_.body_left)
    return next();
  // Static because async_write only refers to the bytes, and they must outlive this function.
  static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
  arm(kPieceWait);
  asio::async_write(stream_, asio::buffer(kContinue),
                    [self = shared_from_this(), next = std::move(next)](const asio::error_code& error, std::size_t) {
                      if (error) return self->close_now();
                      next();
                    });
}

// --- Bodies ------------------------------------------------------------------

void Connection::read_json_body() {
  std::string& body = request_.admitted->request.body;
  const std::size_t length = static_cast<std::size_t>(request_.head.content_length);
  // With a length of 100 and 130 bytes buffered, 100 go to the body and the other 30 stay as the
  // start of the next request.
  const std::size_t ready = std::min(buffer_.size(), length);
  body.assign(buffer_, 0, ready);
  buffer_.erase(0, ready);
  if (ready == length) {
    request_.body_left = 0;
    return run_request();
  }
  // Growing the string keeps the bytes already copied, and the read below fills in the rest. It
  // writes straight into request_.admitted, which must stay in place until the read completes.
  body.resize(length);
  // The division is in whole seconds: a body of 1 MiB gets 10 + 64 = 74 seconds, one under 16 KiB
  // just the 10. The deadline is for the whole body and isn't extended as bytes arrive.
  arm(kBodyGrace + std::chrono::seconds(length / kSlowestBodyBytesPerSecond));
  asio::async_read(stream_, asio::buffer(body.data() + ready, length - ready),
                   [self = shared_from_this()](const asio::error_code& error, std::size_t) {
                     if (error) return self->close_now();
                     self->disarm();
                     self->request_.body_left = 0;
                     self->run_request();
                   });
}

void Connection::begin_upload() {
  // post_to takes a std::function, whose closure must be copyable. The shared_ptr lets the task
  // carry the admitted request without copying it.
  auto admitted = std::make_shared<api::Service::Admitted>(std::move(*request_.admitted));
  request_.admitted.reset();
  auto self = shared_from_this();
  const bool queued = post_to(serving_.general, [self, admitted] {
    auto upload = std::make_shared<api::Service::Upload>(self->serving_.service.begin_upload(*admitted));
    self->back_here([self, upload] {
      if (upload->refusal) {
        // The client may already be sending the body. Reading on would take those bytes for the
        // next request's head, so the connection ends after this answer.
        if (self->request_.body_left > 0) self->request_.keep_alive = false;
        return self->answer(*upload->refusal);
      }
      self->request_.upload = upload;
      self->continue_then([self] { self->read_upload_piece(); });
    });
  });
  if (!queued) refuse(503, texts::kServerBusy);
}

// Each piece is read here, then written to the store on a request thread;
// the next is read once that is done, so an upload holds one piece at a time.
void Connection::read_upload_piece() {
  auto upload = request_.upload;
  auto self = shared_from_this();
  if (request_.body_left == 0) {
    const bool queued = post_to(serving_.general, [self, upload] {
      api::Reply reply = self->serving_.service.finish_upload(*upload);
      // request_.upload still refers to the same upload, so without this the writer would live on
      // until the next request. It is released here, on the worker, before the answer is posted.
      upload->writer.reset();
      self->back_here([self, reply = std::move(reply)] { self->answer(reply); });
    });
    if (!queued) refuse(503, texts::kServerBusy);
    return;
  }
  auto piece = std::make_shared<std::string>();
  auto store_piece = [self, upload, piece] {
    const bool queued = self->post_to(self->serving_.general, [self, upload, piece] {
      bool written = true;
      try {
        upload->writer->write(piece->data(), piece->size());
      } catch (const std::exception& error) {
        std::fprintf(stderr, "Writing a snapshot failed: %s\n", error.what());
        // The result travels back as a flag because the refusal has to be written from the strand.
        // With part of the body perhaps unread, refuse also ends the connection.
        written = false;
      }
      self->back_here([self, written] {
        if (!written) return self->refuse(500, texts::kServerProblem);
        self->read_upload_piece();
      });
    });
    if (!queued) self->refuse(503, texts::kServerBusy);
  };
  // Buffered bytes come before anything still in the socket, so they must be stored first or the
  // snapshot would be out of order. The cap at body_left keeps a following request out of it.
  if (!buffer_.empty()) {
    const std::size_t ready = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), request_.body_left));
    piece->assign(buffer_, 0, ready);
    buffer_.erase(0, ready);
    request_.body_left -= ready;
    return store_piece();
  }
  // The piece is never larger than what is left of the body. async_read waits until it is full, so
  // asking for more would stall or swallow the next request.
  piece->resize(static_cast<std::size_t>(std::min<std::uint64_t>(kStreamPiece, request_.body_left)));
  arm(kPieceWait);
  asio::async_read(stream_, asio::buffer(piece->data(), piece->size()),
                   [self, piece, store_piece](const asio::error_code& error, std::size_t read) {
                     // A body cut short: the writer, dropped with the
                     // connection, leaves nothing behind.
                     if (error) return self->close_now();
                     self->disarm();
                     self->request_.body_left -= read;
                     store_piece();
                   });
}

// --- Answers ------------------------------------------------------------------

void Connection::run_request() {
  auto admitted = std::make_shared<api::Service::Admitted>(std::move(*request_.admitted));
  request_.admitted.reset();
  const bool password = admitted->lane == api::Lane::password;
  auto self = shared_from_this();
  const bool queued = post_to(password ? serving_.password : serving_.general, [self, admitted] {
    api::Reply reply = self->serving_.service.handle(*admitted);
    self->back_here([self, reply = std::move(reply)] { self->answer(reply); });
  });
  if (queued) return;
  api::Reply busy = api::message_reply(503, password ? texts::kManySigningIn : texts::kServerBusy);
  busy.headers["Retry-After"] = kRetryAfterSeconds;
  answer(busy);
}

// Sends either a snapshot or a JSON body. For a snapshot only the head is written here, and
// send_bytes_piece carries on from it. Must run on the strand, since it changes request_ and out_.
void Connection::answer(const api::Reply& reply) {
  request_.status = reply.status;
  // Decided before the head is built, so the client is told that the connection will close.
  if (serving_.stopping) request_.keep_alive = false;
  if (reply.bytes) {
    request_.bytes = reply.bytes;
    request_.bytes_size = static_cast<std::uint64_t>(reply.bytes_size);
    std::string head = answer_head(reply.status, "application/octet-stream", request_.bytes_size,
                                   request_.keep_alive, reply.headers);
    arm(kPieceWait);
    out_ = std::move(head);
    asio::async_write(stream_, asio::buffer(out_), [self = shared_from_this()](const asio::error_code& error, std::size_t) {
      if (error) return self->close_now();
      self->send_bytes_piece();
    });
    return;
  }
  std::string body;
  // A null body means no content, sent with a length of 0 and no type. The replace handler swaps
  // invalid UTF-8 for a replacement character, where the default would throw out of this callback.
  if (!reply.body.is_null()) body = reply.body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::map<std::string, std::string> headers = reply.headers;
  if (reply.status == 503 && !headers.count("Retry-After")) headers["Retry-After"] = kRetryAfterSeconds;
  write_answer(answer_head(reply.status, body.empty() ? nullptr : "application/json", body.size(), request_.keep_alive,
                           headers) +
               body);
}

void Connection::answer_page(const char* title, const char* text) {
  request_.status = 200;
  const std::string page = page_html(title, text);
  write_answer(answer_head(200, "text/html; charset=utf-8", page.size(), request_.keep_alive, {}) + page);
}

void Connection::write_answer(std::string text) {
  // async_write doesn't copy its data, so the text is kept in a member until the write completes.
  // Only one answer is written at a time, so one string is enough.
  out_ = std::move(text);
  arm(kPieceWait);
  asio::async_write(stream_, asio::buffer(out_), [self = shared_from_this()](const asio::error_code& error, std::size_t) {
    if (error) return self->close_now();
    self->finish_request();
  });
}

// A snapshot's bytes: each piece read from the store on a request thread,
// then written here; the next is read once it has gone.
void Connection::send_bytes_piece() {
  if (request_.bytes_sent >= request_.bytes_size) return finish_request();
  auto bytes = request_.bytes;
  const std::uint64_t offset = request_.bytes_sent;
  const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(kStreamPiece, request_.bytes_size - offset));
  auto self = shared_from_this();
  const bool queued = post_to(serving_.general, [self, bytes, offset, size] {
    // The piece is shared because it is filled on a worker and then has to outlive the
    // asynchronous write on the strand.
    auto piece = std::make_shared<std::string>(size, '\0');
    std::size_t got = 0;
    try {
      got = bytes->read(static_cast<std::int64_t>(offset), piece->data(), size);
    } catch (const std::exception& error) {
      // After an exception got is still 0, so the piece ends up empty and is handled like a store
      // that ended early.
      std::fprintf(stderr, "Sending a snapshot failed: %s\n", error.what());
    }
    piece->resize(got);
    self->back_here([self, piece] {
      // The answer's length is promised: a store that ends early can only
      // end the connection.
      if (piece->empty()) return self->close_now();
      self->arm(kPieceWait);
      asio::async_write(self->stream_, asio::buffer(*piece),
                        [self, piece](const asio::error_code& error, std::size_t written) {
                          if (error) return self->close_now();
                          self->request_.bytes_sent += written;
                          self->send_bytes_piece();
                        });
    });
  });
  // The head with its status has already gone out, so a 503 can't be sent any more and the
  // connection is closed instead.
  if (!queued) close_now();
}

void Connection::finish_request() {
  disarm();
  log_request(address_, request_.head, request_.status, std::chrono::steady_clock::now() - request_.started);
  // The budget is held until the answer has been written, not just until the body has been used.
  give_back_budget();
  // Body bytes left unread would be parsed as the next request's head, so they end the connection
  // even if keep-alive was agreed.
  if (!request_.keep_alive || request_.body_left > 0) return close_gently();
  read_head(false);
}

void Connection::refuse(int status, const char* text) {
  request_.keep_alive = false;
  // A head that is too long is refused before take_head has set the start time. Without this the
  // log would measure from the clock's zero point.
  if (request_.started == std::chrono::steady_clock::time_point()) request_.started = std::chrono::steady_clock::now();
  answer(api::message_reply(status, text));
}

// --- Closing ------------------------------------------------------------------

void Connection::close_gently() {
  if (closed_) return;
  // Closing with the client's bytes unread would reset the connection and
  // could lose the answer on its way: the sending side is shut and what
  // still comes is read and dropped for a moment first.
  asio::error_code ignored;
  stream_.lowest_layer().shutdown(asio::socket_base::shutdown_send, ignored);
  // Set once for the whole drain and not renewed by drain, so a client that keeps sending is cut
  // off after 5 seconds or past 8 MiB, whichever comes first.
  arm(kDrainWait);
  drain(0);
}

void Connection::drain(std::size_t drained) {
  // Reads from the socket beneath the TLS stream: the bytes are only thrown away, so there is no
  // need to decrypt them.
  stream_.next_layer().async_read_some(
      asio::buffer(chunk_), [self = shared_from_this(), drained](const asio::error_code& error, std::size_t read) {
        if (error || drained + read > kMostDrained) return self->close_now();
        self->drain(drained + read);
      });
}

// May be called repeatedly. Closing the socket makes a pending read or write complete with an
// error; its handler calls this again, returns at once and lets go of its shared_ptr. A worker
// that finishes later finds the closed socket in the same way.
void Connection::close_now() {
  if (closed_) return;
  closed_ = true;
  idle_ = false;
  deadline_.cancel();
  asio::error_code ignored;
  stream_.lowest_layer().close(ignored);
}

void Connection::give_back_budget() {
  // Setting the amount to 0 after returning it makes a second call harmless, as when the
  // destructor runs after finish_request.
  if (request_.budget_taken == 0) return;
  serving_.bodies.give(request_.budget_taken);
  request_.budget_taken = 0;
}

// Replaces the current deadline: expires_after cancels the earlier wait, whose handler then sees
// an error and does nothing. The handler holds only a weak_ptr, so a running timer doesn't keep a
// finished connection alive.
void Connection::arm(std::chrono::steady_clock::duration wait) {
  deadline_.expires_after(wait);
  deadline_.async_wait([self = weak_from_this()](const asio::error_code& error) {
    if (error) return;  // moved or cancelled
    auto connection = self.lock();
    // A wait that ended just as the timer was set again is not the current
    // deadline.
    if (connection && connection->deadline_.expiry() <= std::chrono::steady_clock::now()) connection->close_now();
  });
}

void Connection::disarm() { deadline_.cancel(); }

// The task runs on a pool thread, outside the strand, so it must hand its result over through
// back_here rather than change the connection itself. On false the task has not run, and the
// caller has to answer or close, or the client would be left waiting.
bool Connection::post_to(WorkerPool& pool, std::function<void()> task) {
  // The io_context keeps running while a task is out, so the answer it
  // posts back finds it running.
  return pool.try_post([work = asio::make_work_guard(executor_), task = std::move(task)] { task(); });
}

}  // namespace http
