// Feedback, interests, the bank routes and requests the server refuses as a
// whole, over HTTPS against both stores.
#include "api/texts.hpp"
#include "testing/route_fixture.hpp"

namespace api {
namespace {

using json = nlohmann::json;
using server_testing::Backend;
using server_testing::error_text;
using server_testing::RouteTest;

// Each test runs once per store listed where the suite is instantiated, against the server that
// RouteTest provides.
class ServerOtherRoutes : public RouteTest {};

TEST_P(ServerOtherRoutes, FeedbackIsKeptSignedInOrNot) {
  const std::string token = sign_up("ann@example.com");
  // The line break must survive, and a null e-mail must count as none given rather than as a
  // mistake.
  const json feedback = {{"message", "Love the reports.\nMore please."}, {"email", nullptr}, {"version", "0.1.45"},
                         {"system", "Linux Debian GNU/Linux 12 (bookworm)"}};
  EXPECT_EQ(call("POST", "/api/feedback", feedback).status, 200);
  EXPECT_EQ(call("POST", "/api/feedback", feedback, token).status, 200);
  // A token that has ended doesn't lose the message.
  EXPECT_EQ(call("POST", "/api/feedback", feedback, "ended-token").status, 200);
  // The replies are only empty objects, so the rows themselves show what was kept and for whom.
  const auto rows = server_->store().inspect("SELECT user_id, message, system FROM feedback ORDER BY id");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(rows[0].is_null(0));
  EXPECT_FALSE(rows[1].is_null(0));
  EXPECT_TRUE(rows[2].is_null(0));
  EXPECT_EQ(rows[0].text(1), "Love the reports.\nMore please.");
  EXPECT_EQ(rows[0].text(2), "Linux Debian GNU/Linux 12 (bookworm)");

  // Two blanks trim to nothing, so the message counts as missing; 5001 characters are one over the
  // limit. Both are refused before the feedback is counted against the address.
  EXPECT_EQ(error_text(call("POST", "/api/feedback", {{"message", "  "}}), "message"), texts::kWriteMessage);
  EXPECT_EQ(error_text(call("POST", "/api/feedback", {{"message", std::string(5001, 'x')}}), "message"),
            texts::kMessageTooLong);
}

TEST_P(ServerOtherRoutes, InterestsAreListedAddedAndRemoved) {
  const std::string token = sign_up("ann@example.com");
  EXPECT_EQ(get("/api/interest", token).body, json({{"features", json::array()}}));
  EXPECT_EQ(call("POST", "/api/interest", {{"feature", "payroll"}}, token).body, json({{"features", {"payroll"}}}));
  call("POST", "/api/interest", {{"feature", "bill-pay"}}, token);
  // The list comes back in alphabetical order and not in the order of adding. Two plain strings in
  // braces make a JSON array here, not a key and its value.
  EXPECT_EQ(get("/api/interest", token).body, json({{"features", {"bill-pay", "payroll"}}}));
  const auto removed = server_->client().call("DELETE", "/api/interest/payroll", std::nullopt, token);
  EXPECT_EQ(removed.status, 200);
  EXPECT_EQ(removed.body, json({{"features", {"bill-pay"}}}));
  EXPECT_EQ(error_text(call("POST", "/api/interest", {{"feature", "Pay Roll!"}}, token), "feature"),
            texts::kUnknownFeature);
  EXPECT_EQ(get("/api/interest", "").status, 401);
}

TEST_P(ServerOtherRoutes, BankRoutesSayTheServerDoesntOfferThem) {
  const std::string token = sign_up("ann@example.com");
  for (const char* method : {"GET", "POST", "DELETE"}) {
    const auto answer = server_->client().call(method, "/api/bank/link-token", std::nullopt, token);
    EXPECT_EQ(answer.status, 404) << method;
    // Spelled out rather than taken from texts, so a change of the wording shows up here.
    EXPECT_EQ(answer.body, json({{"message", "This server doesn't offer that yet."}})) << method;
  }
}

TEST_P(ServerOtherRoutes, RequestsTheServerCantServe) {
  const std::string token = sign_up("ann@example.com");
  // An unknown path, even one with just a slash too many, gives 404, while a known path with the
  // wrong method gives 405. "[1, 2]" is good JSON but not an object, so it is refused like broken
  // text.
  const struct {
    const char* method;
    const char* path;
    std::string body;
    std::string token;
    int status;
    const char* message;
  } cases[] = {
      {"GET", "/api/nothing-here", "", token, 404, texts::kNoSuchRoute},
      {"GET", "/api/me/", "", token, 404, texts::kNoSuchRoute},
      {"PUT", "/api/me", "", token, 405, texts::kWrongMethod},
      {"POST", "/api/auth/login", "{not json", "", 400, texts::kBodyNotJson},
      {"POST", "/api/auth/login", "[1, 2]", "", 400, texts::kBodyNotJson},
      {"GET", "/api/me", "", "", 401, texts::kSignInAgain},
      {"GET", "/api/me", "", "made-up-token", 401, texts::kSignInAgain},
  };
  for (const auto& c : cases) {
    // Sent raw, because "{not json" can't be made from a json value.
    const auto answer = server_->client().call_raw(c.method, c.path, c.body, c.token);
    EXPECT_EQ(answer.status, c.status) << c.method << " " << c.path;
    EXPECT_EQ(answer.body, json({{"message", c.message}})) << c.method << " " << c.path;
  }
  // A body past the server's limit is refused before anything reads it.
  const auto large = server_->client().call_raw("POST", "/api/feedback", std::string(300 * 1024, 'x'));
  EXPECT_EQ(large.status, 413);
}

TEST_P(ServerOtherRoutes, WithoutARateTableOrACardProcessorTheSalesRoutesSaySo) {
  const std::string token = sign_up("ann@example.com");
  auto answer = call("POST", "/api/tax/calculate", {{"lines", json::array()}}, token);
  EXPECT_EQ(answer.status, 404);
  EXPECT_EQ(answer.body["message"], texts::kNotOfferedYet);
  // With no processor set up, asking for the status or disconnecting succeeds, as there is nothing
  // to undo; connecting is what gets refused.
  answer = get("/api/stripe/status?company_ref=c-1", token);
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body["connected"], false);
  EXPECT_EQ(call("DELETE", "/api/stripe/connection", {{"company_ref", "c-1"}}, token).status, 200);
  answer = call("POST", "/api/stripe/connect", {{"company_ref", "c-1"}}, token);
  EXPECT_EQ(answer.status, 404);
  EXPECT_EQ(answer.body["message"], texts::kNotOfferedYet);
}

INSTANTIATE_TEST_SUITE_P(Stores, ServerOtherRoutes, testing::Values(Backend::sqlite, Backend::postgres),
                         server_testing::backend_name);

// A server started with --tax-rates.
class ServerSalesTax : public RouteTest {
 protected:
  Settings settings() const override {
    // Static because the settings keep a bare pointer into the table, which must outlive the
    // server using it. The rows are a state-wide rate, one for ZIP codes beginning with 232, one
    // for tic 40030, and another state's.
    static const auto table = tax::RateTable::parse("VA,,,5.3\nVA,232,,6\nVA,,40030,2.5\nTX,,,6.25\n", "rates.csv");
    Settings settings;
    settings.tax_rates = &*table.table;
    return settings;
  }
};

TEST_P(ServerSalesTax, RatesEachLineByWhereItGoesAndWhatItIs) {
  const std::string token = sign_up("ann@example.com");
  const json request = {
      {"company", {{"ref", "5f0c-company"}, {"name", "Acme"}}},
      {"date", "2026-12-20"},
      {"origin", {{"line1", "1 Main St"}, {"city", "Richmond"}, {"state", "VA"}, {"zip", "23220"}}},
      {"destination", {{"line1", "12 Oak Ave"}, {"line2", nullptr}, {"city", "Richmond"}, {"state", "VA"},
                       {"zip", "23221"}}},
      {"lines", {{{"index", 0}, {"amount_cents", 10000}, {"tic", 0}},
                 {{"index", 2}, {"amount_cents", 500}, {"tic", 40030}},
                 {{"index", 3}, {"amount_cents", 700}, {"tic", "1"}}}}};
  // ZIP 23221 falls under the 232 row, so 6%, or 60000 ppm, replaces the state's 5.3%. The row for
  // tic 40030 wins over it with 2.5%, or 25000 ppm. A tic sent as the text "1" is read too, and
  // the indexes come back as sent, gap included.
  auto answer = call("POST", "/api/tax/calculate", request, token);
  ASSERT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(answer.body, json({{"state", "VA"},
                               {"lines", {{{"index", 0}, {"rate_ppm", 60000}},
                                          {{"index", 2}, {"rate_ppm", 25000}},
                                          {{"index", 3}, {"rate_ppm", 60000}}}}}));
  json elsewhere = request;
  elsewhere["destination"]["state"] = "CA";
  elsewhere["destination"]["zip"] = "90001";
  // A state with no rows is rated 0 rather than refused.
  EXPECT_EQ(call("POST", "/api/tax/calculate", elsewhere, token).body["lines"][0]["rate_ppm"], 0);

  json no_zip = request;
  // Enough to match the table's prefix, yet refused: a whole ZIP code is needed.
  no_zip["destination"]["zip"] = "232";
  EXPECT_EQ(error_text(call("POST", "/api/tax/calculate", no_zip, token), "destination"), texts::kNeedsStateAndZip);
  json bad_line = request;
  // One unreadable line refuses the whole request.
  bad_line["lines"][1]["tic"] = "food";
  EXPECT_EQ(error_text(call("POST", "/api/tax/calculate", bad_line, token), "lines"), texts::kLinesNotReadable);
  EXPECT_EQ(call("POST", "/api/tax/calculate", request).status, 401);
}

// The rates come from the settings rather than the store, and this suite runs on one backend.
INSTANTIATE_TEST_SUITE_P(Stores, ServerSalesTax, testing::Values(Backend::sqlite), server_testing::backend_name);

}  // namespace
}  // namespace api
