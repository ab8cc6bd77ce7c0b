// Online card and bank payments of invoices through the card processor, with
// the operator's key: a company connects an account of its own at the
// processor (a connected account, set up on the processor's pages), asks for
// a pay link per invoice, and downloads the account's activity. Without a
// key, nothing is ever connected.
#include <algorithm>

#include "api/input.hpp"
#include "api/service.hpp"
#include "api/texts.hpp"
#include "stripe/activity.hpp"

namespace api {

using json = nlohmann::json;

namespace {

// Bounds the work of one request: a changed link can take three calls to the processor, to turn
// off the old one, make a price and make the new link.
constexpr std::size_t kMostLinks = 200;
constexpr std::size_t kMostClaims = 1000;
constexpr std::size_t kActivityPageSize = 100;
// A claim another computer hasn't finished within this long is given to the
// next computer that asks: the first may have stopped half-way.
constexpr std::int64_t kClaimLapsesMs = 10 * 60 * 1000;
constexpr std::int64_t kDaySeconds = 24 * 3600;

// Takes 1 to 100 letters, digits, "-", "_" or ".". The lambda takes an unsigned char because
// std::isalnum is undefined for negative values, which bytes of non-ASCII text can be.
bool is_reference(const std::string& text) {
  return !text.empty() && text.size() <= 100 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) {
           return std::isalnum(c) || c == '-' || c == '_' || c == '.';
         });
}

std::string company_ref_of(const json& body, const std::map<std::string, std::string>& query) {
  std::string ref = trimmed_field(body, "company_ref");
  // Only an empty body field falls back to the query. A malformed one doesn't: with "a b" in the
  // body and "c-1" in the query the result is empty, which payment_connection_for refuses.
  if (ref.empty()) {
    auto found = query.find("company_ref");
    if (found != query.end()) ref = found->second;
  }
  return is_reference(ref) ? ref : "";
}

Reply processor_refusal(const stripe::ProcessorError& error) {
  // Status 0 and 500 upwards become 502, the rest 422: a 503 is sent on as 502, a 402 as 422. The
  // error's own text goes to the app.
  return message_reply(error.status() == 0 || error.status() >= 500 ? 502 : 422, error.what());
}

// None for a fraction or a number sent as text: 5 is read, 5.0 and "5" are not.
std::optional<std::int64_t> whole_number(const json& body, const char* key) {
  const auto found = body.find(key);
  if (found == body.end() || !found->is_number_integer()) return std::nullopt;
  return found->get<std::int64_t>();
}

// On unless turned off: missing and null mean yes, while any other value that isn't a JSON true
// means no. A request naming neither card nor bank therefore offers both.
bool flag(const json& body, const char* key) {
  const auto found = body.find(key);
  return found == body.end() || found->is_null() || (found->is_boolean() && found->get<bool>());
}

// A link asked for: a positive invoice id and an amount the processor takes.
bool readable_link(const json& link) {
  if (!link.is_object()) return false;
  // The defaults for missing fields, 0 and -1, fall outside the ranges tested, so both fields are
  // required. An amount of 0 is allowed and means nothing is owed; the top is $999,999.99.
  const std::int64_t invoice = whole_number(link, "invoice_id").value_or(0);
  const std::int64_t amount = whole_number(link, "amount_cents").value_or(-1);
  return invoice > 0 && amount >= 0 && amount <= 99'999'999;
}

// A short text field of a link, for the processor's product name and the
// link's description; empty when missing.
std::string short_text(const json& object, const char* key) {
  return clean_text(text_field(object, key).value_or(""), 200).value_or("");
}

// The status the app reads: "pending" while a payment is on its way, "paid"
// when nothing is owed, else "open".
std::string link_status(const store::PayLink& link) {
  // Tested first, so an invoice whose amount is already 0 still reads "pending" while its payment
  // is on the way.
  if (link.pending) return "pending";
  return link.amount_cents == 0 ? "paid" : "open";
}

json link_json(const store::PayLink& link) {
  return {{"invoice_id", link.invoice_id},
          {"url", link.url},
          {"status", link_status(link)},
          {"amount_cents", link.amount_cents}};
}

// The item ids of a claims request; none when they aren't a list of short texts.
std::optional<std::vector<std::string>> claimed_items(const json& body) {
  const auto items = body.find("items");
  if (items == body.end() || !items->is_array() || items->size() > kMostClaims) return std::nullopt;
  std::vector<std::string> ids;
  for (const json& item : *items) {
    // One bad id refuses the whole list. Ids are limited in bytes, duplicates are kept, and an
    // empty list is accepted.
    if (!item.is_string() || item.get<std::string>().empty() || item.get<std::string>().size() > 255)
      return std::nullopt;
    ids.push_back(item.get<std::string>());
  }
  return ids;
}

}  // namespace

// Sets exactly one of the two halves, so callers test `refusal` and may then dereference
// `connection`. With `must_exist` false, an unknown company gives an unsaved record with an empty
// account, and that emptiness is how callers tell that nothing is connected yet.
Service::Connected Service::payment_connection_for(const Call& call, bool must_exist) {
  const std::string ref = company_ref_of(call.body, call.request.query);
  if (ref.empty()) return {std::nullopt, field_error("company_ref", texts::kSayWhichCompany)};
  auto connection = store_.payment_connection(ref);
  if (connection && connection->user_id != call.caller->user.id)
    return {std::nullopt, message_reply(403, texts::kConnectedByAnother)};
  if (!connection && must_exist) return {std::nullopt, message_reply(409, texts::kNotConnected)};
  if (!connection) connection = store::PaymentConnection{ref, call.caller->user.id, "", std::nullopt};
  return {connection, std::nullopt};
}

Reply Service::payments_status(Call& call) {
  // The answer for a company that isn't connected, returned as it stands when no processor is set
  // up or no account exists. The other fields are filled in only after the processor has replied.
  json status = {{"connected", false}, {"configured", settings_.payments != nullptr},
                 {"display_name", nullptr}, {"livemode", nullptr},
                 {"charges_enabled", false}, {"connected_at", nullptr},
                 {"error", nullptr}};
  if (!settings_.payments) return {200, status};
  auto found = payment_connection_for(call, false);
  if (found.refusal) return *found.refusal;
  const store::PaymentConnection& connection = *found.connection;
  if (connection.account.empty()) return {200, status};
  try {
    const json account = settings_.payments->get("/v1/accounts/" + connection.account, {});
    const bool set_up = account.value("details_submitted", false);
    std::optional<std::int64_t> connected_at = connection.connected_at;
    // The first status request that finds the details submitted fixes the time of connecting, in
    // seconds. Later ones read it from the store, and until then it stays null.
    if (set_up && !connected_at) {
      connected_at = clock_() / 1000;
      store_.mark_payment_connected(connection.company_ref, *connected_at);
    }
    const json& settings = account.value("settings", json::object());
    std::string name = settings.value("dashboard", json::object()).value("display_name", "");
    if (name.empty()) name = account.value("business_profile", json::object()).value("name", "");
    const json& requirements = account.value("requirements", json::object());
    const json disabled = requirements.value("disabled_reason", json(nullptr));
    status["connected"] = set_up;
    status["display_name"] = name.empty() ? json(nullptr) : json(name);
    status["livemode"] = settings_.payments->live();
    status["charges_enabled"] = account.value("charges_enabled", false);
    status["connected_at"] = set_up ? json(*connected_at) : json(nullptr);
    // Looks for the word only at the start: "rejected.fraud" matches, "requirements.past_due"
    // doesn't.
    if (disabled.is_string() && disabled.get<std::string>().rfind("rejected", 0) == 0)
      status["error"] = texts::kAccountRejected;
    return {200, status};
  } catch (const stripe::ProcessorError& error) {
    return processor_refusal(error);
  }
}

Reply Service::payments_connect(Call& call) {
  if (!settings_.payments) return not_offered(call);
  auto found = payment_connection_for(call, false);
  if (found.refusal) return *found.refusal;
  store::PaymentConnection connection = *found.connection;
  try {
    // An account already made is used again, so a user who left the processor's pages half-way
    // comes back to the same one and gets only a new link.
    if (connection.account.empty()) {
      const json made = settings_.payments->post(
          "/v1/accounts", {{"type", "standard"}, {"metadata[company_ref]", connection.company_ref}});
      const std::string account = made.value("id", "");
      // Caught below, so it becomes a 502 like the processor's own failures.
      if (account.empty()) throw stripe::ProcessorError("Stripe had a problem. Try again in a few minutes.", 502);
      // Two requests at once: the first kept wins, and both go on with it.
      store_.add_payment_connection(connection.company_ref, call.caller->user.id, account, clock_());
      // Read back instead of using the id just made: the kept account may be the other request's,
      // or belong to another user, which gives the 403.
      auto kept = payment_connection_for(call, true);
      if (kept.refusal) return *kept.refusal;
      connection = *kept.connection;
    }
    const json link = settings_.payments->post("/v1/account_links",
                                               {{"account", connection.account},
                                                {"type", "account_onboarding"},
                                                {"refresh_url", settings_.payments_refresh_url},
                                                {"return_url", settings_.payments_return_url}});
    return {200, {{"url", link.value("url", "")}}};
  } catch (const stripe::ProcessorError& error) {
    return processor_refusal(error);
  }
}

// Succeeds when there is nothing to disconnect, so it can be repeated. The account at the
// processor stays; only its pay links are turned off and the store's connection removed.
Reply Service::payments_disconnect(Call& call) {
  if (!settings_.payments) return {200, json::object()};
  auto found = payment_connection_for(call, false);
  if (found.refusal) return *found.refusal;
  const store::PaymentConnection& connection = *found.connection;
  if (connection.account.empty()) return {200, json::object()};
  // Links already sent to customers stop taking payments; one the processor
  // can't turn off now doesn't keep the company connected.
  for (const store::PayLink& link : store_.pay_links(connection.company_ref)) {
    if (!link.link_id) continue;
    try {
      settings_.payments->post("/v1/payment_links/" + *link.link_id, {{"active", "false"}}, connection.account);
    } catch (const stripe::ProcessorError&) {
    }
  }
  // Last, since the loop needs the company's links and account.
  store_.remove_payment_connection(connection.company_ref);
  return {200, json::object()};
}

Reply Service::put_pay_links(Call& call) {
  if (!settings_.payments) return not_offered(call);
  auto found = payment_connection_for(call, true);
  if (found.refusal) return *found.refusal;
  const store::PaymentConnection& connection = *found.connection;
  std::vector<std::string> methods;
  if (flag(call.body, "card")) methods.push_back("card");
  if (flag(call.body, "bank")) methods.push_back("us_bank_account");
  if (methods.empty()) return field_error("card", texts::kChooseHowToPay);
  std::string methods_text;
  // Gives "card", "us_bank_account" or "card,us_bank_account". The text is compared with the
  // stored one below, so the order must stay fixed or unchanged links would be made anew.
  for (const std::string& method : methods) methods_text += (methods_text.empty() ? "" : ",") + method;

  const auto links = call.body.find("links");
  if (links == call.body.end() || !links->is_array() || links->size() > kMostLinks)
    return field_error("links", texts::kLinksNotReadable);
  // Every link is checked before the first call to the processor, so a bad one at the end leaves
  // nothing half done. It also lets the loop read both numbers without further tests.
  if (!std::all_of(links->begin(), links->end(), readable_link)) return field_error("links", texts::kLinksNotReadable);

  json answered = json::array();
  try {
    for (const json& asked : *links) {
      store::PayLink link;
      link.invoice_id = asked["invoice_id"].get<std::int64_t>();
      link.amount_cents = asked["amount_cents"].get<std::int64_t>();
      link.methods = methods_text;
      auto kept = store_.pay_link(connection.company_ref, link.invoice_id);
      // An unchanged link costs no call. As links are stored one by one, a request repeated after
      // a failure skips those already done. Only amount and methods are compared: a new customer
      // name alone doesn't make a new link.
      if (kept && kept->amount_cents == link.amount_cents && kept->methods == link.methods) {
        answered.push_back(link_json(*kept));
        continue;
      }
      // The processor's links have a fixed amount: a new amount is a new
      // link, and the old one stops taking payments.
      if (kept && kept->link_id)
        settings_.payments->post("/v1/payment_links/" + *kept->link_id, {{"active", "false"}}, connection.account);
      // Address and pending state carry over. With an amount of 0 no link is made, so the old
      // address stays in the answer but `link_id` stays unset; otherwise the new address replaces
      // it.
      link.url = kept ? kept->url : "";
      link.pending = kept && kept->pending;
      if (link.amount_cents > 0) {
        const std::string number = short_text(asked, "number");
        const std::string title = "Invoice " + (number.empty() ? std::to_string(link.invoice_id) : number);
        const std::string customer = short_text(asked, "customer_name");
        const json price = settings_.payments->post("/v1/prices",
                                                    {{"currency", "usd"},
                                                     {"unit_amount", std::to_string(link.amount_cents)},
                                                     {"product_data[name]", title}},
                                                    connection.account);
        // The link refers to the price by id, so the price is made first. Company and invoice are
        // written on both the link and the payment it brings, which lets either be traced back.
        stripe::Form form = {{"line_items[0][price]", price.value("id", "")},
                             {"line_items[0][quantity]", "1"},
                             {"metadata[company_ref]", connection.company_ref},
                             {"metadata[invoice_id]", std::to_string(link.invoice_id)},
                             {"payment_intent_data[metadata][company_ref]", connection.company_ref},
                             {"payment_intent_data[metadata][invoice_id]", std::to_string(link.invoice_id)},
                             {"payment_intent_data[description]", customer.empty() ? title : title + " · " + customer}};
        for (std::size_t i = 0; i < methods.size(); ++i)
          form.emplace_back("payment_method_types[" + std::to_string(i) + "]", methods[i]);
        const json made = settings_.payments->post("/v1/payment_links", form, connection.account);
        link.link_id = made.value("id", "");
        link.url = made.value("url", "");
      }
      store_.put_pay_link(connection.company_ref, link, clock_());
      answered.push_back(link_json(link));
    }
  } catch (const stripe::ProcessorError& error) {
    return processor_refusal(error);
  }
  return {200, {{"links", answered}}};
}

Reply Service::payments_activity(Call& call) {
  if (!settings_.payments) return not_offered(call);
  auto found = payment_connection_for(call, true);
  if (found.refusal) return *found.refusal;
  const store::PaymentConnection& connection = *found.connection;
  const auto since = whole_number(call.body, "since");
  const auto before_field = call.body.find("before");
  const bool has_before = before_field != call.body.end() && !before_field->is_null();
  if (!since || *since < 0 || (has_before && !before_field->is_number_integer()))
    return field_error("since", texts::kActivityNotReadable);

  try {
    stripe::Form query = {{"limit", std::to_string(kActivityPageSize)},
                          {"created[gte]", std::to_string(*since)},
                          {"expand[]", "data.source"}};
    // The range runs from `since` up to but not including `before`, so a page doesn't repeat what
    // was created at the boundary second.
    if (has_before) query.emplace_back("created[lt]", std::to_string(before_field->get<std::int64_t>()));
    const stripe::ActivityPage page =
        stripe::activity_page(settings_.payments->get("/v1/balance_transactions", query, connection.account));
    // Must run before the links are read below, so that the reply shows the new pending states.
    for (const auto& [invoice, pending] : page.invoice_pending)
      store_.set_pay_link_pending(connection.company_ref, invoice, pending);

    // The balance comes with the first page: the app keeps the first's.
    json balance = nullptr;
    if (!has_before) {
      // clock_ is in milliseconds, the processor's times in seconds. Payouts are asked for from a
      // day back, at most 100.
      const std::int64_t yesterday = clock_() / 1000 - kDaySeconds;
      balance = stripe::balance_of(
          settings_.payments->get("/v1/balance", {}, connection.account),
          settings_.payments->get("/v1/payouts", {{"limit", "100"}, {"arrival_date[gte]", std::to_string(yesterday)}},
                                  connection.account));
    }
    json links = json::array();
    for (const store::PayLink& link : store_.pay_links(connection.company_ref)) links.push_back(link_json(link));
    return {200,
            {{"items", page.items},
             {"links", links},
             {"balance", balance},
             {"complete", page.complete},
             {"until", page.until ? json(*page.until) : json(nullptr)}}};
  } catch (const stripe::ProcessorError& error) {
    return processor_refusal(error);
  }
}

Reply Service::claim_payments(Call& call) {
  if (!settings_.payments) return not_offered(call);
  auto found = payment_connection_for(call, true);
  if (found.refusal) return *found.refusal;
  const auto device = clean_text(text_field(call.body, "device").value_or(""), 100);
  const auto items = claimed_items(call.body);
  if (!device || !items) return field_error("items", texts::kClaimsNotReadable);
  // The store gets now minus 600,000 ms as the cut-off, so a claim made at 12:00 and left
  // unfinished has lapsed by 12:11. The reply lists what this device was granted, which may be
  // less than it asked for.
  const std::int64_t now = clock_();
  return {200,
          {{"granted", store_.claim_items(found.connection->company_ref, *device, *items, now, now - kClaimLapsesMs)}}};
}

Reply Service::finish_payment_claims(Call& call) {
  if (!settings_.payments) return not_offered(call);
  auto found = payment_connection_for(call, true);
  if (found.refusal) return *found.refusal;
  const auto device = clean_text(text_field(call.body, "device").value_or(""), 100);
  const auto items = claimed_items(call.body);
  if (!device || !items) return field_error("items", texts::kClaimsNotReadable);
  // Takes the device and item ids in the same form as the claim. A claim that never gets here is
  // given away once it lapses.
  store_.finish_claims(found.connection->company_ref, *device, *items, clock_());
  return {200, json::object()};
}

}  // namespace api
