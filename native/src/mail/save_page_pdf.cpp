#include "mail/save_page_pdf.hpp"

#include <glib.h>

#include "app_state/app_state.hpp"
#include "mail/email_files.hpp"

namespace mail {

using json = nlohmann::ordered_json;

namespace {

// Letters (with the marks that belong to them) and digits of any script.
bool is_letter_or_digit(gunichar c) {
  switch (g_unichar_type(c)) {
    case G_UNICODE_LOWERCASE_LETTER:
    case G_UNICODE_MODIFIER_LETTER:
    case G_UNICODE_OTHER_LETTER:
    case G_UNICODE_TITLECASE_LETTER:
    case G_UNICODE_UPPERCASE_LETTER:
    case G_UNICODE_SPACING_MARK:
    case G_UNICODE_NON_SPACING_MARK:
    case G_UNICODE_DECIMAL_NUMBER:
    case G_UNICODE_LETTER_NUMBER:
    case G_UNICODE_OTHER_NUMBER:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string pdf_file_name(std::string_view file_name) {
  std::string name;
  const char* at = file_name.data();
  const char* end = at + file_name.size();
  while (at < end) {
    gunichar c = g_utf8_get_char_validated(at, end - at);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      name += '_';  // a byte that isn't UTF-8
      ++at;
      continue;
    }
    const char* next = g_utf8_next_char(at);
    if (is_letter_or_digit(c) || c == ' ' || c == '#' || c == '-' || c == '.' || c == '_')
      name.append(at, next);
    else
      name += '_';
    at = next;
  }
  while (name.ends_with(".pdf")) name.resize(name.size() - 4);
  return name + ".pdf";
}


lib::Result<json> save_page_pdf(app_state::AppState& app, const lib::Args& args) {
  // Browser mode has no window to print from: nothing is touched.
  app_state::Printer* printer = app.printer;
  if (!printer) return lib::fail(app_state::no_print_window_text);
  auto folder = email_folder(app);
  if (!folder) return folder.failure();
  std::error_code error;
  std::filesystem::create_directories(*folder, error);
  if (error) return lib::fail(error.message());
  const auto path = *folder / pdf_file_name(args.text("fileName"));
  // An earlier PDF of the same name must go first: left in place, it would
  // look complete to the page, which would attach it instead of the new one.
  std::filesystem::remove(path, error);
  if (error) return lib::fail("Couldn't replace " + path.filename().string() + ": " + error.message());
  if (auto handed = printer->save_pdf(path); !handed) return handed.failure();
  return json(path.string());
}

}  // namespace mail
