#include "cipher/conversion.hpp"

#include "cipher/header.hpp"

namespace cipher {

namespace {

std::filesystem::path beside(const std::filesystem::path& path, const char* suffix) {
  return std::filesystem::path(path.string() + "." + suffix);
}

}  // namespace

void recover_conversion(const std::filesystem::path& path) {
  std::error_code ignored;
  const auto plain = beside(path, "plain");
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ignored)) &&
      read_company_header(plain).kind == HeaderRead::Kind::Plain)
    std::filesystem::rename(plain, path, ignored);
  std::filesystem::remove(beside(path, "encrypting"), ignored);
}

void remove_plain_leftover(const std::filesystem::path& path) {
  if (!read_company_header(path).has_header()) return;
  std::error_code ignored;
  std::filesystem::remove(beside(path, "plain"), ignored);
}

}  // namespace cipher
