// The online-payment routes with a card processor: the server started with a
// key, talking to the processor's stand-in on loopback, over HTTPS against
// both stores.
#include "api/texts.hpp"
#include "testing/processor_stand_in.hpp"
#include "testing/route_fixture.hpp"

namespace api {
namespace {

using json = nlohmann::json;
using server_testing::Backend;
using server_testing::ProcessorStandIn;
using server_testing::RouteTest;

class ServerPayments : public RouteTest {
 protected:
  Settings settings() const override {
    Settings settings;
    settings.payments = &client_;
    settings.payments_return_url = "https://books.example/stripe/return";
    settings.payments_refresh_url = "https://books.example/stripe/refresh";
    return settings;
  }

  // Takes the fields by value and adds the company, so ref_body() alone gives {"company_ref":
  // "ref-1"}. A company_ref already in the argument would be overwritten; a test about another
  // company has to build its body by hand.
  json ref_body(json more = json::object()) const {
    more["company_ref"] = "ref-1";
    return more;
  }
  // Connects the company "ref-1" for the token's account, set up at the
  // processor.
  void connect(const std::string& token) {
    // A failed ASSERT leaves only this helper, not the test that called it: the test is marked
    // failed but carries on with a company that may not be connected.
    ASSERT_EQ(call("POST", "/api/stripe/connect", ref_body(), token).status, 200);
    processor_.set_account(ProcessorStandIn::fixture("account-set-up"));
    ASSERT_EQ(get("/api/stripe/status?company_ref=ref-1", token).body["connected"], true);
  }
  // Merges the list into the options and then adds the company, so {"card": true, "bank": false}
  // becomes one body with card, bank, links and company_ref. The whole answer is returned so that
  // callers can check refusals as well as links.
  server_testing::Answer links(const std::string& token, json asked, json options = json::object()) const {
    options["links"] = std::move(asked);
    return call("PUT", "/api/stripe/links", ref_body(options), token);
  }
  // The number is made by joining text, not by adding: invoice 7 becomes "1007", which later shows
  // up as the product name "Invoice 1007". An amount of 0 means nothing is left to pay.
  static json link(std::int64_t invoice, std::int64_t cents) {
    return {{"invoice_id", invoice}, {"number", "100" + std::to_string(invoice)}, {"amount_cents", cents},
            {"due_date", "2026-01-31"}, {"customer_name", "Acme"}, {"customer_email", "ap@acme.example"}};
  }

  // Must stay declared above client_, whose initializer calls processor_.url(). Members are built
  // in declaration order, so swapping them would read an object that doesn't exist yet.
  ProcessorStandIn processor_;
  stripe::Client client_{stripe::ClientSettings{ProcessorStandIn::kKey, processor_.url(), std::chrono::seconds(5)}};
};

// Takes one company through its account's states in turn: none, made but unfinished, set up, and
// rejected. Each step relies on the state left by the one before.
TEST_P(ServerPayments, ConnectingSetsUpAnAccountOfTheCompanysOwnAndStatusFollowsIt) {
  const std::string token = sign_up("ann@example.com");
  auto status = get("/api/stripe/status?company_ref=ref-1", token);
  // Compares the whole body, so an extra or missing field fails too. With no account yet livemode
  // is null, not false; it turns false once the account exists.
  EXPECT_EQ(status.body, json({{"connected", false}, {"configured", true}, {"display_name", nullptr},
                               {"livemode", nullptr}, {"charges_enabled", false}, {"connected_at", nullptr},
                               {"error", nullptr}}));

  const auto connected = call("POST", "/api/stripe/connect", ref_body(), token);
  ASSERT_EQ(connected.status, 200) << connected.body;
  EXPECT_EQ(connected.body, json({{"url", "https://connect.processor.example/setup/acct_standin_1"}}));
  const auto made = processor_.requests_to("POST", "/v1/accounts");
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].field("type"), "standard");
  EXPECT_EQ(made[0].field("metadata[company_ref]"), "ref-1");
  const auto setup = processor_.requests_to("POST", "/v1/account_links");
  ASSERT_EQ(setup.size(), 1u);
  EXPECT_EQ(setup[0].field("account"), "acct_standin_1");
  EXPECT_EQ(setup[0].field("return_url"), "https://books.example/stripe/return");
  EXPECT_EQ(setup[0].field("refresh_url"), "https://books.example/stripe/refresh");

  // Not set up yet at the processor.
  status = get("/api/stripe/status?company_ref=ref-1", token);
  EXPECT_EQ(status.body["connected"], false);
  EXPECT_EQ(status.body["livemode"], false);

  processor_.set_account(ProcessorStandIn::fixture("account-set-up"));
  // Read before the status call so that it is a lower bound for connected_at. The server clock is
  // in milliseconds and connected_at in seconds, hence the division.
  const std::int64_t before = server_->now_ms() / 1000;
  status = get("/api/stripe/status?company_ref=ref-1", token);
  EXPECT_EQ(status.body["connected"], true);
  EXPECT_EQ(status.body["display_name"], "Acme Books");
  EXPECT_EQ(status.body["charges_enabled"], true);
  const std::int64_t connected_at = status.body["connected_at"].get<std::int64_t>();
  EXPECT_GE(connected_at, before);
  // The connection time is the first time it was seen set up.
  server_->advance(3'600'000);
  // The clock has moved 3,600 seconds, so a time rewritten on each status read would differ from
  // the stored one.
  EXPECT_EQ(get("/api/stripe/status?company_ref=ref-1", token).body["connected_at"], connected_at);
  // Connecting again (to finish setting up) keeps the account.
  EXPECT_EQ(call("POST", "/api/stripe/connect", ref_body(), token).status, 200);
  // The count covers the whole test, so 1 means that the second connect made no new account.
  EXPECT_EQ(processor_.requests_to("POST", "/v1/accounts").size(), 1u);
  // Every request carried the operator's key; the account's own are on its behalf.
  for (const auto& request : processor_.requests())
    EXPECT_EQ(request.authorization, std::string("Bearer ") + ProcessorStandIn::kKey);

  // A rejected account says so.
  json rejected = ProcessorStandIn::fixture("account-set-up");
  // Starts from the account that counted as connected and changes only this field, so the error
  // can come from nothing else.
  rejected["requirements"]["disabled_reason"] = "rejected.fraud";
  processor_.set_account(rejected);
  EXPECT_EQ(get("/api/stripe/status?company_ref=ref-1", token).body["error"], texts::kAccountRejected);
}

TEST_P(ServerPayments, ACompanysConnectionIsItsOwnersOnly) {
  const std::string ann = sign_up("ann@example.com");
  const std::string bob = sign_up("bob@example.com", "key-of-bob", "Bob");
  connect(ann);
  for (const auto& [method, path] : std::vector<std::pair<std::string, std::string>>{
           {"POST", "/api/stripe/connect"}, {"DELETE", "/api/stripe/connection"}, {"PUT", "/api/stripe/links"},
           {"POST", "/api/stripe/activity"}, {"POST", "/api/stripe/claims"}}) {
    // One body carries the fields of all five routes, so a missing field can't cause a refusal
    // that hides the ownership answer.
    const auto answer = call(method, path, ref_body({{"since", 0}, {"links", json::array()}, {"items", json::array()},
                                                     {"device", "d"}}),
                             bob);
    EXPECT_EQ(answer.status, 403) << path;
    EXPECT_EQ(answer.body["message"], texts::kConnectedByAnother) << path;
  }
  EXPECT_EQ(get("/api/stripe/status?company_ref=ref-1", bob).status, 403);
  // A company that isn't connected can't have links, activity or claims.
  const auto other = call("POST", "/api/stripe/activity", {{"company_ref", "ref-2"}, {"since", 0}}, ann);
  // Ann asks about a company nobody has connected: that is a 409, while another owner's company is
  // a 403.
  EXPECT_EQ(other.status, 409);
  EXPECT_EQ(other.body["message"], texts::kNotConnected);
  EXPECT_EQ(server_testing::error_text(call("POST", "/api/stripe/connect", json::object(), ann), "company_ref"),
            texts::kSayWhichCompany);
  // The reference decodes to "a b"; the space makes it unacceptable, which is a 422 and not an
  // unknown company.
  EXPECT_EQ(get("/api/stripe/status?company_ref=a%20b", ann).status, 422);

  // A deleted account leaves no connection behind: the company is free again.
  links(ann, {link(7, 6000)});
  // With the link above, this puts rows in the link and claim tables, so the zero counts below
  // show deletion and not tables that were empty all along.
  call("POST", "/api/stripe/claims", ref_body({{"device", "laptop"}, {"items", {"txn_1"}}}), ann);
  ASSERT_EQ(call("DELETE", "/api/me", {{"password", "key-of-ann"}}, ann).status, 200);
  for (const char* table : {"payment_connections", "pay_links", "payment_claims"})
    EXPECT_EQ(server_->store().inspect(std::string("SELECT COUNT(*) FROM ") + table).at(0).integer(0), 0) << table;
  // The same call by Bob got a 403 while Ann's account existed.
  EXPECT_EQ(call("POST", "/api/stripe/connect", ref_body(), bob).status, 200);
}

TEST_P(ServerPayments, PayLinksAreMadeOncePerAmountAndStopWhenTheInvoiceIsPaid) {
  const std::string token = sign_up("ann@example.com");
  connect(token);

  auto answer = links(token, {link(7, 6000), link(8, 2500)});
  ASSERT_EQ(answer.status, 200) << answer.body;
  ASSERT_EQ(answer.body["links"].size(), 2u);
  EXPECT_EQ(answer.body["links"][0]["invoice_id"], 7);
  EXPECT_EQ(answer.body["links"][0]["status"], "open");
  const std::string first_url = answer.body["links"][0]["url"];
  // Searching backwards from position 0 can match only at the start, so this tests the prefix
  // without fixing the id that follows.
  EXPECT_EQ(first_url.rfind("https://buy.processor.example/plink_", 0), 0u);
  auto prices = processor_.requests_to("POST", "/v1/prices");
  ASSERT_EQ(prices.size(), 2u);
  EXPECT_EQ(prices[0].account, "acct_standin_1");
  EXPECT_EQ(prices[0].field("unit_amount"), "6000");
  EXPECT_EQ(prices[0].field("currency"), "usd");
  EXPECT_EQ(prices[0].field("product_data[name]"), "Invoice 1007");
  auto made = processor_.requests_to("POST", "/v1/payment_links");
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0].account, "acct_standin_1");
  // The invoice id is put on the payment that the link produces, not just on the link, so a
  // payment can be traced back to its invoice.
  EXPECT_EQ(made[0].field("payment_intent_data[metadata][invoice_id]"), "7");
  // This request named neither card nor bank, so both are offered by default.
  EXPECT_EQ(made[0].field("payment_method_types[0]"), "card");
  EXPECT_EQ(made[0].field("payment_method_types[1]"), "us_bank_account");

  // The same amount again: the same link, nothing asked of the processor.
  const std::size_t asked = processor_.requests().size();
  answer = links(token, {link(7, 6000)});
  EXPECT_EQ(answer.body["links"][0]["url"], first_url);
  // Counts requests of every kind, so even a lookup at the processor would fail this.
  EXPECT_EQ(processor_.requests().size(), asked);

  // A new amount, or card only: a new link, the old one turned off.
  answer = links(token, {link(7, 4000)}, {{"card", true}, {"bank", false}});
  EXPECT_NE(answer.body["links"][0]["url"], first_url);
  auto changed = processor_.requests_to("POST", "/v1/payment_links/");
  // The trailing slash picks out requests that address one existing link, apart from those to
  // "/v1/payment_links" that create one.
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].field("active"), "false");
  made = processor_.requests_to("POST", "/v1/payment_links");
  EXPECT_EQ(made.back().field("payment_method_types[0]"), "card");
  // The empty string stands for no second payment method in the request.
  EXPECT_EQ(made.back().field("payment_method_types[1]"), "");

  // Paid in full: the link stops, and the app is told it's paid.
  answer = links(token, {link(7, 0)}, {{"card", true}, {"bank", false}});
  EXPECT_EQ(answer.body["links"][0]["status"], "paid");
  // Two in total: the link replaced when the amount changed, and now its successor.
  EXPECT_EQ(processor_.requests_to("POST", "/v1/payment_links/").size(), 2u);

  // What can't be a link is refused whole, before anything is made.
  const std::size_t before_bad = processor_.requests().size();
  // The cases are an invoice id of 0, a negative amount, an id given as text, and an entry that
  // isn't an object. The first list opens with a valid link, so making links one by one before
  // checking them all would show in the request count.
  for (const json& bad : {json::array({link(9, 100), link(0, 100)}), json::array({link(9, -1)}),
                          json::array({{{"invoice_id", "9"}, {"amount_cents", 100}}}), json(json::array({5}))}) {
    EXPECT_EQ(server_testing::error_text(links(token, bad), "links"), texts::kLinksNotReadable) << bad;
  }
  EXPECT_EQ(server_testing::error_text(links(token, {link(9, 100)}, {{"card", false}, {"bank", false}}), "card"),
            texts::kChooseHowToPay);
  EXPECT_EQ(processor_.requests().size(), before_bad);

  // The processor's refusal comes through as a sentence, and the server's
  // earlier links stay as they were.
  processor_.refuse_next("/v1/prices", 400, "Amount must be at least $0.50 usd");
  // Ten cents passes the server's own check, which refuses negative amounts, so the minimum is the
  // processor's rule. Its 400 reaches the caller as a 422.
  answer = links(token, {link(9, 10)});
  EXPECT_EQ(answer.status, 422);
  EXPECT_EQ(answer.body["message"], "Stripe refused this: Amount must be at least $0.50 usd.");
}

TEST_P(ServerPayments, ActivityComesInPagesWithTheBalanceAndTheLinksStatuses) {
  const std::string token = sign_up("ann@example.com");
  connect(token);
  links(token, {link(7, 6000), link(8, 2500)});

  // A null "before" asks for the newest page.
  auto answer = call("POST", "/api/stripe/activity", ref_body({{"since", 1765000000}, {"before", nullptr}}), token);
  ASSERT_EQ(answer.status, 200) << answer.body;
  const json& items = answer.body["items"];
  ASSERT_EQ(items.size(), 4u);
  // The invoice id is 7 although the description says 1001, so it isn't read out of that text.
  EXPECT_EQ(items[0], json({{"id", "txn_ch_1"}, {"type", "charge"}, {"created", 1766000000}, {"currency", "usd"},
                            {"amount_cents", 10000}, {"fee_cents", 320}, {"description", "Invoice 1001 · Acme"},
                            {"arrival_date", nullptr}, {"invoice_id", 7}, {"customer_name", "Acme"},
                            {"method", "card"}}));
  EXPECT_EQ(items[1]["method"], "us_bank_account");
  EXPECT_EQ(items[2]["type"], "payout");
  EXPECT_EQ(items[2]["arrival_date"], 1766100000);
  EXPECT_EQ(items[2]["invoice_id"], nullptr);
  EXPECT_EQ(items[3]["type"], "stripe_fee");
  EXPECT_EQ(answer.body["complete"], true);
  // There is a place to continue from only while more remains, so a complete answer has a null
  // "until".
  EXPECT_EQ(answer.body["until"], nullptr);
  // Dollars only; the payouts on their way.
  EXPECT_EQ(answer.body["balance"],
            json({{"available_cents", 9680}, {"pending_cents", 1200},
                  {"payouts", {{{"amount_cents", 5000}, {"balance_transaction", "txn_po_1"}}}}}));
  // The bank payment still clearing makes its invoice's link pending.
  ASSERT_EQ(answer.body["links"].size(), 2u);
  EXPECT_EQ(answer.body["links"][0]["status"], "open");
  EXPECT_EQ(answer.body["links"][0]["amount_cents"], 6000);
  EXPECT_EQ(answer.body["links"][1]["invoice_id"], 8);
  EXPECT_EQ(answer.body["links"][1]["status"], "pending");
  const auto listed = processor_.requests_to("GET", "/v1/balance_transactions");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].account, "acct_standin_1");
  // The lower bound is inclusive: an item created in exactly the "since" second is listed.
  EXPECT_EQ(listed[0].field("created[gte]"), "1765000000");
  EXPECT_EQ(listed[0].field("expand[]"), "data.source");

  // Past a page: 250 items, five of them (the 99th to the 103rd) in the
  // second the first page ends in; none is lost or comes twice.
  json many = json::array();
  for (int i = 0; i < 250; ++i) {
    // Items 98 to 102 share one second: txn_97 is at 1765999903, those five at 1765999902, and
    // txn_103 at 1765999897. A cursor holding only a time would have to either skip or repeat some
    // of the five at the page edge.
    const int created = 1766000000 - (i >= 98 && i <= 102 ? 98 : i);
    many.push_back({{"id", "txn_" + std::to_string(i)}, {"type", "charge"}, {"created", created},
                    {"currency", "usd"}, {"amount_cents", 100}, {"fee_cents", 3}, {"source", nullptr}});
  }
  processor_.set_transactions(many);
  std::set<std::string> seen;
  json before = nullptr;
  int pages = 0;
  // The limit of ten ends the test if "until" stops moving forward; without it that mistake would
  // loop forever.
  for (; pages < 10; ++pages) {
    answer = call("POST", "/api/stripe/activity", ref_body({{"since", 0}, {"before", before}}), token);
    ASSERT_EQ(answer.status, 200) << answer.body;
    // The balance comes with the first page only.
    EXPECT_EQ(answer.body["balance"].is_null(), pages > 0);
    // insert reports false for an id already seen, so a repeated item fails here, and a lost one
    // fails at the count of 250 below.
    for (const json& item : answer.body["items"]) EXPECT_TRUE(seen.insert(item["id"].get<std::string>()).second) << item;
    if (answer.body["complete"] == true) break;
    before = answer.body["until"];
  }
  EXPECT_EQ(seen.size(), 250u);
  // The break skips the increment, so 2 is the index of the last page: three requests in all.
  EXPECT_EQ(pages, 2);

  EXPECT_EQ(server_testing::error_text(call("POST", "/api/stripe/activity", ref_body({{"since", "yesterday"}}), token),
                                       "since"),
            texts::kActivityNotReadable);
}

TEST_P(ServerPayments, ClaimsKeepTwoComputersFromRecordingAnItemTwice) {
  const std::string token = sign_up("ann@example.com");
  connect(token);
  // Returns only the ids granted to this device. Ids held by another device or already finished
  // are left out and are not an error.
  const auto claim = [&](const std::string& device, json items) {
    return call("POST", "/api/stripe/claims", ref_body({{"device", device}, {"items", items}}), token).body["granted"];
  };
  const auto done = [&](const std::string& device, json items) {
    return call("POST", "/api/stripe/claims/done", ref_body({{"device", device}, {"items", items}}), token).status;
  };
  EXPECT_EQ(claim("laptop", {"txn_1", "txn_2"}), json({"txn_1", "txn_2"}));
  EXPECT_EQ(claim("desk", {"txn_1", "txn_2", "txn_3"}), json({"txn_3"}));
  EXPECT_EQ(done("laptop", {"txn_1"}), 200);
  // The laptop may try its unfinished item again; a finished one never.
  EXPECT_EQ(claim("laptop", {"txn_1", "txn_2"}), json({"txn_2"}));
  // Another computer's "done" doesn't finish the laptop's claim.
  EXPECT_EQ(done("desk", {"txn_2"}), 200);
  // A claim left unfinished for ten minutes goes to whoever asks next.
  server_->advance(11 * 60 * 1000);
  // txn_1 was finished by the laptop, so waiting doesn't free it. txn_2 is granted because the
  // desk's own "done" had no effect and the laptop's claim has run out after eleven minutes.
  EXPECT_EQ(claim("desk", {"txn_1", "txn_2"}), json({"txn_2"}));
  // The desk's new claim is fresh, so the laptop now has to wait in its turn.
  EXPECT_EQ(claim("laptop", {"txn_2"}), json::array());

  // One entry that isn't text refuses the whole list, even though "a" is valid.
  const auto refused = call("POST", "/api/stripe/claims", ref_body({{"device", "laptop"}, {"items", {"a", 5}}}), token);
  EXPECT_EQ(server_testing::error_text(refused, "items"), texts::kClaimsNotReadable);
  EXPECT_EQ(call("POST", "/api/stripe/claims", ref_body({{"items", {"a"}}}), token).status, 422);

  // Disconnecting forgets the claims and turns the links off.
  links(token, {link(7, 6000)});
  EXPECT_EQ(call("DELETE", "/api/stripe/connection", ref_body(), token).status, 200);
  EXPECT_EQ(processor_.requests_to("POST", "/v1/payment_links/").size(), 1u);
  EXPECT_EQ(get("/api/stripe/status?company_ref=ref-1", token).body["connected"], false);
  // Claims on three items existed before disconnecting, so zero means they were removed.
  EXPECT_EQ(server_->store().inspect("SELECT COUNT(*) FROM payment_claims").at(0).integer(0), 0);
  EXPECT_EQ(server_->store().inspect("SELECT COUNT(*) FROM pay_links").at(0).integer(0), 0);
}

TEST_P(ServerPayments, ProcessorFailuresAreOneSentenceAndTheKeyIsNeverStored) {
  const std::string token = sign_up("ann@example.com");
  connect(token);
  processor_.refuse_next("/v1/accounts/acct_standin_1", 500, "internal");
  auto answer = get("/api/stripe/status?company_ref=ref-1", token);
  // The processor's 500 becomes a 502, and its text "internal" is kept out of the answer.
  EXPECT_EQ(answer.status, 502);
  EXPECT_EQ(answer.body["message"], "Stripe had a problem. Try again in a few minutes.");
  processor_.refuse_next("/v1/balance_transactions", 401, "Invalid API Key provided: sk_test_****");
  answer = call("POST", "/api/stripe/activity", ref_body({{"since", 0}}), token);
  // A 401 gets a fixed sentence, unlike the 400 earlier whose text was passed on, so the part of
  // the key quoted by the processor doesn't reach the user.
  EXPECT_EQ(answer.body["message"], "Stripe refused this server's key. The server's operator needs to check it.");

  // Nothing the server keeps holds the key.
  for (const char* table : {"payment_connections", "pay_links", "payment_claims"})
    for (const auto& row : server_->store().inspect(std::string("SELECT * FROM ") + table))
      for (std::size_t column = 0; column < 8; ++column) {
        // The tables differ in width, so the loop tries up to eight columns and lets the exception
        // for a column past the end finish the row. A column without text counts as empty.
        try {
          EXPECT_EQ(row.maybe_text(column).value_or("").find("sk_test"), std::string::npos);
        } catch (const std::out_of_range&) {
          break;
        }
      }
}

// Needs no server or store, so it uses the client directly and runs once, outside the suite below.
TEST(ServerPaymentsUnreachable, AProcessorThatDoesntAnswerIsSaidSo) {
  ProcessorStandIn stand_in;
  const std::string url = stand_in.url();
  // Port 9 on loopback is expected to have no listener, so the connection itself fails.
  const stripe::Client client({ProcessorStandIn::kKey, "http://127.0.0.1:9", std::chrono::seconds(2)});
  try {
    client.get("/v1/balance", {});
    FAIL() << "answered";
  } catch (const stripe::ProcessorError& error) {
    EXPECT_STREQ(error.what(), "Stripe couldn't be reached. Try again in a few minutes.");
    // Zero means that no HTTP answer came, which tells this apart from a refusal with a status.
    EXPECT_EQ(error.status(), 0);
  }
  // The ampersand has to be escaped or it would end the field. The middle dot is two bytes in
  // UTF-8, so it becomes %C2%B7, and spaces become plus signs.
  EXPECT_EQ(stripe::encode_form({{"expand[]", "data.source"}, {"name", "Invoice 1001 · Ann & Co"}}),
            "expand%5B%5D=data.source&name=Invoice+1001+%C2%B7+Ann+%26+Co");
}

// Runs each ServerPayments test twice, once per store, so a query that works in only one of them
// fails under that store's name.
INSTANTIATE_TEST_SUITE_P(Stores, ServerPayments, testing::Values(Backend::sqlite, Backend::postgres),
                         server_testing::backend_name);

}  // namespace
}  // namespace api
