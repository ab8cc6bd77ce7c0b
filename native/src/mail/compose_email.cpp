#include "mail/compose_email.hpp"

#include "lib/text.hpp"
#include "mail/email_files.hpp"
#include "platform/email_app.hpp"

namespace mail {

using json = nlohmann::ordered_json;

std::vector<std::string> recipients_of(std::string_view to) {
  std::vector<std::string> addresses;
  size_t start = 0;
  while (start <= to.size()) {
    size_t comma = to.find(',', start);
    if (comma == std::string_view::npos) comma = to.size();
    auto address = lib::trim_white_space(to.substr(start, comma - start));
    if (!address.empty()) addresses.emplace_back(address);
    start = comma + 1;
  }
  return addresses;
}

namespace {

// A line break in a header field would start a header of the caller's making
// in the message ("Bcc: …"), which the user would never see.
bool has_line_break(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

lib::Result<json> compose_email(app_state::AppState& app, const lib::Args& args) {
  const std::string to = args.optional_text("to").value_or("");
  const std::string subject = args.text("subject");
  if (has_line_break(to) || has_line_break(subject)) return lib::fail(kLineBreakInHeaderText);
  platform::EmailDraft draft;
  draft.attachments.push_back(args.text("attachment"));
  for (auto& file : args.texts("more")) draft.attachments.push_back(std::move(file));
  // The page names the files, so it could name any file the user can read:
  // only a document's own PDF and the company's attachments may leave.
  for (const auto& file : draft.attachments)
    if (!may_go_with_email(app, file)) return lib::fail(kOnlyDocumentFilesText);
  if (!platform::has_email_app()) return lib::fail(kNoEmailAppText);

  draft.to = recipients_of(to);
  draft.subject = subject;
  // A mailto message is plain text; the HTML body has no way to the app.
  draft.body = args.text("body");
  if (auto opened = platform::open_email_draft(draft); !opened) return opened.failure();
  return json(nullptr);
}

}  // namespace mail
