#pragma once
// A stand-in mail application for tests: a small script registered as the
// desktop's handler of mailto links in the test's own XDG folders, which
// writes down the link it is opened with. xdg-email reaches it the way it
// reaches a real e-mail application.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct MailtoMessage {
  std::vector<std::string> to;
  std::string subject;
  std::string body;
  std::vector<std::string> attachments;
};

// The fields of a mailto link as xdg-email writes it ("mailto:?subject=…&to=…").
MailtoMessage parse_mailto(const std::string& link);

class StandInMailApp {
 public:
  // Registers the handler in $XDG_DATA_HOME and $XDG_CONFIG_HOME.
  StandInMailApp();
  ~StandInMailApp();
  StandInMailApp(const StandInMailApp&) = delete;
  StandInMailApp& operator=(const StandInMailApp&) = delete;

  // The message of the link the app was opened with, waiting for it.
  std::optional<MailtoMessage> wait_for_message(std::chrono::seconds timeout = std::chrono::seconds(20)) const;

 private:
  std::filesystem::path folder_;
  std::filesystem::path record_;
  std::filesystem::path desktop_file_;
  std::filesystem::path mimeapps_;
  std::optional<std::string> saved_display_;
};

}  // namespace testing_support
