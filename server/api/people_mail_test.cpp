// The e-mails of the people routes: the invitation names the way in as the
// screens do, and someone who waited for the company's key hears when it is
// handed over (an upgraded copy of a key they had is no news).
#include "api/texts.hpp"
#include "security/encoding.hpp"
#include "security/secrets.hpp"
#include "testing/route_fixture.hpp"

namespace api {
namespace people_mail_checks {

using json = nlohmann::json;
using server_testing::Backend;
using server_testing::RouteTest;

// Both tests share a company under this ref first; the later calls reach it through the same path.
constexpr const char* kCompanyRef = "acme-mail";

// Random bytes do for a proof, which invite checks for decoding to exactly 32 bytes. The argument
// counts bytes before encoding, not characters.
std::string some_base64(std::size_t bytes) { return security::to_base64(security::random_bytes(bytes)); }

// Looks at what the routes mailed through the server's outbox. Nothing here empties it between
// steps, so a test has to compare counts from before and after a call.
class PeopleMail : public RouteTest {
 protected:
  std::string company(const std::string& rest) const { return std::string("/api/sync/") + kCompanyRef + rest; }

  // Each match overwrites the one before, so the last mail in the outbox for this address wins.
  // With no match the text is empty and the searches in it fail.
  std::string mail_to(const std::string& email) const {
    std::string text;
    for (const auto& mail : server_->outbox())
      if (mail.to == email) text = mail.text;
    return text;
  }
  // The comparison adds 1 for a match and 0 otherwise.
  std::size_t mails_to(const std::string& email) const {
    std::size_t count = 0;
    for (const auto& mail : server_->outbox()) count += mail.to == email;
    return count;
  }
};

TEST_P(PeopleMail, TheInvitationNamesTheWayInAsTheScreensDo) {
  const std::string ann = sign_up("ann@example.com", "key-of-ann", "Ann Archer");
  ASSERT_EQ(call("POST", company("/share"), {{"locked_key", some_base64(80)}, {"company_name", "Acme"}}, ann).status,
            200);
  ASSERT_EQ(
      call("POST", company("/invitations"),
           {{"email", "bob@example.com"}, {"role", "bookkeeper"}, {"proof", some_base64(32)}, {"code", nullptr}}, ann)
          .status,
      200);
  // The null code leads to the wording that names the inviter, with the name given at sign-up.
  EXPECT_NE(mail_to("bob@example.com")
                .find("In Wendrosil, sign in with this email address and choose Join with an invitation code… (in the "
                      "company menu, or on the start screen), then enter the invitation code Ann Archer gives you."),
            std::string::npos)
      << mail_to("bob@example.com");
  // With a code in the request, the mail carries it in a field of its own, so the text checked
  // below ends at the colon.
  ASSERT_EQ(
      call(
          "POST", company("/invitations"),
          {{"email", "cy@example.com"}, {"role", "bookkeeper"}, {"proof", some_base64(32)}, {"code", "ABCD-EFGH-JKLM"}},
          ann)
          .status,
      200);
  EXPECT_NE(mail_to("cy@example.com")
                .find("choose Join with an invitation code… (in the company menu, or on the start "
                      "screen), then enter this invitation code:"),
            std::string::npos)
      << mail_to("cy@example.com");
}

TEST_P(PeopleMail, SomeoneWaitingForTheKeyIsToldWhenItIsHandedOver) {
  const std::string ann = sign_up("ann@example.com", "key-of-ann", "Ann Archer");
  ASSERT_EQ(call("POST", company("/share"), {{"locked_key", some_base64(80)}, {"company_name", "Acme"}}, ann).status,
            200);
  // Kept in a variable because accepting must send the same proof: the invitation is looked up by
  // its digest.
  const std::string proof = some_base64(32);
  ASSERT_EQ(
      call("POST", company("/invitations"),
           {{"email", "bob@example.com"}, {"role", "bookkeeper"}, {"proof", proof}, {"code", "ABCD-EFGH-JKLM"}}, ann)
          .status,
      200);
  // The address must equal the invited one, or accept_invitation answers 403.
  const std::string bob = sign_up("bob@example.com", "key-of-bob", "Bob");
  ASSERT_EQ(call("POST", "/api/invitations/accept", {{"proof", proof}}, bob).status, 200);
  const std::int64_t bob_id =
      server_->store().inspect("SELECT id FROM users WHERE email = $1", {"bob@example.com"}).at(0).integer(0);
  // Counted after the invitation went out, so that only mails caused by the handover make a
  // difference.
  const std::size_t before = mails_to("bob@example.com");
  const std::string key = company("/people/" + std::to_string(bob_id) + "/key");
  ASSERT_EQ(call("PUT", key, {{"locked_key", some_base64(80)}}, ann).status, 204);
  ASSERT_EQ(mails_to("bob@example.com"), before + 1);
  const std::string ready = mail_to("bob@example.com");
  // The outbox text holds the Subject header too, so one search covers subject and body.
  EXPECT_NE(ready.find("Subject: Acme is ready for you in Wendrosil"), std::string::npos) << ready;
  EXPECT_NE(ready.find("Ann Archer gave you access to Acme in Wendrosil."), std::string::npos) << ready;
  EXPECT_NE(ready.find("choose Open a shared company… in the company menu and open Acme to download your copy."),
            std::string::npos)
      << ready;
  // A post-quantum copy of the key he has is sent without a word.
  ASSERT_EQ(call("PUT", key, {{"locked_key", some_base64(1200)}, {"upgrade", true}}, ann).status, 204);
  // By now a locked key is stored for him, which is why give_key sends nothing.
  EXPECT_EQ(mails_to("bob@example.com"), before + 1);
}

// Runs each test twice, once on SQLite and once on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Stores, PeopleMail, testing::Values(Backend::sqlite, Backend::postgres),
                         server_testing::backend_name);

}  // namespace people_mail_checks
}  // namespace api
