/*
 * Tests the command line as plain data: most tests hand parse a list of arguments and compare the
 * options or the exact error sentence. Only the Stripe key test touches the disk, because
 * stripe_key_of reads the key's file after parse has accepted its path. No test reads the real
 * environment; the variable's value is passed in as parse's second argument.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "options/options.hpp"

namespace options {
namespace {

TEST(ServerOptions, DefaultsAndEveryOption) {
  auto parsed = parse({"--data", "/srv/w"});
  // Stops here when parse refused, since the lines below read through the optional; the error is
  // printed as the reason.
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->data, "/srv/w");
  EXPECT_EQ(parsed.options->host, "127.0.0.1");
  EXPECT_EQ(parsed.options->port, 8443);
  EXPECT_EQ(parsed.options->token_lifetime_seconds, 30 * 24 * 3600);
  EXPECT_EQ(parsed.options->login_hash_memory_mib, 64);
  EXPECT_FALSE(parsed.options->database);
  EXPECT_FALSE(parsed.options->cert);

  // The port 0 and the hash memory 1 are the lowest values their ranges allow.
  parsed = parse({"--data", "d", "--host", "0.0.0.0", "--port", "0", "--cert", "c.pem", "--key", "k.pem",
                  "--sendmail", "/usr/sbin/sendmail", "--token-lifetime", "60", "--database",
                  "postgresql://db.example/wendrosil", "--login-hash-memory", "1"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->host, "0.0.0.0");
  EXPECT_EQ(parsed.options->port, 0);
  EXPECT_EQ(parsed.options->cert, "c.pem");
  EXPECT_EQ(parsed.options->key, "k.pem");
  EXPECT_EQ(parsed.options->sendmail, "/usr/sbin/sendmail");
  EXPECT_EQ(parsed.options->token_lifetime_seconds, 60);
  EXPECT_EQ(parsed.options->database, "postgresql://db.example/wendrosil");
  EXPECT_EQ(parsed.options->login_hash_memory_mib, 1);
}

TEST(ServerOptions, RefusesWithOneSentence) {
  // Sentences are compared whole, so changing the wording in options.cpp means changing it here
  // too. Values just outside a range, such as port 65536 and lifetime 0, pin its limits, while
  // "8o" shows that a number with something after it isn't cut short.
  const struct {
    std::vector<std::string> arguments;
    const char* error;
  } cases[] = {
      {{}, "Give the data folder with --data DIR."},
      {{"--port", "80"}, "Give the data folder with --data DIR."},
      {{"--data", "d", "--port", "65536"}, "--port needs a number from 0 to 65535."},
      {{"--data", "d", "--port", "8o"}, "--port needs a number from 0 to 65535."},
      {{"--data", "d", "--port"}, "--port needs a value."},
      {{"--data", "d", "--token-lifetime", "0"}, "--token-lifetime needs a number of seconds from 1 to ten years."},
      {{"--data", "d", "--login-hash-memory", "0"}, "--login-hash-memory needs a number of MiB from 1 to 4096."},
      {{"--data", "d", "--cert", "c.pem"}, "--cert and --key go together: give both or neither."},
      {{"--data", "d", "--database", "mysql://x"},
       "--database needs a PostgreSQL address starting with postgresql://."},
      {{"--data", "d", "--verbose"}, "Unknown option --verbose (see --help)."},
      {{"--data", "d", "--stripe-api", "http://api.stripe.com"},
       "--stripe-api needs an https:// address (plain http:// only to 127.0.0.1 or localhost)."},
      {{"--data", "d", "--stripe-key", "sk_1", "--stripe-key-file", "k"},
       "Give the Stripe key once: --stripe-key or --stripe-key-file."},
      {{"--data", "d", "--public-url", "http://books.example"},
       "--public-url needs the https:// address people reach this server at."},
  };
  for (const auto& c : cases) {
    // No environment key is passed, so each result comes from the listed arguments alone.
    const auto parsed = parse(c.arguments);
    EXPECT_FALSE(parsed.options);
    EXPECT_EQ(parsed.error, c.error);
  }
}

TEST(ServerOptions, TheStripeKeyComesFromAFileTheCommandLineOrTheEnvironment) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "wendrosil-options-test-key";
  {
    std::ofstream out(file);
    // The blanks around the key must be trimmed and the second line ignored. The block closes the
    // stream, so the text is in the file before it is read.
    out << "  sk_test_from_file \nsecond line\n";
  }
  std::string error;
  // Both sources are given here, and the key file must win over the environment.
  auto parsed = parse({"--data", "d", "--stripe-key-file", file.string()}, std::string("sk_test_env"));
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(stripe_key_of(*parsed.options, error), "sk_test_from_file");
  EXPECT_EQ(error, "");
  // With no key on the command line the environment's is used. The same call shows plain http
  // accepted for this machine and the slash at the end dropped.
  parsed = parse({"--data", "d", "--stripe-api", "http://127.0.0.1:4242/"}, std::string("sk_test_env"));
  EXPECT_EQ(stripe_key_of(*parsed.options, error), "sk_test_env");
  EXPECT_EQ(parsed.options->stripe_api, "http://127.0.0.1:4242");
  // A key on the command line also wins over the environment.
  parsed = parse({"--data", "d", "--stripe-key", "sk_test_line"}, std::string("sk_test_env"));
  EXPECT_EQ(stripe_key_of(*parsed.options, error), "sk_test_line");
  parsed = parse({"--data", "d"});
  EXPECT_EQ(stripe_key_of(*parsed.options, error), std::nullopt);
  EXPECT_EQ(parsed.options->stripe_api, "https://api.stripe.com");

  {
    // Opening the file again empties it, so its first line is now blank: it can be read but holds
    // no key.
    std::ofstream out(file);
    out << "\n";
  }
  parsed = parse({"--data", "d", "--stripe-key-file", file.string()});
  EXPECT_EQ(stripe_key_of(*parsed.options, error), std::nullopt);
  EXPECT_EQ(error, "The first line of " + file.string() + " should be the Stripe key.");
  std::filesystem::remove(file);
  // stripe_key_of leaves `error` alone unless it fails, so the old sentence is cleared to show
  // that the next one is new. The same parsed options now give another error, because the file is
  // opened anew at each call.
  error.clear();
  EXPECT_EQ(stripe_key_of(*parsed.options, error), std::nullopt);
  EXPECT_EQ(error, "Couldn't read the Stripe key from " + file.string() + ".");
}

TEST(ServerOptions, HelpNeedsNothingElse) {
  // There is no --data here, which would be refused without --help.
  const auto parsed = parse({"--help"});
  ASSERT_TRUE(parsed.options);
  EXPECT_TRUE(parsed.options->help);
  EXPECT_NE(usage().find("--sendmail PATH"), std::string::npos);
}

}  // namespace
}  // namespace options
