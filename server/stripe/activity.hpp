#pragma once
// The processor's balance transactions and balance in the form the app's
// download reads: items (one per balance transaction, with the invoice,
// customer and payment method of its charge), a cursor for the next page,
// and the balance with the payouts still on their way.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace stripe {

struct ActivityPage {
  nlohmann::json items = nlohmann::json::array();
  // Older items are fetched with `created` before this; none when complete.
  std::optional<std::int64_t> until;
  bool complete = true;
  // Invoices whose payment is still on its way (a bank debit clearing), or
  // has cleared, as the page's charges show.
  std::map<std::int64_t, bool> invoice_pending;
};

// One item of a balance transaction whose `source` was expanded.
nlohmann::json activity_item(const nlohmann::json& transaction);

// A page of the list of balance transactions (newest first) as items. A full
// page (more to come) leaves out its oldest second, which may go on past the
// page, and sets `until` so the next page starts with it.
ActivityPage activity_page(const nlohmann::json& list);

// {available_cents, pending_cents, payouts [{amount_cents, balance_transaction}]}
// in US dollars, from the balance and the payouts not yet arrived.
nlohmann::json balance_of(const nlohmann::json& balance, const nlohmann::json& payouts);

// The invoice a payment was for: the link's metadata that its charge
// carries, as a number; none when missing or not a positive whole number.
std::optional<std::int64_t> invoice_of(const nlohmann::json& metadata);

}  // namespace stripe
