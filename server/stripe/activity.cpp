/*
 * Reshapes the processor's decoded JSON into the app's JSON, making no requests itself. For a
 * list, activity_page finds the page's oldest second, decides whether to hold it back, then hands
 * each remaining transaction to activity_item, which gets the invoice number through invoice_of.
 * balance_of stands apart and takes its two answers already fetched. The small readers at the top
 * give 0, null or an empty object when a field is absent or of another type, so nested lookups can
 * be chained without checks between them.
 */
#include "stripe/activity.hpp"

namespace stripe {

using json = nlohmann::json;

namespace {

std::int64_t integer_of(const json& object, const char* key) {
  // A decimal such as 12.5 is not an integer here and gives 0, the same as a missing field.
  const auto found = object.find(key);
  return found != object.end() && found->is_number_integer() ? found->get<std::int64_t>() : 0;
}

json text_or_null(const json& object, const char* key) {
  const auto found = object.find(key);
  // An empty string becomes null as well, so the reader has one form of absence to handle.
  return found != object.end() && found->is_string() && !found->get<std::string>().empty() ? *found : json(nullptr);
}

const json& object_at(const json& object, const char* key) {
  // Static because a reference to it is returned. Otherwise the result points into `object`, which
  // must outlive it.
  static const json kEmpty = json::object();
  const auto found = object.find(key);
  return found != object.end() && found->is_object() ? *found : kEmpty;
}

// Items paid by a customer, whose source is the charge.
bool is_payment(const std::string& type) { return type == "charge" || type == "payment"; }

// The US-dollar amount of a balance's list ("available", "pending").
std::int64_t usd_amount(const json& balance, const char* key) {
  std::int64_t total = 0;
  const auto list = balance.find(key);
  if (list == balance.end() || !list->is_array()) return 0;
  for (const json& entry : *list)
    if (entry.is_object() && entry.value("currency", "") == "usd") total += integer_of(entry, "amount");
  return total;
}

}  // namespace

std::optional<std::int64_t> invoice_of(const json& metadata) {
  const auto found = metadata.find("invoice_id");
  if (found == metadata.end() || !found->is_string()) return std::nullopt;
  const std::string& text = found->get<std::string>();
  // Eighteen digits always fit in 64 bits, so stoll can't overflow. The digits-only test refuses
  // "-5" and also "12a", which stoll alone would read as 12. "007" gives 7, while "000" gives
  // none.
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const std::int64_t id = std::stoll(text);
  return id > 0 ? std::optional(id) : std::nullopt;
}

json activity_item(const json& transaction) {
  const std::string type = transaction.value("type", "");
  const json& source = object_at(transaction, "source");
  // Each key is set from the start, so an item has the same keys whatever its type; the branches
  // below only fill in values. A source that wasn't expanded reads as an empty object and leaves
  // the nulls.
  json item = {{"id", transaction.value("id", "")},
               {"type", type},
               {"created", integer_of(transaction, "created")},
               {"currency", transaction.value("currency", "")},
               {"amount_cents", integer_of(transaction, "amount")},
               {"fee_cents", integer_of(transaction, "fee")},
               {"description", text_or_null(transaction, "description")},
               {"arrival_date", nullptr},
               {"invoice_id", nullptr},
               {"customer_name", nullptr},
               {"method", nullptr}};
  if (type == "payout" || type == "payout_failure") {
    if (source.contains("arrival_date")) item["arrival_date"] = integer_of(source, "arrival_date");
  }
  if (is_payment(type)) {
    if (auto invoice = invoice_of(object_at(source, "metadata"))) item["invoice_id"] = *invoice;
    item["customer_name"] = text_or_null(object_at(source, "billing_details"), "name");
    item["method"] = text_or_null(object_at(source, "payment_method_details"), "type");
  }
  return item;
}

ActivityPage activity_page(const json& list) {
  ActivityPage page;
  const auto data = list.find("data");
  if (data == list.end() || !data->is_array()) return page;
  page.complete = !list.value("has_more", false);
  // 0 stands for no item seen yet. The oldest second has to be known before any item is built,
  // hence a pass of its own.
  std::int64_t oldest = 0;
  for (const json& transaction : *data) {
    if (!transaction.is_object()) continue;
    const std::int64_t created = integer_of(transaction, "created");
    if (oldest == 0 || created < oldest) oldest = created;
  }
  // The list is newest first: on a full page, the items of its oldest second
  // may go on into the next page, so they all come with that one instead
  // (unless the page holds nothing else, when they come now).
  bool hold_back_oldest = !page.complete;
  if (hold_back_oldest) {
    bool all_oldest = true;
    for (const json& transaction : *data)
      if (transaction.is_object() && integer_of(transaction, "created") != oldest) all_oldest = false;
    hold_back_oldest = !all_oldest;
  }
  for (const json& transaction : *data) {
    if (!transaction.is_object()) continue;
    if (hold_back_oldest && integer_of(transaction, "created") == oldest) continue;
    json item = activity_item(transaction);
    if (is_payment(item["type"]) && item["invoice_id"].is_number_integer()) {
      const std::string status = object_at(transaction, "source").value("status", "");
      page.invoice_pending[item["invoice_id"].get<std::int64_t>()] = status == "pending";
    }
    // The move comes last because the invoice lookup above still reads `item`.
    page.items.push_back(std::move(item));
  }
  // `until` is exclusive, so adding 1 lets the next page include the held-back second: with more
  // to come and items created at 300, 200 and 200, this page keeps only 300 and sets `until` to
  // 201.
  if (!page.complete) page.until = hold_back_oldest ? oldest + 1 : oldest;
  return page;
}

json balance_of(const json& balance, const json& payouts) {
  json on_the_way = json::array();
  const auto data = payouts.find("data");
  if (data != payouts.end() && data->is_array())
    for (const json& payout : *data) {
      if (!payout.is_object() || payout.value("currency", "") != "usd") continue;
      const json transaction = payout.value("balance_transaction", json(nullptr));
      // Only a payout that names its balance transaction by a string id is listed. Whether it has
      // arrived isn't checked here: that depends on the list passed in.
      if (!transaction.is_string()) continue;
      on_the_way.push_back({{"amount_cents", integer_of(payout, "amount")}, {"balance_transaction", transaction}});
    }
  return {{"available_cents", usd_amount(balance, "available")},
          {"pending_cents", usd_amount(balance, "pending")},
          {"payouts", on_the_way}};
}

}  // namespace stripe
