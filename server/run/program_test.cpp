// The real wendrosil-server program: its start, first line, certificate,
// outbox, sendmail, options and clean stop, and two processes sharing one
// PostgreSQL.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "testing/files.hpp"
#include "api/texts.hpp"
#include "testing/https_client.hpp"
#include "testing/postgres_cluster.hpp"
#include "testing/processor_stand_in.hpp"
#include "testing/server_process.hpp"
#include "testing/temp_home.hpp"
#include "testing/test_server.hpp"
#include "tls/certificate.hpp"

namespace run {
namespace {

using json = nlohmann::json;
using server_testing::HttpsClient;
using server_testing::ServerProcess;

using server_testing::file_text;

// Registers, confirms the address through the process's outbox and signs
// in: the token.
std::string sign_up(const HttpsClient& client, const std::filesystem::path& data, const std::string& email) {
  // Registering makes the server write the mail with the code into its outbox, which has to happen
  // before the login below can use it.
  client.call("POST", "/api/auth/register", json{{"email", email}, {"password", "key-of-ann"}, {"name", "Ann"}});
  const auto mails = server_testing::read_outbox(data / "outbox");
  // EXPECT rather than ASSERT, because GoogleTest's ASSERT can't be used in a function that
  // returns a value. The test goes on after a failure, so the login below guards against an empty
  // list.
  EXPECT_FALSE(mails.empty());
  // The newest mail is the one just sent, so its code belongs to this address. Sending it along
  // with the login confirms the address and signs in with one call.
  const auto answer = client.call("POST", "/api/auth/login",
                                  json{{"email", email}, {"password", "key-of-ann"},
                                       {"email_code", mails.empty() ? "" : mails.back().code}});
  EXPECT_EQ(answer.status, 200) << answer.body;
  // An answer without a token gives an empty string, and the caller's later requests then fail.
  return answer.body.value("token", "");
}

TEST(ServerProgram, OnlinePaymentsWithTheKeyFromAFileSendPeopleBackToItsOwnPage) {
  // Declared before the server, so it is destroyed after it and is there for as long as the server
  // may call it.
  server_testing::ProcessorStandIn processor;
  const auto folder = testing_support::make_temp_dir("server");
  const auto data = folder / "data";
  {
    // The block closes the file, so the key is written out before the server starts and reads it.
    std::ofstream key(folder / "stripe-key");
    key << server_testing::ProcessorStandIn::kKey << "\n";
  }
  ServerProcess server({"--data", data.string(), "--port", "0", "--stripe-key-file", (folder / "stripe-key").string(),
                        "--stripe-api", processor.url()});
  ASSERT_TRUE(server.start()) << server.error_output();
  // Built only after start(): the port is chosen and the certificate made by the running server.
  const HttpsClient client(server.first_line(), data / "cert.pem");
  const std::string token = sign_up(client, data, "ann@example.com");
  const auto connected = client.call("POST", "/api/stripe/connect", json{{"company_ref", "ref-1"}}, token);
  EXPECT_EQ(connected.status, 200) << connected.body;
  const auto links = processor.requests_to("POST", "/v1/account_links");
  ASSERT_EQ(links.size(), 1u);
  // Without --public-url the pages are on the address the server listens on, the same one it
  // printed as its first line.
  EXPECT_EQ(links[0].field("return_url"), server.first_line() + "/stripe/return");
  EXPECT_EQ(links[0].field("refresh_url"), server.first_line() + "/stripe/refresh");
  EXPECT_EQ(client.call("GET", "/stripe/return").status, 200);
  // Stopped before the log and the database are searched, so both are complete.
  EXPECT_EQ(server.stop(SIGTERM), 0);
  // Neither the log nor the database holds the key.
  EXPECT_EQ(server.error_output().find(server_testing::ProcessorStandIn::kKey), std::string::npos);
  EXPECT_EQ(file_text(data / "server.db").find(server_testing::ProcessorStandIn::kKey), std::string::npos);

  // A key file that can't be read has to stop the start, rather than leave a server running
  // without online payments.
  ServerProcess missing_key({"--data", data.string(), "--port", "0", "--stripe-key-file", (folder / "none").string()});
  EXPECT_FALSE(missing_key.start());
  EXPECT_NE(missing_key.error_output().find("Couldn't read the Stripe key from " + (folder / "none").string() + "."),
            std::string::npos)
      << missing_key.error_output();
}

TEST(ServerProgram, PrintsItsAddressServesAndStopsCleanlyOnSigterm) {
  const auto data = testing_support::make_temp_dir("server") / "data";
  ServerProcess server({"--data", data.string(), "--port", "0"});
  ASSERT_TRUE(server.start()) << server.error_output();
  // Port 0 lets the system pick a free port, so the pattern checks the form of the line and not a
  // fixed number.
  EXPECT_TRUE(std::regex_match(server.first_line(), std::regex(R"(https://127\.0\.0\.1:[0-9]+)")))
      << server.first_line();
  struct stat info{};
  ASSERT_EQ(::stat((data / "key.pem").c_str(), &info), 0);
  // The private key may be read and written by its owner only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(std::filesystem::exists(data / "server.db"));

  const HttpsClient client(server.first_line(), data / "cert.pem");
  const std::string token = sign_up(client, data, "ann@example.com");
  EXPECT_EQ(client.call("GET", "/api/me", std::nullopt, token).body["user"]["email"], "ann@example.com");
  EXPECT_EQ(server.stop(SIGTERM), 0);
  // Read after the stop, so it holds the last line as well.
  const std::string log = server.error_output();
  EXPECT_NE(log.find("Stopped."), std::string::npos) << log;
  // One line per request, without the token, the login key or the code.
  EXPECT_NE(log.find("POST /api/auth/login 200"), std::string::npos) << log;
  // The loop covers the three secrets this sign-up used: the token the server gave out, the
  // password sent to it and the code from the mail.
  for (const std::string secret : {token, std::string("key-of-ann"), server_testing::read_outbox(data / "outbox")[0].code})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;

  // Started again: the same certificate, the same accounts.
  const std::string certificate = file_text(data / "cert.pem");
  // Same data folder, new process. The certificate is compared byte for byte, since a new one
  // would break clients that had kept the old.
  ServerProcess again({"--data", data.string(), "--port", "0"});
  ASSERT_TRUE(again.start()) << again.error_output();
  EXPECT_EQ(file_text(data / "cert.pem"), certificate);
  // A new client is needed because port 0 may give another port this time.
  const HttpsClient second(again.first_line(), data / "cert.pem");
  // The token is from the first run, so it has to have been stored in the data folder and not just
  // in memory.
  EXPECT_EQ(second.call("GET", "/api/me", std::nullopt, token).status, 200);
  // SIGINT, as Ctrl-C sends it, has to stop the server as cleanly as SIGTERM does.
  EXPECT_EQ(again.stop(SIGINT), 0);
}

TEST(ServerProgram, UsesTheCertificateItIsGiven) {
  const auto folder = testing_support::make_temp_dir("server");
  // Makes a pair outside the data folder, so that it can't be mistaken for the one the server
  // would make for itself.
  ASSERT_EQ(tls::self_signed_in(folder / "own", "127.0.0.1").error, "");
  ServerProcess server({"--data", (folder / "data").string(), "--port", "0", "--cert",
                        (folder / "own" / "cert.pem").string(), "--key", (folder / "own" / "key.pem").string()});
  ASSERT_TRUE(server.start()) << server.error_output();
  // With a pair given, the server must not make its own in the data folder.
  EXPECT_FALSE(std::filesystem::exists(folder / "data" / "cert.pem"));
  EXPECT_EQ(HttpsClient(server.first_line(), folder / "own" / "cert.pem").call("GET", "/api/auth/signup").status,
            200);
}

TEST(ServerProgram, RefusesToStartWithOneSentence) {
  const auto folder = testing_support::make_temp_dir("server");
  std::ofstream(folder / "not-a-key.pem") << "nothing\n";
  std::ofstream(folder / "rates.csv") << "state,zip_prefix,tax_code,rate\nVA,,,5.3%\n";
  // Status 2 comes from main when the command line is refused, status 1 from a start that fails
  // after the options were accepted. A new way to fail belongs in this table with its status and
  // the start of its sentence. The database case names a socket folder that doesn't exist, so it
  // fails without needing any PostgreSQL or network.
  const struct {
    std::vector<std::string> arguments;
    int status;
    const char* sentence;
  } cases[] = {
      {{"--port", "0"}, 2, "Give the data folder with --data DIR.\n"},
      {{"--data", (folder / "d").string(), "--cert", (folder / "not-a-key.pem").string(), "--key",
        (folder / "not-a-key.pem").string(), "--port", "0"},
       1, "Couldn't load the certificate "},
      {{"--data", (folder / "d").string(), "--port", "0", "--database",
        "postgresql:///none?host=/nonexistent&user=postgres"},
       1, "Couldn't open the database: couldn't connect to PostgreSQL: "},
      {{"--data", (folder / "d").string(), "--port", "0", "--tax-rates", (folder / "rates.csv").string()},
       1, "Line 2 of "},
  };
  for (const auto& c : cases) {
    ServerProcess server(c.arguments);
    EXPECT_FALSE(server.start());
    // The program has already ended by itself, so this call is there for its exit status.
    EXPECT_EQ(server.stop(0), c.status);
    // Searching backwards from position 0 can match only at the very start, so the sentence must
    // come first in the output. What follows it, such as a path or the database library's own
    // message, is left open.
    EXPECT_EQ(server.error_output().rfind(c.sentence, 0), 0u) << server.error_output();
  }
}

TEST(ServerProgram, HandsEveryMailToSendmailAsWell) {
  const auto folder = testing_support::make_temp_dir("server");
  const auto program = folder / "sendmail";
  // The script appends instead of overwriting, so a second hand-over would show up as a second
  // "-t" line.
  std::ofstream(program) << "#!/bin/sh\necho \"$@\" >> \"" << (folder / "args").string() << "\"\ncat >> \""
                         << (folder / "mail").string() << "\"\n";
  // The program is started directly, so the script needs its execute permission.
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  ServerProcess server({"--data", (folder / "data").string(), "--port", "0", "--sendmail", program.string()});
  ASSERT_TRUE(server.start()) << server.error_output();
  HttpsClient(server.first_line(), folder / "data" / "cert.pem")
      .call("POST", "/api/auth/register", json{{"email", "ann@example.com"}, {"password", "k"}, {"name", "Ann"}});
  EXPECT_EQ(server.stop(SIGTERM), 0);  // waits for the hand-over
  // The outbox copy is written even with sendmail configured, and it supplies the code to look for
  // in the other copy.
  const auto outbox = server_testing::read_outbox(folder / "data" / "outbox");
  ASSERT_EQ(outbox.size(), 1u);
  EXPECT_EQ(file_text(folder / "args"), "-t\n");
  const std::string mail = file_text(folder / "mail");
  // Only the start is compared, because the headers and the body come after it.
  EXPECT_EQ(mail.rfind("To: ann@example.com\nSubject: Confirm your email for Wendrosil\n", 0), 0u) << mail;
  // The line breaks on both sides prove that the code has a line to itself.
  EXPECT_NE(mail.find("\n" + outbox[0].code + "\n"), std::string::npos) << mail;
}

TEST(ServerProgram, ASignInEndsWhenIdleForTheTokenLifetime) {
  const auto data = testing_support::make_temp_dir("server") / "data";
  // Two seconds leave room for signing up and one request, and keep the wait below short.
  ServerProcess server({"--data", data.string(), "--port", "0", "--token-lifetime", "2"});
  ASSERT_TRUE(server.start()) << server.error_output();
  const HttpsClient client(server.first_line(), data / "cert.pem");
  const std::string token = sign_up(client, data, "ann@example.com");
  // This request counts as a use, so the two seconds run from here and not from the sign-in.
  EXPECT_EQ(client.call("GET", "/api/me", std::nullopt, token).status, 200);
  // 2.6 seconds without a request is past the 2 second lifetime, with some room for rounding.
  std::this_thread::sleep_for(std::chrono::milliseconds(2600));
  EXPECT_EQ(client.call("GET", "/api/me", std::nullopt, token).status, 401);
}

// Two processes behind one address share accounts, tokens and the counts of
// failed tries through their PostgreSQL.
TEST(ServerProgram, TwoProcessesOnOnePostgresShareSignInsAndLimits) {
  // A database of its own keeps this test's accounts and failed tries apart from those of other
  // tests on the shared cluster.
  const std::string database = server_testing::PostgresCluster::shared().new_database();
  const auto folder = testing_support::make_temp_dir("server");
  // The data folders differ, so each process has its own certificate and outbox, and PostgreSQL is
  // all that the two share.
  ServerProcess first({"--data", (folder / "a").string(), "--port", "0", "--database", database});
  ServerProcess second({"--data", (folder / "b").string(), "--port", "0", "--database", database});
  // Started together: they take turns at the migrations.
  std::thread starting([&] { EXPECT_TRUE(first.start()) << first.error_output(); });
  // Runs while the other thread starts the first process, so both reach the new, empty database at
  // about the same time.
  ASSERT_TRUE(second.start()) << second.error_output();
  // The first process's address may be read only once its thread has finished.
  starting.join();
  ASSERT_FALSE(first.first_line().empty());
  // With --database the accounts go to PostgreSQL, and no SQLite file is made in the data folder.
  EXPECT_FALSE(std::filesystem::exists(folder / "a" / "server.db"));
  const HttpsClient a(first.first_line(), folder / "a" / "cert.pem");
  const HttpsClient b(second.first_line(), folder / "b" / "cert.pem");

  // Signed up and in on one, a signed request on the other.
  const std::string token = sign_up(a, folder / "a", "ann@example.com");
  // The second process never saw the sign-in, so it can only know the token from the database.
  auto answer = b.call("GET", "/api/me", std::nullopt, token);
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body["user"]["email"], "ann@example.com");

  // Ten failed tries spread over both; the eleventh, with the right
  // password, is held back on either.
  for (int i = 0; i < 10; ++i) {
    // Even tries go to the first process and odd ones to the second, five each, so neither has
    // seen ten by itself.
    const HttpsClient& client = i % 2 ? b : a;
    // Each of the ten must still get the answer for a wrong password; a 429 here would mean the
    // limit came too early.
    ASSERT_EQ(client.call("POST", "/api/auth/login", json{{"email", "ann@example.com"}, {"password", "wrong"}}).status,
              422)
        << i;
  }
  // The password is right this time, so the 429 can come only from the count of failed tries.
  answer = b.call("POST", "/api/auth/login", json{{"email", "ann@example.com"}, {"password", "key-of-ann"}});
  EXPECT_EQ(answer.status, 429);
  EXPECT_EQ(answer.body["message"], api::texts::kTooManyTries);
  EXPECT_EQ(a.call("POST", "/api/auth/login", json{{"email", "ann@example.com"}, {"password", "key-of-ann"}}).status,
            429);

  // Signing out on one ends the token on both.
  EXPECT_EQ(b.call("POST", "/api/auth/logout", std::nullopt, token).status, 204);
  // The first process has to look the token up again; one it remembered as valid would still
  // answer 200.
  EXPECT_EQ(a.call("GET", "/api/me", std::nullopt, token).status, 401);
  EXPECT_EQ(first.stop(SIGTERM), 0);
  EXPECT_EQ(second.stop(SIGTERM), 0);
}

}  // namespace
}  // namespace run
