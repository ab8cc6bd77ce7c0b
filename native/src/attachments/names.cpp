/*
 * Builds the readable parts of attachment paths from free text, dates, transaction kinds and
 * amounts in cents. Cutting and cleaning step through the text with `code_point_at`, so a valid
 * UTF-8 character is never split and broken bytes still move the loops forward. Kinds are looked
 * up in one constant table, with a general word for those not listed. `transaction_base_name`
 * doesn't clean what it joins, so a slash in a payee survives until the result goes through
 * `clean_name_part`. Functions that return a view of their argument need the caller to keep that
 * text alive.
 */
#include "attachments/names.hpp"

#include <glib.h>

#include <array>
#include <utility>

#include "lib/text.hpp"

namespace attachments {

namespace {

// All ASCII, which is why `clean_name_part` looks here only for codes below 128 and can narrow
// them to `char`.
constexpr std::string_view kUnsafeCharacters = "/\\:*?\"<>|";

// The code point starting at `i` of valid UTF-8, and its length; a byte that
// doesn't start a valid sequence counts as one character of its own.
std::pair<std::uint32_t, std::size_t> code_point_at(std::string_view text, std::size_t i) {
  // `i` must be inside the text. GLib answers -1 for an invalid sequence and -2 for one cut off at
  // the end or a zero byte; all of these advance by one byte.
  gunichar code = g_utf8_get_char_validated(text.data() + i, static_cast<gssize>(text.size() - i));
  if (code == static_cast<gunichar>(-1) || code == static_cast<gunichar>(-2))
    return {static_cast<unsigned char>(text[i]), 1};
  // With a null buffer this only counts the bytes. Validation refuses overlong forms, so the count
  // equals the length in `text`.
  return {code, static_cast<std::size_t>(g_unichar_to_utf8(code, nullptr))};
}

// The ASCII controls, DEL (127) and the C1 range up to 159.
bool is_control(std::uint32_t code) { return code < 32 || (code >= 127 && code <= 159); }

std::string_view trim_dots(std::string_view text) {
  while (!text.empty() && text.front() == '.') text.remove_prefix(1);
  while (!text.empty() && text.back() == '.') text.remove_suffix(1);
  return text;
}

struct KindNames {
  std::string_view kind, folder, label;
};

// `kind` must match exactly, case included. The strings are literals, so views handed out from
// here stay valid for the whole run.
constexpr std::array<KindNames, 13> kKinds{{
    {"bill", "Bills", "Bill"},
    {"bill_payment", "Bill payments", "Bill payment"},
    {"refund", "Refunds", "Refund"},
    {"vendor_credit", "Vendor credits", "Vendor credit"},
    {"vendor_refund", "Vendor refunds", "Vendor refund"},
    {"expense", "Expenses", "Expense"},
    {"deposit", "Deposits", "Deposit"},
    {"journal", "Journal entries", "Journal entry"},
    {"invoice", "Invoices", "Invoice"},
    {"payment", "Payments received", "Payment"},
    {"transfer", "Transfers", "Transfer"},
    {"card_credit", "Credit card credits", "Credit card credit"},
    {"credit_memo", "Credit memos", "Credit memo"},
}};

const KindNames* names_of(std::string_view kind) {
  for (const auto& names : kKinds)
    if (names.kind == kind) return &names;
  return nullptr;
}

}  // namespace

std::string clean_name_part(std::string_view text) {
  std::string replaced;
  for (std::size_t i = 0; i < text.size();) {
    auto [code, length] = code_point_at(text, i);
    // A stray byte is judged by its own value: 0x85 falls in the control range and becomes "-",
    // while 0xE9 is copied through unchanged.
    if (is_control(code) || (code < 128 && kUnsafeCharacters.find(static_cast<char>(code)) != std::string_view::npos))
      replaced.push_back('-');
    else
      replaced.append(text.substr(i, length));
    i += length;
  }
  // Control characters are gone by now, so Unicode white space here is what
  // GLib's g_unichar_isspace takes for space as well. Blanks and dots come off
  // the ends until neither is left there, so no piece is ever "." or ".."
  // (". .. ." would otherwise leave "..", a step out of its folder).
  std::string_view cleaned = replaced;
  // Every pass can only shorten the view, so the loop ends. For ". .. ." the first pass leaves
  // ".." and the second leaves nothing, which becomes "Other".
  for (std::string_view before; before != cleaned;) {
    before = cleaned;
    cleaned = lib::trim_white_space(trim_dots(lib::trim_white_space(cleaned)));
  }
  // Copied into a new string because `cleaned` points into the local `replaced`.
  return cleaned.empty() ? "Other" : std::string(cleaned);
}

std::string_view kind_folder_name(std::string_view kind) {
  const KindNames* names = names_of(kind);
  return names ? names->folder : "Other";
}

std::string_view kind_file_label(std::string_view kind) {
  const KindNames* names = names_of(kind);
  return names ? names->label : "Transaction";
}

// Counts code points, so a letter followed by a separate combining accent counts as two.
std::string_view first_characters(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t taken = 0; end < text.size() && taken < count; ++taken) end += code_point_at(text, end).second;
  return text.substr(0, end);
}

// A character that would cross the limit is left out whole: "éé" with a limit of 3 gives the first
// "é", 2 bytes.
std::string_view first_bytes(std::string_view text, std::size_t limit) {
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t next = end + code_point_at(text, end).second;
    if (next > limit) break;
    end = next;
  }
  return text.substr(0, end);
}

std::vector<std::string> dated_folder_parts(std::string label, std::string_view date) {
  std::vector<std::string> parts{std::move(label)};
  // Counted in bytes: "2025-01" is just long enough, while "2025-1" gives the label alone. The
  // digits themselves aren't checked.
  if (date.size() < 7) return parts;
  std::string_view year = first_characters(date, 4);
  // Characters six and seven: for "2025-03-14" the prefix "2025-03" loses its first 5 bytes and
  // leaves "03". The shorter prefix is never longer than the other, so `substr` stays in range.
  std::string_view month = first_characters(date, 7).substr(first_characters(date, 5).size());
  parts.emplace_back(year);
  parts.emplace_back(month);
  return parts;
}

std::string transaction_base_name(std::string_view date, const std::optional<std::string>& payee, std::string_view kind,
                                  const std::optional<std::string>& reference, std::int64_t cents) {
  std::string_view who = payee ? lib::trim_white_space(*payee) : std::string_view();
  // A missing payee and a blank one both fall back to the kind's label.
  if (who.empty()) who = kind_file_label(kind);
  std::string name(date);
  name += ' ';
  // Trimmed again because the cut at 60 may fall just after a space.
  name += lib::trim_white_space(first_characters(who, 60));
  if (reference) {
    std::string_view trimmed = lib::trim_white_space(*reference);
    if (!trimmed.empty()) {
      name += ' ';
      name += first_characters(trimmed, 30);
    }
  }
  // The magnitude as unsigned, so the most negative amount has one too.
  std::uint64_t magnitude = cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  std::string hundredths = std::to_string(magnitude % 100);
  // 8620 gives "86" and "20"; 5 gives "0" and "5", padded to "0.05".
  name += ' ' + std::to_string(magnitude / 100) + '.' + (hundredths.size() < 2 ? "0" : "") + hundredths;
  return name;
}

std::string extension_of(std::string_view name) {
  std::size_t dot = name.rfind('.');
  // In ".." the last dot is at index 1, so the test for a leading dot doesn't catch it and the
  // name is compared outright.
  if (dot == std::string_view::npos || dot == 0 || name == "..") return {};
  std::string_view extension = name.substr(dot + 1);
  // Full Unicode lower-casing where the text is UTF-8; other bytes stay.
  if (!g_utf8_validate(extension.data(), static_cast<gssize>(extension.size()), nullptr))
    return "." + std::string(extension);
  // GLib allocates the result, which may differ in byte length; it is copied before `g_free`.
  gchar* lower = g_utf8_strdown(extension.data(), static_cast<gssize>(extension.size()));
  std::string answer = "." + std::string(lower);
  g_free(lower);
  return answer;
}

std::string stem_of(std::string_view name) {
  std::size_t dot = name.rfind('.');
  // The same condition as in `extension_of`; the two must agree, so that stem plus extension gives
  // the name back apart from letter case.
  if (dot == std::string_view::npos || dot == 0 || name == "..") return std::string(name);
  return std::string(name.substr(0, dot));
}

}  // namespace attachments
