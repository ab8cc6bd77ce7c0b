// Protected field values: their text, and the two commands that protect what
// the page saves and open what it reads, on a real company file.
#include "secure/protected_values.hpp"

#include <gtest/gtest.h>

#include "app_state/app_state.hpp"
#include "cipher/keys.hpp"
#include "testing/open_company_test.hpp"

namespace protected_values_test {

using json = nlohmann::ordered_json;
using secure::open_protected_value;
using secure::protect_value;

// The hint after the last ":" of a protected text.
std::string hint_of(const std::string& text) { return text.substr(text.rfind(':') + 1); }

TEST(ProtectValue, SealsTheValueAndShowsAtMostItsLastFourLettersOrDigits) {
  const cipher::Key key = cipher::random_key();
  struct Case {
    std::string value;
    std::string hint;
  };
  const Case cases[] = {
      {"123-45-6789", "6789"},
      {"12345", ""},               // fewer than 8 letters and digits
      {"12-34 5678", "5678"},      // exactly 8
      {"AB-12 cd/34*ef", "34ef"},  // letters count, in their order
      {"Grünwald 12 34", "1234"},  // only ASCII letters and digits
      {std::string(192, ' ') + "12345678", "5678"},   // 200 bytes
      {std::string(193, ' ') + "12345678", ""},       // 201 bytes: never a hint
      {"", ""},
  };
  for (const auto& c : cases) {
    const std::string text = protect_value(key, c.value);
    EXPECT_TRUE(text.starts_with("enc1:")) << text;
    EXPECT_EQ(hint_of(text), c.hint) << c.value;
    EXPECT_EQ(open_protected_value(key, text), c.value);
  }
  // A fresh nonce each time: two texts for one value, both open to it.
  const std::string once = protect_value(key, "123-45-6789"), twice = protect_value(key, "123-45-6789");
  EXPECT_NE(once, twice);
  EXPECT_EQ(open_protected_value(key, twice), "123-45-6789");
}

TEST(ProtectValue, OpensNothingButItsOwnKeysValidText) {
  const cipher::Key key = cipher::random_key();
  const std::string sealed_elsewhere = protect_value(cipher::random_key(), "123-45-6789");
  const std::vector<std::uint8_t> not_utf8 = {0xC3, 0x28};
  const std::string bad_bytes = "enc1:" + cipher::base64_encode(cipher::seal_with_key(key, not_utf8)) + ":";
  for (const std::string& text : {std::string("enc1:"), std::string("enc1:abc"), std::string("enc1:not base64:"),
                                  std::string("ENC1:") + protect_value(key, "x").substr(5), sealed_elsewhere,
                                  bad_bytes, std::string("123-45-6789")})
    EXPECT_EQ(open_protected_value(key, text), std::nullopt) << text;
}

class ProtectedValueCommands : public testing_support::OpenCompanyTest {
 protected:
  void SetUp() override { open_company_at(app.root() / "Books" / "Books.wendrosil"); }

  // The company protected under this key id, without the derivations of set-up.
  void protect_as(const std::string& key_id, const cipher::Key& key) {
    exec("UPDATE company SET key_id = '" + key_id + "', key_check = '" + cipher::make_key_check(key) + "'");
  }
  void hold(const std::string& key_id, const cipher::Key& key) {
    app->secure_state.set(cipher::CompanyKey{key_id, key});
  }

  const cipher::Key key = cipher::random_key();
};

TEST_F(ProtectedValueCommands, EncryptLeavesEmptyAndProtectedValuesAndRefusesPlainOnesUntilTheKeyIsHere) {
  {
    testing_support::TestApp empty;
    EXPECT_EQ(testing_support::call_command(*empty, "secure_encrypt", {{"values", json::array()}})->value,
              "No company file is open.");
  }
  const json passed = {nullptr, "", "enc1:c2VhbGVk:6789"};
  json with_plain = passed;
  with_plain.push_back("123456789");

  EXPECT_EQ(refused("secure_encrypt", {{"values", with_plain}}), secure::kProtectFirstText);
  EXPECT_EQ(ok("secure_encrypt", {{"values", passed}}), passed);
  protect_as("kid-books", key);
  EXPECT_EQ(refused("secure_encrypt", {{"values", with_plain}}), secure::kLockedValuesText);
  EXPECT_EQ(ok("secure_encrypt", {{"values", passed}}), passed);

  hold("kid-books", key);
  // A read-only company is not refused: nothing is written here.
  app->current_company.with([](std::optional<app_state::OpenCompany>& open) { open->read_only = true; });
  const json answer = ok("secure_encrypt", {{"values", with_plain}});
  ASSERT_EQ(answer.size(), 4u);
  EXPECT_EQ(json(std::vector<json>(answer.begin(), answer.begin() + 3)), passed);
  EXPECT_TRUE(answer[3].get<std::string>().ends_with(":6789")) << answer[3];
  EXPECT_EQ(open_protected_value(key, answer[3].get<std::string>()), "123456789");
}

TEST_F(ProtectedValueCommands, DecryptOpensOnlyWithTheOpenCompanysKey) {
  protect_as("kid-books", key);
  const std::string mine = protect_value(key, "123-45-6789");
  const std::string another_companys = protect_value(cipher::random_key(), "987-65-4321");
  const json values = {mine, another_companys, "enc1:", "enc1:no second colon", "plain", nullptr};

  EXPECT_EQ(ok("secure_decrypt", {{"values", values}}), values) << "locked on this computer";
  hold("kid-books", key);
  EXPECT_EQ(ok("secure_decrypt", {{"values", values}}),
            json({"123-45-6789", another_companys, "enc1:", "enc1:no second colon", "plain", nullptr}));
  company::close_current_company(*app);
  EXPECT_EQ(ok("secure_decrypt", {{"values", values}}), values) << "no company open";
}

// During a switch SecureState still holds the previous company's key until the
// next company's is loaded: a value saved then must not be sealed with it (it
// would be lost to this company), and the previous company's values must not
// open here.
TEST_F(ProtectedValueCommands, APreviousCompanysKeyStillHeldIsNeverUsed) {
  const cipher::Key previous = cipher::random_key();
  protect_as("kid-books", key);
  const json mine = {protect_value(key, "123-45-6789")};
  const json theirs = {protect_value(previous, "987-65-4321")};

  hold("kid-previous", previous);
  EXPECT_EQ(refused("secure_encrypt", {{"values", {"123456789"}}}), secure::kLockedValuesText);
  EXPECT_EQ(ok("secure_decrypt", {{"values", theirs}}), theirs);
  EXPECT_EQ(ok("secure_status")["unlocked"], false);
  // The same key id with a key that fails this company's check counts as none too.
  hold("kid-books", previous);
  EXPECT_EQ(refused("secure_encrypt", {{"values", {"123456789"}}}), secure::kLockedValuesText);
  EXPECT_EQ(ok("secure_decrypt", {{"values", theirs}}), theirs);

  hold("kid-books", key);
  EXPECT_EQ(ok("secure_decrypt", {{"values", mine}}), json({"123-45-6789"}));
}

}  // namespace protected_values_test
