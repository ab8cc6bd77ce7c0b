#include "shell/serve.hpp"

#include <httplib.h>
#include <sodium.h>

#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <thread>
#include <deque>
#include <future>
#include <mutex>
#include <optional>

#include "app_state/app_state.hpp"
#include "lib/args.hpp"
#include "lib/json_text.hpp"
#include "shell/assets.hpp"
#include "shell/bridge.hpp"
#include "shell/page_panels.hpp"

namespace shell {

using json = nlohmann::ordered_json;

namespace {

std::atomic<httplib::Server*> running_server{nullptr};

// The open event streams, so stopping the server can end them at once instead of
// waiting for their next keep-alive.
struct OpenStreams {
  std::mutex mutex;
  std::vector<std::weak_ptr<struct EventQueue>> queues;
} open_streams;

std::string random_token() {
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  char hex[65];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

bool token_matches(const httplib::Request& request, const std::string& token) {
  std::string header = request.get_header_value("Authorization");
  std::string expected = "Bearer " + token;
  return header.size() == expected.size() && sodium_memcmp(header.data(), expected.data(), header.size()) == 0;
}

// One browser tab's event stream: events queue here until the stream sends them.
struct EventQueue {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::string> pending;
  bool closed = false;

  void close() {
    {
      std::lock_guard lock(mutex);
      closed = true;
    }
    ready.notify_all();
  }

  void push(std::string chunk) {
    {
      std::lock_guard lock(mutex);
      pending.push_back(std::move(chunk));
    }
    ready.notify_one();
  }
};

void remember_stream(const std::shared_ptr<EventQueue>& queue) {
  std::lock_guard lock(open_streams.mutex);
  std::erase_if(open_streams.queues, [](const auto& weak) { return weak.expired(); });
  open_streams.queues.push_back(queue);
}

void close_all_streams() {
  std::lock_guard lock(open_streams.mutex);
  for (auto& weak : open_streams.queues)
    if (auto queue = weak.lock()) queue->close();
  open_streams.queues.clear();
}

void answer_call(Bridge& bridge, const httplib::Request& request, httplib::Response& response) {
  std::string name = httplib::detail::decode_url(request.matches[1], false);
  bool bytes_payload = request.get_header_value("Content-Type").starts_with("application/octet-stream");
  std::promise<app_state::Answer> answered;
  auto future = answered.get_future();
  auto once = std::make_shared<std::once_flag>();
  bridge.call(name, request.body, bytes_payload, [&answered, once](app_state::Answer answer) {
    std::call_once(*once, [&] { answered.set_value(std::move(answer)); });
  });
  auto answer = std::make_shared<app_state::Answer>(future.get());
  response.status = answer->ok ? 200 : 400;
  // An answer already written as text is sent from where it lies, not copied.
  if (const auto* text = lib::written_text(answer->value)) {
    response.set_content_provider(text->size(), "application/json",
                                  [answer, text](size_t offset, size_t length, httplib::DataSink& sink) {
                                    return sink.write(reinterpret_cast<const char*>(text->data()) + offset, length);
                                  });
    return;
  }
  response.set_content(lib::json_text(answer->value), "application/json");
}

void stream_events(app_state::AppState& app, httplib::Response& response) {
  auto queue = std::make_shared<EventQueue>();
  remember_stream(queue);
  int sink = app.events.attach([queue](const std::string& name, const json& payload) {
    queue->push("event: " + name + "\ndata: " + lib::json_text(payload) + "\n\n");
  });
  response.set_header("Cache-Control", "no-store");
  response.set_chunked_content_provider(
      "text/event-stream",
      [queue](size_t, httplib::DataSink& sink_out) {
        std::unique_lock lock(queue->mutex);
        // Wake up now and then to send a comment line: it notices a closed tab.
        if (!queue->ready.wait_for(lock, std::chrono::seconds(15),
                                   [&] { return !queue->pending.empty() || queue->closed; })) {
          lock.unlock();
          return sink_out.write(": keep-alive\n\n", 14);
        }
        if (queue->closed) return false;
        while (!queue->pending.empty()) {
          std::string chunk = std::move(queue->pending.front());
          queue->pending.pop_front();
          lock.unlock();
          if (!sink_out.write(chunk.data(), chunk.size())) return false;
          lock.lock();
        }
        return true;
      },
      [&app, sink](bool) { app.events.detach(sink); });
}

// The page's answer to a file panel it was asked to show: not a command, so it
// never reaches the dispatcher.
void answer_panel(PagePanels& panels, const httplib::Request& request, httplib::Response& response) {
  auto body = json::parse(request.body, nullptr, false);
  auto taken = panels.answer(body);
  response.status = taken ? 200 : 400;
  response.set_content(lib::json_text(taken ? json(nullptr) : json(taken.error())), "application/json");
}

// Bytes that outlive the response (the embedded table, or a decompressed copy
// the provider holds), sent as they are: cpp-httplib compresses a body set
// with set_content for every client that accepts brotli, again on every
// request, but leaves a provider's bytes alone.
void send_bytes(httplib::Response& response, std::string_view bytes, const std::string& type,
                std::shared_ptr<const std::string> owner = nullptr) {
  response.set_content_provider(bytes.size(), type,
                                [bytes, owner](size_t offset, size_t length, httplib::DataSink& sink) {
                                  return sink.write(bytes.data() + offset, length);
                                });
}

// The page's files. The table holds each brotli-compressed: a browser that
// accepts brotli gets those bytes as they are, any other the plain bytes.
// Files named after their content are kept by the browser for good; the
// start page is asked again, and answered 304 while it is unchanged.
void serve_asset(const httplib::Request& request, httplib::Response& response, const std::string& policy) {
  const Asset* asset = find_asset(request.path);
  if (!asset) {
    response.status = 404;
    response.set_content("Not found", "text/plain");
    return;
  }
  response.set_header("Content-Security-Policy", policy);
  response.set_header("X-Content-Type-Options", "nosniff");
  response.set_header("Cache-Control", std::string(cache_control_for(asset->path)));
  response.set_header("Vary", "Accept-Encoding");
  const std::string etag = asset_etag(*asset);
  response.set_header("ETag", etag);
  if (etag_matches(request.get_header_value("If-None-Match"), etag)) {
    response.status = 304;
    return;
  }
  const std::string type = content_type_for(asset->path);
  if (accepts_brotli(request.get_header_value("Accept-Encoding"))) {
    response.set_header("Content-Encoding", "br");
    send_bytes(response, asset->compressed, type);
    return;
  }
  auto plain = brotli_decompress(asset->compressed, asset->plain_length);
  if (!plain) {
    response.status = 500;
    response.set_content("This copy of Wendrosil is damaged: reinstall it.", "text/plain");
    return;
  }
  auto owner = std::make_shared<const std::string>(std::move(*plain));
  send_bytes(response, *owner, type, owner);
}

// A call's body is read whole into memory, so one that says it is larger than
// any command needs is refused before it is read, and so is one that doesn't
// say how long it is.
std::optional<std::string> body_refusal(const httplib::Request& request, const app_state::Command* command) {
  if (request.has_header("Transfer-Encoding")) return "A call must say how long it is.";
  if (request.get_header_value<std::uint64_t>("Content-Length") <= max_call_body()) return std::nullopt;
  if (command && app_state::takes_file_bytes(*command)) return lib::kFileTooLargeText;
  return "That call is too large to take.";
}

// The answer to a request that goes no further: from another host or site,
// without the token, or with a body larger than any call needs.
httplib::Server::HandlerResponse handled_before_routing(const httplib::Request& request, httplib::Response& response,
                                                        int port, const std::string& token,
                                                        const app_state::Commands& commands) {
  if (!host_allowed(request.get_header_value("Host"), port)) {
    response.status = 403;
    response.set_content("This server answers only its own address.", "text/plain");
    return httplib::Server::HandlerResponse::Handled;
  }
  if (!request.path.starts_with("/ipc/")) return httplib::Server::HandlerResponse::Unhandled;
  // A page of another origin may not call in, even with the token: browsers
  // send Origin on every cross-origin request and on same-origin POSTs.
  if (request.has_header("Origin") && !origin_allowed(request.get_header_value("Origin"), port)) {
    response.status = 403;
    response.set_content(json("This request comes from another site.").dump(), "application/json");
    return httplib::Server::HandlerResponse::Handled;
  }
  if (!token_matches(request, token)) {
    response.status = 401;
    response.set_content(json("This request isn't from the application's page.").dump(), "application/json");
    return httplib::Server::HandlerResponse::Handled;
  }
  GuardedServer::mark_authenticated();
  if (auto refusal = body_refusal(request, commands.find(httplib::detail::decode_url(request.path.substr(5), false)))) {
    response.status = 413;
    response.set_content(json(*refusal).dump(), "application/json");
    return httplib::Server::HandlerResponse::Handled;
  }
  return httplib::Server::HandlerResponse::Unhandled;
}

// SIGINT and SIGTERM stop the server. The handler only writes to a pipe (all a
// signal handler may safely do); a watcher thread does the stopping.
int signal_pipe[2] = {-1, -1};

void on_signal(int) {
  char byte = 1;
  [[maybe_unused]] auto written = ::write(signal_pipe[1], &byte, 1);
}

std::thread watch_signals() {
  if (signal_pipe[0] < 0 && ::pipe2(signal_pipe, O_CLOEXEC) != 0) return {};
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  return std::thread([] {
    char byte = 0;
    while (::read(signal_pipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    if (byte == 1) stop_serving();
  });
}

void stop_watching(std::thread& watcher) {
  if (!watcher.joinable()) return;
  char byte = 2;  // wakes the watcher without stopping anything
  [[maybe_unused]] auto written = ::write(signal_pipe[1], &byte, 1);
  watcher.join();
}

}  // namespace

std::size_t max_call_body() { return 4 * lib::kMaxFileBytes + 1024 * 1024; }

std::string serve_address(int port, const std::string& token) {
  return "http://127.0.0.1:" + std::to_string(port) + "/#token=" + token;
}

bool host_allowed(const std::string& host, int port) {
  std::string suffix = ":" + std::to_string(port);
  return host == "127.0.0.1" + suffix || host == "localhost" + suffix;
}

bool origin_allowed(const std::string& origin, int port) {
  return origin.starts_with("http://") && host_allowed(origin.substr(7), port);
}

void stop_serving() {
  if (auto* server = running_server.load()) server->stop();
  close_all_streams();
}

int serve(app_state::AppState& app, const app_state::Commands& commands, const ServeOptions& options) {
  if (sodium_init() < 0) return 1;
  GuardedServer server(options.limits);
  // Each connection holds a worker while it is open, an event stream for as
  // long as its tab: enough for the page's calls, its streams and the few
  // connections without the token that the server lets wait.
  server.new_task_queue = [] { return new httplib::ThreadPool(160); };
  server.set_payload_max_length(max_call_body());
  // Small answers on kept-alive connections: without this, Nagle's algorithm
  // and delayed acknowledgements add about 40 ms to every call.
  server.set_tcp_nodelay(true);
  server.set_keep_alive_max_count(1000);
  Bridge bridge(app, commands);
  PagePanels panels(app.events);
  const std::string token = random_token();
  int port = options.port;

  server.set_pre_routing_handler([&](const httplib::Request& request, httplib::Response& response) {
    auto refused = handled_before_routing(request, response, port, token, commands);
    // A refused request's body was not read, so its connection can't carry
    // another request: it closes after the answer, which says so.
    const bool has_body = request.has_header("Transfer-Encoding") ||
                          request.get_header_value<std::uint64_t>("Content-Length") > 0;
    if (refused == httplib::Server::HandlerResponse::Handled && has_body) {
      response.set_header("Connection", "close");
      GuardedServer::close_after_response();
    }
    return refused;
  });
  server.Get("/ipc/events", [&](const httplib::Request&, httplib::Response& response) { stream_events(app, response); });
  server.Post("/ipc/panel-answer", [&](const httplib::Request& request, httplib::Response& response) {
    answer_panel(panels, request, response);
  });
  server.Post("/ipc/(.+)", [&](const httplib::Request& request, httplib::Response& response) {
    answer_call(bridge, request, response);
  });
  server.Get("/.*", [&](const httplib::Request& request, httplib::Response& response) {
    serve_asset(request, response, app.config.content_security_policy);
  });

  if (port == 0) {
    port = server.bind_to_any_port("127.0.0.1");
  } else if (!server.bind_to_port("127.0.0.1", port)) {
    port = -1;
  }
  if (port < 0) {
    std::fprintf(stderr, "Couldn't listen on 127.0.0.1:%d.\n", options.port);
    return 1;
  }
  running_server = &server;
  app.file_panels = &panels;
  std::thread watcher = watch_signals();
  if (options.on_listening) options.on_listening(serve_address(port, token));
  bool ok = server.listen_after_bind();
  running_server = nullptr;
  app.file_panels = nullptr;  // the panels go with the server
  stop_watching(watcher);
  return ok ? 0 : 1;
}

}  // namespace shell
