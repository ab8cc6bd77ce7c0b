/*
 * Runs the account service and its HTTPS listener inside the test process and reads back the mail
 * it sends. The constructor builds the store, mailer, service, certificate and listener in that
 * order, because the later ones are handed the earlier ones, then serves on a thread of its own.
 * Mail lands as text files in an outbox folder, which is read from disk again at each call, so a
 * test finds a code as soon as its file is there. The destructor ends the serving thread before
 * the members it uses are destroyed.
 */
#include "testing/test_server.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "security/secrets.hpp"
#include "testing/temp_home.hpp"

namespace server_testing {

// Tests hash login keys in 1 MiB: they check which hash is kept and when it
// is compared, not what a hash costs, and at 64 MiB hashing took four fifths
// of the route tests' time. ServerPasswords checks the server's own cost.
security::PasswordHasher& shared_hasher() {
  static security::PasswordHasher hasher = [] {
    security::start_crypto();
    return security::PasswordHasher(security::usable_processors(), 1);
  }();
  return hasher;
}

std::vector<OutboxMail> read_outbox(const std::filesystem::path& outbox) {
  std::vector<std::filesystem::path> files;
  // Throws when the folder doesn't exist. Names that start with a dot are skipped, as is whatever
  // lacks the .txt extension.
  for (const auto& entry : std::filesystem::directory_iterator(outbox))
    if (entry.path().extension() == ".txt" && entry.path().filename().string()[0] != '.') files.push_back(entry.path());
  // A directory is listed in no particular order; oldest first holds because the file names sort
  // by age.
  std::sort(files.begin(), files.end());
  std::vector<OutboxMail> mails;
  for (const auto& file : files) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    OutboxMail mail;
    mail.text = text.str();
    std::istringstream lines(mail.text);
    std::string line;
    while (std::getline(lines, line)) {
      // The first match wins, so a body line that starts with "To: " can't replace the header. The
      // code works the other way round: each non-empty line overwrites it, which leaves the last
      // one.
      if (line.rfind("To: ", 0) == 0 && mail.to.empty()) mail.to = line.substr(4);
      if (line.rfind("Subject: ", 0) == 0 && mail.subject.empty()) mail.subject = line.substr(9);
      if (!line.empty()) mail.code = line;
    }
    mails.push_back(mail);
  }
  return mails;
}

security::PasswordHasher& full_cost_hasher() {
  static security::PasswordHasher hasher = [] {
    security::start_crypto();
    return security::PasswordHasher(security::usable_processors());
  }();
  return hasher;
}

TestServer::TestServer(Backend backend, api::Settings settings, security::PasswordHasher* hasher,
                       http::ListenerLimits limits)
    : folder_(testing_support::make_temp_dir("server")) {
  security::start_crypto();
  store_ = fresh_store(backend, folder_);
  mailer_ = std::make_unique<mail::Mailer>(folder_ / "outbox", std::nullopt);
  service_ = std::make_unique<api::Service>(*store_, *mailer_, hasher ? *hasher : shared_hasher(), [this] { return now_ms(); }, settings);
  const tls::Made made = tls::self_signed_in(folder_, "127.0.0.1");
  if (!made.error.empty()) throw std::runtime_error(made.error);
  certificate_ = made.files;
  listener_ = std::make_unique<http::Listener>(*service_, certificate_, 64, limits);
  const int port = listener_->bind("127.0.0.1", 0);
  if (port <= 0) throw std::runtime_error("the test server couldn't listen");
  url_ = http::address_text("127.0.0.1", port);
  thread_ = std::thread([this] {
    listener_->serve();
    serving_ended_ = true;
  });
}

TestServer::~TestServer() {
  // A stop before the listener has started serving finds nothing to stop.
  while (!serving_ended_) {
    // Asked again every 5 ms until the thread reports that serve() has returned; only then can the
    // join finish.
    listener_->stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  thread_.join();
}

HttpsClient TestServer::client() const { return HttpsClient(url_, certificate_.cert); }

std::vector<OutboxMail> TestServer::outbox() const { return read_outbox(folder_ / "outbox"); }

std::string TestServer::newest_code(const std::string& email) const {
  std::string code;
  for (const auto& mail : outbox())
    if (mail.to == email) code = mail.code;
  return code;
}

}  // namespace server_testing
