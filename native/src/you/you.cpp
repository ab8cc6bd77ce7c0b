#include "you/you.hpp"

#include "lib/files.hpp"

namespace you {

nlohmann::json read_you_settings(const std::optional<std::filesystem::path>& data_folder) {
  if (!data_folder) return nlohmann::json::object();
  auto text = lib::read_text_file(*data_folder / "you.json");
  if (!text) return nlohmann::json::object();
  auto parsed = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object()) return nlohmann::json::object();
  return parsed;
}

}  // namespace you
