/*
 * Works out where a company's files belong from the path the user chose. For a new company the
 * extension is settled first and the folder second, since the folder takes its name from the
 * finished file name. Only company_folder_path touches the disk.
 */
#include "company/company_paths.hpp"

#include <system_error>

#include "company/connect.hpp"
#include "lib/file_names.hpp"

namespace company {

namespace fs = std::filesystem;

fs::path with_company_extension(const fs::path& path) {
  const std::string name = lib::file_name_of(path);
  if (name.empty()) return path;
  const auto dot = name.rfind('.');
  // A leading dot is part of the name: ".books" becomes ".books.wendrosil", while "Acme.txt"
  // becomes "Acme.wendrosil".
  const bool has_extension = dot != std::string::npos && dot != 0;
  if (has_extension && name.substr(dot + 1) == kCompanyExtension) return path;
  const std::string stem = has_extension ? name.substr(0, dot) : name;
  return path.parent_path() / (stem + "." + kCompanyExtension);
}

lib::Result<fs::path> company_folder_path(const fs::path& path) {
  if (auto full = lib::require_full_path(path); !full) return full.failure();
  const std::string name = lib::file_name_of(path);
  const fs::path folder = path.parent_path();
  if (name.empty() || folder.empty()) return path;
  const std::string stem = lib::stem_of(name);
  // "/Books/Acme/Acme.wendrosil" stays as it is; "/Books/Acme.wendrosil" moves to
  // "/Books/Acme/Acme.wendrosil".
  if (lib::file_name_of(folder) == stem) return path;
  const fs::path own_folder = folder / stem;
  std::error_code error;
  const auto status = fs::symlink_status(own_folder, error);
  if (!fs::exists(status)) {
    fs::create_directories(own_folder, error);
    if (error) return lib::fail("Couldn't make the company's folder: " + error.message());
    return own_folder / name;
  }
  // An existing folder is used only when it holds nothing at all.
  if (fs::is_directory(fs::status(own_folder, error)) && !error) {
    fs::directory_iterator entries(own_folder, error);
    // An iterator that starts at the end has found no entry. A folder left empty by an earlier
    // attempt can so be used again.
    if (!error && entries == fs::directory_iterator()) return own_folder / name;
  }
  return lib::fail("There's already a \"" + stem + "\" folder there. Choose a different name or place.");
}

fs::path attachments_folder(const fs::path& company_path) {
  auto stem = lib::file_stem(company_path);
  if (!stem || !lib::is_valid_utf8(*stem)) stem = "company";
  return company_path.parent_path() / (*stem + " attachments");
}

}  // namespace company
