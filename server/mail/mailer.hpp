#pragma once
// E-mails the server sends (its codes). Each one is written as a file into
// the outbox folder, where the operator or a test can read it, and, when a
// sendmail program is configured, handed to it as `PATH -t` (started
// directly, never through a shell).
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace mail {

struct Message {
  std::string to;  // a checked address: no line breaks
  std::string subject;
  std::string body;
  std::string code;  // on a line of its own at the end
  // The code opens something the server must not be able to open again (an
  // invitation): it goes to sendmail only, and the outbox copy says so in
  // its place.
  bool code_not_kept = false;
};

// What the outbox copy of a message whose code isn't kept shows instead.
inline constexpr const char* kCodeNotKept = "(The code went to sendmail only; the server keeps no copy of it.)";

// The outbox file's text: the To and Subject lines, a blank line, the body,
// a blank line and the code on a line of its own.
std::string outbox_text(const Message& message);

class Mailer {
 public:
  Mailer(std::filesystem::path outbox, std::optional<std::filesystem::path> sendmail);
  ~Mailer();
  Mailer(const Mailer&) = delete;
  Mailer& operator=(const Mailer&) = delete;

  // Writes the message into the outbox and starts its hand-over to sendmail,
  // which goes on in the background. False when the outbox couldn't be
  // written.
  bool send(const Message& message);

  // Waits until every hand-over to sendmail has ended.
  void wait_for_deliveries();

  const std::filesystem::path& outbox() const { return outbox_; }

 private:
  void deliver(std::string text);

  std::filesystem::path outbox_;
  std::optional<std::filesystem::path> sendmail_;
  std::mutex mutex_;
  std::condition_variable idle_;
  int deliveries_ = 0;
};

}  // namespace mail
