#pragma once

#include <filesystem>

namespace testing_support {

// Writes a P-256 key and a self-signed CA certificate for 127.0.0.1 and
// localhost, valid for a day: the loopback HTTPS stand-ins serve with it and
// their clients trust it through its file alone.
void make_test_certificate(const std::filesystem::path& key_file, const std::filesystem::path& cert_file);

}  // namespace testing_support
