/*
 * Turns the bytes of a request head into a RequestHead, or into the status and sentence to refuse
 * it with. head_end finds where the head stops in a buffer; read_request_head takes the text up to
 * there, checks its size, cuts it into lines, reads the request line and then the header lines in
 * order. The small readers report failure as false or an empty optional, and read_request_head
 * picks the status. No state is kept between calls, so heads can be read on several threads at
 * once.
 */
#include "http/request_head.hpp"

#include <charconv>
#include <vector>

#include "api/texts.hpp"

namespace http {

namespace {

namespace texts = api::texts;

bool is_token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Empty text is no token, so a header line that starts with its colon is refused.
bool is_token(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!is_token_char(c)) return false;
  return true;
}

// A field value's bytes: visible characters, spaces, tabs and bytes above
// 0x7f; never a control character.
bool is_value(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte == 0x7f) return false;
  }
  return true;
}

// Changes ASCII letters only, whatever the locale, so header names compare the same everywhere.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX decoded (and "+" as a space in a query); none for a broken escape or
// a decoded NUL.
std::optional<std::string> decoded(std::string_view text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Both digits must be there: in "a%2" the escape starts at 1, and 1 + 2 reaches the size, 3.
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = hex_digit(text[i + 1]);
      const int low = hex_digit(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      // "%2D" gives 2 * 16 + 13 = 45, a "-". The result isn't looked at again, so "%252F" becomes
      // "%2F" and not a slash.
      c = static_cast<char>(high * 16 + low);
      if (c == '\0') return std::nullopt;
      i += 2;
    } else if (c == '+' && plus_is_space) {
      c = ' ';
    }
    out += c;
  }
  return out;
}

// Splits at "&" and "=" before decoding, so an escaped "%26" or "%3D" stays inside its name or
// value. Empty pairs, as in "a=1&&b=2", are skipped, and a name without "=" gets an empty value.
bool read_query(std::string_view text, std::map<std::string, std::string>& query) {
  while (!text.empty()) {
    const std::size_t amp = text.find('&');
    const std::string_view pair = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    if (pair.empty()) continue;
    const std::size_t equals = pair.find('=');
    auto name = decoded(pair.substr(0, equals), true);
    auto value = decoded(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1), true);
    if (!name || !value) return false;
    // emplace leaves an existing name alone: "after=3&after=9" keeps 3.
    query.emplace(std::move(*name), std::move(*value));
  }
  return true;
}

// "METHOD /target HTTP/1.x"
bool read_request_line(std::string_view line, RequestHead& head) {
  const std::size_t first = line.find(' ');
  if (first == std::string_view::npos) return false;
  const std::size_t second = line.find(' ', first + 1);
  // Exactly two spaces are allowed, so a doubled space between method and target is refused rather
  // than read as an empty target.
  if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos) return false;
  const std::string_view method = line.substr(0, first);
  const std::string_view target = line.substr(first + 1, second - first - 1);
  const std::string_view version = line.substr(second + 1);
  if (!is_token(method) || target.empty() || target.front() != '/') return false;
  // Control characters, spaces and bytes from 0x7f up have to come as escapes in a target.
  for (char c : target)
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f) return false;
  // HTTP/1.0 closes after the answer unless a Connection header read later says otherwise;
  // HTTP/1.1 keeps the default of staying open.
  if (version == "HTTP/1.0")
    head.keep_alive = false;
  else if (version != "HTTP/1.1")
    return false;
  head.method = std::string(method);
  // The query is cut off before the path is decoded, so "%3F" in a path stays part of the path.
  const std::size_t question = target.find('?');
  auto path = decoded(target.substr(0, question), false);
  if (!path) return false;
  head.path = std::move(*path);
  return question == std::string_view::npos || read_query(target.substr(question + 1), head.query);
}

std::optional<std::uint64_t> length_of(std::string_view text) {
  // Eighteen digits stay below 10^18, which fits in 64 bits, so a longer number is refused before
  // it could overflow.
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::uint64_t value = 0;
  // For an unsigned type from_chars takes no sign, so "-1" fails, and the check of `end` refuses
  // "12a", where reading stops early.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

ReadHead refused(int status, const char* text) { return {std::nullopt, {status, text}}; }

}  // namespace

// The four bytes of the blank line count as part of the head: "GET / HTTP/1.0" is 14 bytes long,
// so its head ends at 18.
std::optional<std::size_t> head_end(std::string_view buffer) {
  const std::size_t found = buffer.find("\r\n\r\n");
  if (found == std::string_view::npos) return std::nullopt;
  return found + 4;
}

ReadHead read_request_head(std::string_view text) {
  if (text.size() > kLongestHead) return refused(431, texts::kHeadersTooLarge);
  if (text.size() < 4 || text.substr(text.size() - 4) != "\r\n\r\n") return refused(400, texts::kRequestNotReadable);
  // Dropping the last "\r\n" also keeps the blank line from becoming an empty header line, and
  // means the search in the loop finds an end every time.
  text.remove_suffix(2);  // every line now ends in "\r\n"
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
  // The one extra line is the request line.
  if (lines.empty() || lines.size() > kMostHeaderLines + 1) return refused(431, texts::kHeadersTooLarge);
  // A line feed or carriage return alone is read differently by different
  // readers: none is taken.
  for (std::string_view line : lines)
    if (line.find('\n') != std::string_view::npos || line.find('\r') != std::string_view::npos)
      return refused(400, texts::kRequestNotReadable);

  RequestHead head;
  if (!read_request_line(lines[0], head)) return refused(400, texts::kRequestNotReadable);
  bool seen_length = false;
  bool seen_authorization = false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const std::size_t colon = line.find(':');
    // A folded line (starting with white space) or a name with white space
    // before its colon is no header line.
    if (colon == std::string_view::npos || !is_token(line.substr(0, colon))) return refused(400, texts::kRequestNotReadable);
    const std::string name = lower(line.substr(0, colon));
    const std::string_view value = trimmed(line.substr(colon + 1));
    if (!is_value(value)) return refused(400, texts::kRequestNotReadable);
    if (name == "content-length") {
      auto length = length_of(value);
      // A second length is refused even when it equals the first.
      if (!length || seen_length) return refused(400, texts::kRequestNotReadable);
      seen_length = true;
      head.content_length = *length;
    } else if (name == "transfer-encoding") {
      return refused(411, texts::kSayTheLength);
    } else if (name == "authorization") {
      if (seen_authorization) return refused(400, texts::kRequestNotReadable);
      seen_authorization = true;
      head.authorization = std::string(value);
    } else if (name == "expect") {
      if (lower(value) != "100-continue") return refused(417, texts::kUnknownExpectation);
      head.expects_continue = true;
    } else if (name == "connection") {
      const std::string options = lower(value);
      // "close" wins when both options are given. With several Connection lines, the last one
      // naming either option decides.
      if (options.find("close") != std::string::npos) head.keep_alive = false;
      else if (options.find("keep-alive") != std::string::npos) head.keep_alive = true;
    }
  }
  // The refusal here still holds its default status of 400, so a caller has to look at `head` to
  // tell success from refusal.
  return {std::move(head), {}};
}

}  // namespace http
