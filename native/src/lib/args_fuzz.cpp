// Fuzzes the command argument reader: a call's JSON text goes through the
// bridge's parse and every command's argument check; whatever a check accepts
// must then read through the typed accessors without an exception.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lib/args.hpp"
#include "lib/dispatch.hpp"

namespace {

void read_accepted(const lib::Command& command, const lib::CallArgs& call) {
  const lib::Args args(call.object);
  for (const auto& spec : command.args) {
    switch (spec.type) {
      case lib::ArgType::Text: (void)args.optional_text(spec.key); break;
      case lib::ArgType::Integer: (void)args.optional_integer(spec.key); break;
      case lib::ArgType::Boolean: (void)args.optional_boolean(spec.key); break;
      case lib::ArgType::IntegerList: (void)args.integers(spec.key); break;
      case lib::ArgType::TextList: (void)args.texts(spec.key); break;
      default: (void)args.json(spec.key); break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lib::CallArgs call;
  call.object = lib::parse_call_text(std::string_view(reinterpret_cast<const char*>(data), size), call.repeated);
  if (call.object.is_discarded() || !call.object.is_object()) return 0;
  for (const auto& command : lib::command_table()) {
    auto checked = lib::check_args(command.name, command.args, call);
    if (checked) read_accepted(command, call);
    // A repeated key never gets through.
    if (call.repeated && checked) __builtin_trap();
  }
  return 0;
}
