#pragma once
// The user's e-mail application, reached through the desktop: a new message
// is handed over as a mailto link (xdg-email), and the application shows it
// for the user to send. Nothing is sent from here.
#include <string>
#include <vector>

#include "lib/result.hpp"

namespace platform {

struct EmailDraft {
  std::vector<std::string> to;
  std::string subject;
  std::string body;  // plain text: mailto links carry no HTML
  std::vector<std::string> attachments;
};

// True when the desktop names an application for mailto links (or the
// MAILER variable names one).
bool has_email_app();

// The arguments of xdg-email for the draft, program name first. Each value is
// one argument: nothing passes through a shell.
std::vector<std::string> email_command(const EmailDraft& draft);

// Starts xdg-email and does not wait for the e-mail application; the failure
// is the system's text when it can't be started.
lib::Status open_email_draft(const EmailDraft& draft);

}  // namespace platform
