/*
 * Checks the mailer through the files it leaves behind: the outbox folder, and the output of a
 * small shell script that stands in for sendmail. Each test gets its own temporary folder. send()
 * returns before sendmail has ended, so the tests that configure a program call
 * wait_for_deliveries() before looking at the results.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "testing/files.hpp"
#include "mail/mailer.hpp"
#include "testing/temp_home.hpp"
#include "testing/test_server.hpp"

namespace mail {
namespace {

using server_testing::file_text;

// The ë makes the UTF-8 and 8bit headers matter, and the code's leading zero would be lost if it
// were ever treated as a number.
const Message kMessage{"zoë@example.com", "Confirm your email for Wendrosil", "Enter this code.\nIt works for 15 minutes.",
                       "042917"};

TEST(ServerMailer, EachMailIsOneFileInTheOutbox) {
  const auto dir = testing_support::make_temp_dir("mail");
  Mailer mailer(dir / "outbox", std::nullopt);
  ASSERT_TRUE(mailer.send(kMessage));
  ASSERT_TRUE(mailer.send({"bo@example.com", "Second", "Body", "111111"}));

  const auto mails = server_testing::read_outbox(dir / "outbox");
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_EQ(mails[0].text,
            "To: zoë@example.com\nSubject: Confirm your email for Wendrosil\n\n"
            "Enter this code.\nIt works for 15 minutes.\n\n042917\n");
  EXPECT_EQ(mails[1].to, "bo@example.com");
  EXPECT_EQ(mails[1].code, "111111");
  // The codes in it are the user's: the folder and files are the server's own.
  struct stat info{};
  ASSERT_EQ(::stat((dir / "outbox").c_str(), &info), 0);
  // The mask drops the file-type bits of st_mode, leaving only the permissions to compare.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  for (const auto& entry : std::filesystem::directory_iterator(dir / "outbox")) {
    ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
  }
}

TEST(ServerMailer, HandsTheMailToSendmailWithDashT) {
  const auto dir = testing_support::make_temp_dir("mail");
  // A stand-in sendmail that keeps its arguments and what it reads.
  const auto program = dir / "sendmail";
  // The temporary stream closes the script at the end of this statement, before it is made
  // executable and run. printf writes each argument on its own line.
  std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << (dir / "args").string() << "\"\ncat > \""
                         << (dir / "message").string() << "\"\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  {
    Mailer mailer(dir / "outbox", program);
    ASSERT_TRUE(mailer.send(kMessage));
    mailer.wait_for_deliveries();
  }
  EXPECT_EQ(file_text(dir / "args"), "-t\n");
  // Unlike the outbox copy, this text has MIME headers.
  EXPECT_EQ(file_text(dir / "message"),
            "To: zoë@example.com\nSubject: Confirm your email for Wendrosil\n"
            "MIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: 8bit\n\n"
            "Enter this code.\nIt works for 15 minutes.\n\n042917\n");
}

TEST(ServerMailer, ASendmailThatFailsLeavesTheOutboxCopy) {
  const auto dir = testing_support::make_temp_dir("mail");
  Mailer mailer(dir / "outbox", dir / "no-such-sendmail");
  // True speaks for the outbox only; a program that can't be started doesn't change it.
  EXPECT_TRUE(mailer.send(kMessage));
  mailer.wait_for_deliveries();
  EXPECT_EQ(server_testing::read_outbox(dir / "outbox").size(), 1u);
}

}  // namespace
}  // namespace mail
