#include "you/you.hpp"

#include "lib/files.hpp"

namespace you {

nlohmann::ordered_json read_you_settings(const std::optional<std::filesystem::path>& data_folder) {
  if (!data_folder) return nlohmann::ordered_json::object();
  auto text = lib::read_text_file(*data_folder / "you.json");
  if (!text) return nlohmann::ordered_json::object();
  auto parsed = nlohmann::ordered_json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object()) return nlohmann::ordered_json::object();
  return parsed;
}

}  // namespace you
