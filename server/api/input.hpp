#pragma once
// Reading what a request sends: e-mail addresses, names and plain fields.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace api {

// White space (Unicode's) trimmed at both ends, then every letter in lower
// case by Unicode's full mapping: the form accounts are kept and found in,
// the same the client gives the login key's salt. Empty when the text isn't
// valid UTF-8.
std::string normalized_email(std::string_view email);

// Whether a normalized address can be one: a part before and after one "@",
// no white space or control characters, at most 254 bytes.
bool plausible_email(const std::string& email);

// The text trimmed of white space; none when, trimmed, it is empty, longer
// than `longest` characters, or holds control characters (line breaks and
// tabs only when `several_lines`) or invalid UTF-8.
std::optional<std::string> clean_text(std::string_view text, std::size_t longest, bool several_lines = false);

// Whether JSON text stays within `deepest` levels of arrays and objects and
// `most_values` values, looked at without parsing it (so a body built to
// make the parser deep or its value large costs nothing but this pass).
// Whether the text is JSON at all is the parser's to say.
bool within_json_bounds(std::string_view text, int deepest, std::size_t most_values);

// The field's text when it is a JSON text; none otherwise.
std::optional<std::string> text_field(const nlohmann::json& body, const char* key);
// The field's text trimmed; empty when missing, not a text or blank.
std::string trimmed_field(const nlohmann::json& body, const char* key);

}  // namespace api
