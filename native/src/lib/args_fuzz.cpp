// Fuzzes the command argument reader: a call's JSON text goes through the
// bridge's reader and every command's argument check; whatever a check accepts
// must then read through the typed accessors without an exception. The
// commands taking Bytes read the text again with their byte arrays taken out
// as bytes, which must answer exactly as the plain read does.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/dispatch.hpp"
#include "lib/args.hpp"

namespace {

void require(bool holds) {
  if (!holds) __builtin_trap();
}

void read_accepted(const app_state::Command& command, const lib::Args& args) {
  for (const auto& spec : command.args) {
    switch (spec.type) {
      case lib::ArgType::Text: (void)args.optional_text(spec.key); break;
      case lib::ArgType::Integer: (void)args.optional_integer(spec.key); break;
      case lib::ArgType::Boolean: (void)args.optional_boolean(spec.key); break;
      case lib::ArgType::IntegerList: (void)args.integers(spec.key); break;
      case lib::ArgType::TextList: (void)args.texts(spec.key); break;
      case lib::ArgType::Bytes: (void)args.bytes(spec.key); break;
      default: (void)args.json(spec.key); break;
    }
  }
}

bool same_repeat(const std::optional<lib::RepeatedKey>& a, const std::optional<lib::RepeatedKey>& b) {
  if (!a || !b) return !a && !b;
  return a->argument == b->argument && a->field == b->field;
}

// The command's byte arrays read as bytes answer as the plain read's JSON does.
void compare_byte_read(std::string_view text, const app_state::Command& command, const lib::CallArgs& plain,
                       const lib::Status& plain_check) {
  lib::CallArgs streamed;
  require(lib::read_call_text(text, command.args, streamed));
  require(same_repeat(streamed.repeated, plain.repeated));
  auto checked = lib::check_args(command.name, command.args, streamed);
  require(checked.ok() == plain_check.ok());
  if (!checked) {
    require(checked.error() == plain_check.error());
    return;
  }
  const lib::Args streamed_args(streamed), plain_args(plain);
  read_accepted(command, streamed_args);
  for (const auto& spec : command.args) {
    if (spec.type != lib::ArgType::Bytes) continue;
    auto bytes = streamed_args.bytes(spec.key);
    auto expected = plain_args.bytes(spec.key);
    require(bytes.size() == std::min(expected.size(), lib::kMaxFileBytes + 1));
    require(std::equal(bytes.begin(), bytes.end(), expected.begin()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  lib::CallArgs call;
  const bool parsed = lib::read_call_text(text, {}, call);
  if (!parsed || !call.object.is_object()) return 0;
  for (const auto& command : app::command_table()) {
    auto checked = lib::check_args(command.name, command.args, call);
    if (checked) read_accepted(command, lib::Args(call));
    // A repeated key never gets through.
    require(!(call.repeated && checked));
    if (app_state::takes_file_bytes(command)) compare_byte_read(text, command, call, checked);
  }
  return 0;
}
