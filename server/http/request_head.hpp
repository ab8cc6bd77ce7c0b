#pragma once
// Reading an HTTP/1.1 request's head (its request line and header lines, up
// to the blank line) into the few things the server acts on. It is strict:
// anything a client of this server never sends, and anything two readers
// could read two ways (a length given twice, a body in chunks, a folded
// header line, a bare line feed), is refused rather than guessed at.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace http {

// The longest head read, and the most header lines in it.
inline constexpr std::size_t kLongestHead = 16 * 1024;
inline constexpr std::size_t kMostHeaderLines = 100;

struct RequestHead {
  std::string method;
  std::string path;  // decoded, without the query
  std::map<std::string, std::string> query;  // decoded; the first of a name given twice
  std::string authorization;  // empty when none
  std::uint64_t content_length = 0;
  bool expects_continue = false;  // "Expect: 100-continue"
  bool keep_alive = true;
};

// Why a head was refused: the status and the sentence to answer with.
struct HeadRefusal {
  int status = 400;
  const char* text = "";
};

struct ReadHead {
  std::optional<RequestHead> head;
  HeadRefusal refusal;  // when there is no head
};

// `text` is the head up to and including its blank line ("\r\n\r\n").
ReadHead read_request_head(std::string_view text);

// Where the head in `buffer` ends (just past its blank line); none while
// the blank line hasn't arrived.
std::optional<std::size_t> head_end(std::string_view buffer);

}  // namespace http
