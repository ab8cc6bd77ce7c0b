// The change-set format: what the writer leaves out, the strict reader's
// texts, and the receive checks over a fetched answer.
#include "sync_apply/change_set.hpp"

#include <gtest/gtest.h>

namespace sync_apply {
namespace {

// Each call makes a new random key, so a test that seals and opens must hold one result and pass
// it to both sides.
cipher::Key sync_key_for_tests() { return cipher::random_key(); }

// Builds the server's record around a body sealed with the given key. The device and client id
// passed here are the server's claim and may differ from those inside the body, which is how the
// identity checks are provoked. The time of sending stays empty.
FetchedSet fetched(const cipher::Key& key, const SetBody& body, std::int64_t seq, std::int64_t device,
                   std::string client_id) {
  return FetchedSet{seq, device, std::move(client_id), write_change_set(key, body), "Ann", "ann@example.com", "owner"};
}

TEST(ChangeSetFormat, WriterLeavesOutWhatIsAbsent) {
  SetBody body;
  body.schema = 73;
  // The delete is given a row on purpose: `v` must be dropped because of the action, even when it
  // is filled in.
  body.changes.push_back(Change{"payees", Json::array({5}), std::nullopt, "delete", Json{{"name", "x"}}});
  // The third value is the old key, so this update moves the row from "b" to "a" and `ok` has to
  // be written.
  body.changes.push_back(Change{"settings", Json::array({"a"}), Json::array({"b"}), "update", Json{{"key", "a"}}});
  // Comparing the whole text fixes the order of the keys too, and shows that the unset company,
  // device, client id and time, and the empty `keep` and `notes`, leave no trace.
  EXPECT_EQ(set_body_json(body).dump(),
            R"({"schema":73,"changes":[{"t":"payees","k":[5],"a":"delete"},)"
            R"({"t":"settings","k":["a"],"ok":["b"],"a":"update","v":{"key":"a"}}]})");
}

TEST(ChangeSetFormat, StrictReadingTexts) {
  struct Case {
    const char* text;
    const char* starts_with;  // empty: reads fine
  };
  // The cases that read fine show that an unknown key is passed over, that null counts as absent
  // for `ok` and `v`, and that an unfamiliar kind of note is accepted. A second `schema` fails
  // instead of the later value winning.
  for (const Case& c : {
           Case{R"({"schema":73,"changes":[]})", ""},
           Case{R"({"schema":73,"changes":[{"t":"x","k":[1],"a":"update","ok":null,"v":null,"extra":1}]})", ""},
           Case{R"({"schema":73})", "missing field `changes` at line 1 column"},
           Case{R"({"schema":73,"changes":[],"schema":74})", "duplicate field `schema`"},
           Case{R"({"schema":"73","changes":[]})", "invalid type: string \"73\", expected i64"},
           Case{R"({"schema":73,"changes":[{"t":"x","a":"insert"}]})", "missing field `k`"},
           Case{R"({"schema":73,"changes":[{"t":"x","k":[1],"a":"insert","v":[1]}]})", "invalid type: sequence"},
           Case{R"({"schema":73,"changes":[)", "syntax error"},
           Case{R"({"schema":73,"changes":[],"notes":[{"t":"x","k":[1],"n":"later kind","extra":1}]})", ""},
           Case{R"({"schema":73,"changes":[],"notes":[{"t":"x","n":"fitted"}]})", "missing field `k`"},
           Case{R"({"schema":73,"changes":[],"notes":[{"t":"x","k":[1],"n":"kept","c":[5]}]})", "invalid type: integer"},
       }) {
    auto read = read_set_body(c.text);
    if (std::string(c.starts_with).empty()) {
      EXPECT_TRUE(read.ok()) << c.text << ": " << read.error();
    } else {
      // Stops the test here on an unexpected success, since the next check needs an error text to
      // search.
      ASSERT_FALSE(read.ok()) << c.text;
      // The expected text is searched for within the message because the position in the JSON
      // follows it.
      EXPECT_NE(read.error().find(c.starts_with), std::string::npos) << read.error();
    }
  }
}

TEST(ChangeSetFormat, SealedTwiceDiffersAndOpensToTheSameBody) {
  const auto key = sync_key_for_tests();
  SetBody body;
  body.schema = 73;
  body.client_id = "o42";
  body.keep.push_back(Keep{"splits", "transactions:42", {Json::array({7})}});
  body.notes.push_back(SetNote{"transactions", Json::array({9}), kNoteFitted, {"reference"}, "7001", "7001-2"});
  body.notes.push_back(SetNote{"payees", Json::array({5}), kNoteKept, {"tax_id"}, std::nullopt, std::nullopt});
  const auto first = write_change_set(key, body), second = write_change_set(key, body);
  // Equal input must not give equal text: each sealing uses its own nonce, so the server can't
  // tell that two bodies are the same.
  EXPECT_NE(first, second);
  auto opened = open_change_set(key, second);
  ASSERT_TRUE(opened.ok()) << opened.error();
  // SetBody has no equality operator, so both bodies are compared through their JSON, which covers
  // the notes with and without `was` and `now`.
  EXPECT_EQ(set_body_json(*opened).dump(), set_body_json(body).dump());
}

TEST(ChangeSetFormat, AFlippedCharacterIsDamageNeverNonsense) {
  const auto key = sync_key_for_tests();
  SetBody body;
  body.schema = 73;
  body.changes.push_back(Change{"payees", Json::array({5}), std::nullopt, "insert", Json{{"name", "Acme"}}});
  const std::string sealed = write_change_set(key, body);
  // Every position is tried, including any base64 padding at the end.
  for (std::size_t at = 0; at < sealed.size(); ++at) {
    std::string flipped = sealed;
    // The replacement always differs from the original: an 'A' becomes 'B', and any other
    // character becomes 'A'.
    flipped[at] = flipped[at] == 'A' ? 'B' : 'A';
    auto opened = open_change_set(key, flipped);
    ASSERT_FALSE(opened.ok()) << at;
    // Either text will do, as a changed character may spoil the base64 or only the sealed bytes
    // under it.
    EXPECT_TRUE(opened.error() == kDamagedText || opened.error() == kWrongKeyText) << opened.error();
  }
  // An untouched body under a different key is reported as a key mismatch, not as damage.
  EXPECT_EQ(open_change_set(cipher::random_key(), sealed).error(), kWrongKeyText);
}

TEST(ChangeSetFormat, ReceiveChecksIdentityOwnSetsAndNewerSchemas) {
  const auto key = sync_key_for_tests();
  SetBody body;
  body.schema = newest_schema();
  body.company = "C1";
  body.device = 2;
  body.client_id = "o9";
  body.changes.push_back(Change{"payees", Json::array({5}), std::nullopt, "insert", Json{{"name", "Acme"}}});
  // A body that names no company is still accepted, as the fourth set below shows.
  SetBody without_company = body;
  without_company.company.reset();
  // The second set is claimed for device 3, which is also the receiver, while its body says 2. It
  // must get the note, so the identity check has to come before a set is taken for this computer's
  // own.
  auto received = receive_fetched_sets(
      key, {fetched(key, body, 1, 2, "o9"), fetched(key, body, 2, 3, "o9"), fetched(key, body, 3, 2, "o9"),
            fetched(key, without_company, 4, 2, "o9")},
      "C1", 3);
  ASSERT_TRUE(received.ok()) << received.error();
  EXPECT_FALSE((*received)[0].problem);
  EXPECT_EQ((*received)[0].changes.size(), 1u);
  EXPECT_EQ((*received)[1].problem.value_or(""), kNotWhatServerSaysText);  // device differs
  EXPECT_TRUE((*received)[1].changes.empty());
  EXPECT_FALSE((*received)[3].problem);
  // This computer's own set back: only confirmed.
  auto own = receive_fetched_sets(key, {fetched(key, body, 5, 2, "o9")}, "C1", 2);
  // The receiver is now device 2, the sender itself: the changes are emptied, but no problem is
  // noted.
  ASSERT_TRUE(own.ok());
  EXPECT_TRUE((*own)[0].changes.empty());
  EXPECT_FALSE((*own)[0].problem);
  // Another company's set.
  auto other = receive_fetched_sets(key, {fetched(key, body, 6, 2, "o9")}, "C2", 3);
  EXPECT_EQ((*other)[0].problem.value_or(""), kNotWhatServerSaysText);

  // The same body is tried two versions behind and one ahead; only the one ahead is refused.
  SetBody newer = body, older = body;
  newer.schema = newest_schema() + 1;
  older.schema = newest_schema() - 2;
  EXPECT_TRUE(receive_fetched_sets(key, {fetched(key, older, 7, 2, "o9")}, "C1", 3).ok());
  // The older set comes first and would be accepted alone, yet the newer one after it makes the
  // whole answer fail, so nothing from it can be applied in part.
  auto refused = receive_fetched_sets(key, {fetched(key, older, 7, 2, "o9"), fetched(key, newer, 8, 2, "o9")}, "C1", 3);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Another computer is using a newer version of Wendrosil (company file version " +
                                 std::to_string(newest_schema() + 1) + "). Update Wendrosil here to keep syncing.");
}

// A set that can't be opened or read is skipped with a note naming who sent
// it and when; the sets around it are received as usual.
TEST(ChangeSetFormat, ASetThatCantBeOpenedOrReadIsSkippedWithANote) {
  const auto key = sync_key_for_tests();
  SetBody body;
  // Company, device and client id stay unset, so the same body can be sent under "o1" and "o3"
  // without failing the identity check.
  body.schema = newest_schema();
  body.changes.push_back(Change{"payees", Json::array({5}), std::nullopt, "insert", Json{{"name", "Acme"}}});
  // This opens with the right key and is valid JSON, but lacks `changes`. The text is 12
  // characters long, which is the column given in the expected note.
  const std::string unreadable = cipher::base64_encode(cipher::seal_with_key(key, std::string(R"({"schema":1})")));
  // The cases step down through the ways to name a sender: name with e-mail, e-mail alone, then
  // the computer's number. A time that is absent or can't be read is left out of the note.
  const struct {
    std::string body;
    std::optional<std::string> name, email, sent_at;
    std::string note;
  } cases[] = {
      {"not a change set", "Ann", "ann@example.com", "2026-03-01T09:30:00Z",
       "A change from Ann (ann@example.com), sent 2026-03-01 09:30 UTC, was skipped: it was damaged."},
      {write_change_set(cipher::random_key(), body), std::nullopt, "ann@example.com", std::nullopt,
       "A change from ann@example.com was skipped: it didn't open with this company's sync key."},
      {unreadable, std::nullopt, std::nullopt, "not a time",
       "A change from computer 2 was skipped: it didn't make sense (missing field `changes` at line 1 column 12)."},
  };
  for (const auto& c : cases) {
    FetchedSet damaged{2, 2, "o2", c.body, c.name, c.email, "owner", c.sent_at};
    // The bad set stands between two good ones, so stopping at it or losing its neighbours would
    // both show.
    auto received =
        receive_fetched_sets(key, {fetched(key, body, 1, 2, "o1"), damaged, fetched(key, body, 3, 2, "o3")}, "C1", 3);
    ASSERT_TRUE(received.ok()) << received.error();
    EXPECT_EQ((*received)[1].problem.value_or(""), c.note);
    EXPECT_TRUE((*received)[1].changes.empty());
    EXPECT_EQ((*received)[0].changes.size(), 1u);
    EXPECT_EQ((*received)[2].changes.size(), 1u);
  }
}

TEST(ChangeSetFormat, FetchedSetsNeedABody) {
  // The sender's name, e-mail, role and time may be absent. This reader takes the whole answer,
  // while the one below takes only the array of sets.
  EXPECT_TRUE(read_fetched(R"({"sets":[{"seq":1,"device":2,"client_id":"o1","body":"x"}],"head":1})").ok());
  auto missing = read_fetched_sets(R"([{"seq":1,"device":2,"client_id":"o1"}])");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("missing field `body`"), std::string::npos);
}

}  // namespace
}  // namespace sync_apply
