/*
 * Checks the command-line parser alone: the tests pass arguments through parse and inspect the
 * resulting CommandLine, so no window, server or configuration is started. Refusals are compared
 * with their exact text, so a change of wording has to be made here too. The account server test
 * also writes a small file to the temporary folder, because the parser reads the certificate file
 * it is given.
 */
#include "app/run.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Builds an argv as a program receives it: a name at index 0, which the parser skips, and a
// closing null that argc doesn't count. Storage is filled before the pointers are taken, since
// growing it later could move the strings.
app::CommandLine parse(std::initializer_list<const char*> arguments) {
  std::vector<std::string> storage{"wendrosil"};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& argument : storage) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return app::parse_command_line(static_cast<int>(storage.size()), argv.data());
}

TEST(RunTest, NoArgumentsOpensTheWindow) {
  auto line = parse({});
  EXPECT_FALSE(line.serve);
  EXPECT_EQ(line.port, 0);
  EXPECT_TRUE(line.files.empty());
  EXPECT_FALSE(line.error);
}

TEST(RunTest, ServeWithAndWithoutAPort) {
  auto any_port = parse({"--serve"});
  EXPECT_TRUE(any_port.serve);
  // 0 means that no port was given; it can't come from the command line, as parse_port refuses it.
  EXPECT_EQ(any_port.port, 0);
  EXPECT_FALSE(any_port.error);

  auto fixed = parse({"--serve", "--port", "8123"});
  EXPECT_TRUE(fixed.serve);
  EXPECT_EQ(fixed.port, 8123);
  EXPECT_FALSE(fixed.error);

  auto port_first = parse({"--port", "65535", "--serve"});
  EXPECT_TRUE(port_first.serve);
  EXPECT_EQ(port_first.port, 65535);
}

TEST(RunTest, BadPortIsAnError) {
  // "--port" takes the next argument whatever it looks like, so "-1" and the empty text are judged
  // as ports, not as an option or a file.
  for (auto bad : {"0", "65536", "-1", "80a", "", "http", "99999999999"}) {
    auto line = parse({"--serve", "--port", bad});
    ASSERT_TRUE(line.error) << '"' << bad << '"';
    EXPECT_EQ(*line.error, "The port must be a number from 1 to 65535.") << bad;
  }
  auto missing = parse({"--serve", "--port"});
  ASSERT_TRUE(missing.error);
  EXPECT_EQ(*missing.error, "The port must be a number from 1 to 65535.");
}

TEST(RunTest, FilesAreKeptInOrder) {
  auto line = parse({"books.wsl", "/tmp/other books.wsl"});
  EXPECT_FALSE(line.error);
  EXPECT_EQ(line.files, (std::vector<std::string>{"books.wsl", "/tmp/other books.wsl"}));
  // After "--" a name that begins with "-" is a file too.
  auto dashed = parse({"--", "-odd.wsl", "--serve"});
  EXPECT_FALSE(dashed.error);
  EXPECT_FALSE(dashed.serve);
  EXPECT_EQ(dashed.files, (std::vector<std::string>{"-odd.wsl", "--serve"}));
}

TEST(RunTest, AccountServerOptionsTakeAnHttpsAddressAndAReadableFile) {
  const auto ca = std::filesystem::temp_directory_path() / "run-test-ca.pem";
  std::ofstream(ca) << "-----BEGIN CERTIFICATE-----\n";
  auto line = parse({"--serve", "--account-server", "https://127.0.0.1:8443/", "--account-server-ca", ca.c_str()});
  EXPECT_FALSE(line.error);
  // The address is kept as typed, closing slash included; the form made by stored_server_address
  // serves only for the check.
  EXPECT_EQ(line.account_server, "https://127.0.0.1:8443/");
  EXPECT_EQ(line.account_server_ca, ca.string());
  EXPECT_TRUE(line.files.empty());

  for (auto bad : {"http://127.0.0.1:8443", "https://a.test?x", "not a url"}) {
    auto refused = parse({"--account-server", bad});
    ASSERT_TRUE(refused.error) << bad;
    EXPECT_EQ(*refused.error, "The server address must start with https://") << bad;
  }
  auto missing_file = parse({"--account-server-ca", "/no/such/file.pem"});
  ASSERT_TRUE(missing_file.error);
  EXPECT_EQ(*missing_file.error, "Couldn't read the certificate file given with --account-server-ca.");
  std::filesystem::remove(ca);
}

TEST(RunTest, UnknownOptionIsAnError) {
  // Option names are matched whole and by case, so "--port=8080" is unknown although "--port 8080"
  // works.
  for (auto unknown : {"--sevre", "-s", "--port=8080", "--SERVE"}) {
    auto line = parse({unknown});
    ASSERT_TRUE(line.error) << unknown;
    EXPECT_EQ(*line.error, std::string("Unknown option ") + unknown + ".");
  }
}

}  // namespace
