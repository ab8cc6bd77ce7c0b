/*
 * The constructor installs a shell script as the handler of mailto links in the XDG folders, with
 * a desktop entry to describe it and a mimeapps list to choose it. When a link is opened, the
 * script leaves it in a record file, which wait_for_message polls for and hands to parse_mailto.
 * The destructor takes the files and the borrowed display setting away again.
 */
#include "testing/mail_app.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "testing/temp_home.hpp"

namespace testing_support {

namespace fs = std::filesystem;

namespace {

fs::path xdg_folder(const char* variable) {
  const char* value = std::getenv(variable);
  return value ? fs::path(value) : fs::path();
}

// Turns each %XX into its byte, so "a%20b" becomes "a b". A percent sign with fewer than two
// characters after it is kept as it stands; one followed by something other than hex digits makes
// std::stoi throw.
std::string percent_decoded(const std::string& text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

}  // namespace

MailtoMessage parse_mailto(const std::string& link) {
  MailtoMessage message;
  const size_t query = link.find('?');
  if (query == std::string::npos) return message;
  std::stringstream fields(link.substr(query + 1));
  std::string field;
  // Splitting comes before decoding, so an encoded & or = inside a value (%26, %3D) doesn't end
  // the field. Repeated "to" and "attach" fields add up, while a repeated subject or body replaces
  // the earlier one.
  while (std::getline(fields, field, '&')) {
    const size_t equals = field.find('=');
    const std::string name = field.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : percent_decoded(field.substr(equals + 1));
    if (name == "to") message.to.push_back(value);
    else if (name == "subject") message.subject = value;
    else if (name == "body") message.body = value;
    else if (name == "attach") message.attachments.push_back(value);
  }
  return message;
}

StandInMailApp::StandInMailApp() : folder_(make_temp_dir("mail-app")), record_(folder_ / "opened.txt") {
  const fs::path script = folder_ / "stand-in-mail";
  // The link is written under a temporary name and then renamed, so the record is complete as soon
  // as it exists; wait_for_message relies on that.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << record_.string() << ".tmp' && mv '" << record_.string()
                        << ".tmp' '" << record_.string() << "'\n";
  fs::permissions(script, fs::perms::owner_all);

  desktop_file_ = xdg_folder("XDG_DATA_HOME") / "applications" / "wendrosil-stand-in-mail.desktop";
  fs::create_directories(desktop_file_.parent_path());
  std::ofstream(desktop_file_) << "[Desktop Entry]\nType=Application\nName=Stand-in mail\nExec=" << script.string()
                               << " %u\nMimeType=x-scheme-handler/mailto;\n";
  mimeapps_ = xdg_folder("XDG_CONFIG_HOME") / "mimeapps.list";
  fs::create_directories(mimeapps_.parent_path());
  std::ofstream(mimeapps_) << "[Default Applications]\nx-scheme-handler/mailto=wendrosil-stand-in-mail.desktop\n";

  // The desktop opens mailto links with their handler only when it has a display.
  if (const char* display = std::getenv("DISPLAY")) saved_display_ = display;
  else setenv("DISPLAY", ":0", 1);
}

// An empty saved_display_ means the constructor set DISPLAY itself, so only then is it removed.
StandInMailApp::~StandInMailApp() {
  if (!saved_display_) unsetenv("DISPLAY");
  std::error_code ignored;
  fs::remove(desktop_file_, ignored);
  fs::remove(mimeapps_, ignored);
  fs::remove_all(folder_, ignored);
}

std::optional<MailtoMessage> StandInMailApp::wait_for_message(std::chrono::seconds timeout) const {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (!fs::exists(record_)) {
    if (std::chrono::steady_clock::now() > until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::ifstream in(record_);
  std::stringstream link;
  link << in.rdbuf();
  return parse_mailto(link.str());
}

}  // namespace testing_support
