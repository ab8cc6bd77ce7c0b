/*
 * Turns a blocking call for file paths into an event sent to the page and an answer that comes
 * back on another thread. The save and open calls build a request and give it to ask_page, which
 * stores a fresh id, emits the event and sleeps on changed_ until an answer, the timeout or the
 * destructor ends the wait. The id, the answered flag and the paths are shared under mutex_, and a
 * set open_id_ is what keeps a second panel out.
 */
#include "shell/page_panels.hpp"

#include <sodium.h>

namespace shell {

using json = nlohmann::ordered_json;

namespace {

constexpr const char* busy_text = "A file panel is already open. Finish with it first.";
constexpr const char* no_page_text = "The file panel couldn't be shown because the page isn't listening.";
constexpr const char* stale_text = "That file panel is no longer open.";
constexpr const char* malformed_text = "The file panel's answer isn't valid.";

// Long enough that it can't be guessed; it is only good for one answer.
std::string one_time_id() {
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  // Two digits for each byte and the closing null: 16 bytes need 33 characters.
  char hex[sizeof bytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

bool same_id(const std::string& a, const std::string& b) {
  // The lengths must match first, because sodium_memcmp reads a.size() bytes from both texts. It
  // takes the same time wherever they differ.
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// {id: text, paths: null or a list of texts}.
bool well_formed(const json& body) {
  if (!body.is_object()) return false;
  auto id = body.find("id");
  auto paths = body.find("paths");
  if (id == body.end() || !id->is_string() || paths == body.end()) return false;
  if (paths->is_null()) return true;
  if (!paths->is_array()) return false;
  for (const auto& path : *paths)
    if (!path.is_string()) return false;
  return true;
}

}  // namespace

PagePanels::PagePanels(app_state::Events& events, std::chrono::milliseconds patience) : events_(events), patience_(patience) {
  // Already started by the server; a failure here would have stopped it.
  [[maybe_unused]] int started = sodium_init();
}

PagePanels::~PagePanels() {
  std::unique_lock lock(mutex_);
  closing_ = true;
  changed_.notify_all();
  // A waiting ask_page still uses the mutex and the fields, so they must outlive it. With no panel
  // open this returns at once.
  changed_.wait(lock, [this] { return !open_id_; });
}

lib::Result<std::optional<std::vector<std::string>>> PagePanels::ask_page(const json& request) {
  std::unique_lock lock(mutex_);
  if (closing_) return std::optional<std::vector<std::string>>();
  if (open_id_) return lib::fail(busy_text);
  std::string id = one_time_id();
  open_id_ = id;
  answered_ = false;
  paths_.reset();
  json event = {{"id", id}};
  event.update(request);
  // The event goes out under the lock, so no answer can arrive before the
  // panel is recorded as open. The event sinks only queue it.
  bool delivered = events_.emit("panel-request", event);
  if (delivered)
    changed_.wait_for(lock, patience_, [this] { return answered_ || closing_; });
  // A timeout, a closing destructor and an answer of null all end up as nullopt here. An answer
  // that came in before closing is still handed over.
  std::optional<std::vector<std::string>> paths = answered_ ? std::move(paths_) : std::nullopt;
  open_id_.reset();
  changed_.notify_all();  // a closing destructor waits for this
  if (!delivered) return lib::fail(no_page_text);
  return paths;
}

lib::Status PagePanels::answer(const json& body) {
  // Checked before the lock and before body["id"] and body["paths"] are read, as indexing a const
  // object needs the key to exist.
  if (!well_formed(body)) return lib::fail(malformed_text);
  std::lock_guard lock(mutex_);
  // answered_ covers the time between an accepted answer and the waiter waking up, while open_id_
  // is still set.
  if (!open_id_ || answered_ || !same_id(*open_id_, body["id"].get<std::string>())) return lib::fail(stale_text);
  answered_ = true;
  if (!body["paths"].is_null()) paths_ = body["paths"].get<std::vector<std::string>>();
  changed_.notify_all();
  return {};
}

lib::Result<std::optional<std::string>> PagePanels::save(const app_state::SavePanelRequest& request) {
  auto chosen = ask_page({{"kind", "save"},
                          {"fileName", request.file_name},
                          {"filterName", request.filter_name},
                          {"extensions", request.extensions},
                          {"multiple", false}});
  if (!chosen) return chosen.failure();
  // An empty list counts as cancelled too, so front() below has an element to read.
  if (!*chosen || (*chosen)->empty()) return std::optional<std::string>();
  return std::optional<std::string>((*chosen)->front());
}

lib::Result<std::vector<std::string>> PagePanels::open(const app_state::OpenPanelRequest& request) {
  // Without a filter name the key is still sent, with null as its value.
  json filter_name = request.filter_name ? json(*request.filter_name) : json(nullptr);
  auto chosen = ask_page({{"kind", "open"},
                          {"fileName", nullptr},
                          {"filterName", filter_name},
                          {"extensions", request.extensions},
                          {"multiple", request.multiple}});
  if (!chosen) return chosen.failure();
  return *chosen ? std::move(**chosen) : std::vector<std::string>();
}

}  // namespace shell
