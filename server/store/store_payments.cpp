// The store's online payments: each company's connected processor account,
// its invoices' pay links and the claims on downloaded items.
#include "store/store.hpp"
#include "store/store_rows.hpp"

namespace store {

namespace {

// Fields are read by position, in the order of kPayLinkColumns. The pending flag is kept as an
// integer, where anything but 0 means true.
PayLink pay_link_of(const Row& row) {
  return PayLink{row.integer(0), row.maybe_text(1), row.text(2), row.integer(3), row.text(4), row.integer(5) != 0};
}

// pay_links and pay_link both select this list. Changing its order means changing the indexes in
// pay_link_of too.
constexpr const char* kPayLinkColumns = "invoice_id, link_id, url, amount_cents, methods, pending";

}  // namespace

std::optional<PaymentConnection> Store::payment_connection(const std::string& company_ref) {
  // The last field stays empty until mark_payment_connected has set connected_at, so a result
  // alone doesn't mean that the connection is complete.
  auto connection = pool_.acquire();
  auto found = connection->query(
      "SELECT company_ref, user_id, account, connected_at FROM payment_connections WHERE company_ref = $1",
      {company_ref});
  if (found.empty()) return std::nullopt;
  const Row& row = found.front();
  return PaymentConnection{row.text(0), row.integer(1), row.text(2), row.maybe_integer(3)};
}

// A company has at most one connection. If a row exists, its user and account stay as they are and
// the result is false, so of two callers adding one at once only one gets true. The new row has no
// connected_at yet.
bool Store::add_payment_connection(const std::string& company_ref, std::int64_t user_id, const std::string& account,
                                   std::int64_t now) {
  auto connection = pool_.acquire();
  return connection->execute(
             "INSERT INTO payment_connections (company_ref, user_id, account, created_at) VALUES ($1, $2, $3, $4) "
             "ON CONFLICT (company_ref) DO NOTHING",
             {company_ref, user_id, account, now}) > 0;
}

// The IS NULL test keeps the first time: later calls change nothing, so repeating this is
// harmless.
void Store::mark_payment_connected(const std::string& company_ref, std::int64_t at_seconds) {
  auto connection = pool_.acquire();
  connection->execute(
      "UPDATE payment_connections SET connected_at = $2 WHERE company_ref = $1 AND connected_at IS NULL",
      {company_ref, at_seconds});
}

void Store::remove_payment_connection(const std::string& company_ref) {
  auto connection = pool_.acquire();
  // One transaction keeps links and claims from outliving their connection. Finished claims go
  // too, so after this claim_items can grant the same items again.
  in_transaction(*connection, [&] {
    // A placeholder can stand for a value but not for a table name, hence the joined string; the
    // names come from this fixed list.
    for (const char* table : {"pay_links", "payment_claims", "payment_connections"})
      connection->execute(std::string("DELETE FROM ") + table + " WHERE company_ref = $1", {company_ref});
  });
}

std::vector<PayLink> Store::pay_links(const std::string& company_ref) {
  auto connection = pool_.acquire();
  std::vector<PayLink> links;
  for (const Row& row : connection->query(std::string("SELECT ") + kPayLinkColumns +
                                              " FROM pay_links WHERE company_ref = $1 ORDER BY invoice_id",
                                          {company_ref}))
    links.push_back(pay_link_of(row));
  return links;
}

// Nothing is returned when the invoice has no link stored for this company.
std::optional<PayLink> Store::pay_link(const std::string& company_ref, std::int64_t invoice_id) {
  auto connection = pool_.acquire();
  auto found = connection->query(
      std::string("SELECT ") + kPayLinkColumns + " FROM pay_links WHERE company_ref = $1 AND invoice_id = $2",
      {company_ref, invoice_id});
  if (found.empty()) return std::nullopt;
  return pay_link_of(found.front());
}

// An existing row takes every value from link, including pending. A PayLink read earlier and
// stored again can therefore undo a set_pay_link_pending made in between.
void Store::put_pay_link(const std::string& company_ref, const PayLink& link, std::int64_t now) {
  auto connection = pool_.acquire();
  connection->execute(
      "INSERT INTO pay_links (company_ref, invoice_id, link_id, url, amount_cents, methods, pending, updated_at) "
      "VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT (company_ref, invoice_id) DO UPDATE SET "
      "link_id = excluded.link_id, url = excluded.url, amount_cents = excluded.amount_cents, "
      "methods = excluded.methods, pending = excluded.pending, updated_at = excluded.updated_at",
      {company_ref, link.invoice_id, rows::maybe(link.link_id), link.url, link.amount_cents, link.methods,
       std::int64_t{link.pending ? 1 : 0}, now});
}

// Touches the flag alone, leaving updated_at and the link as they were. An invoice without a
// stored link is passed over.
void Store::set_pay_link_pending(const std::string& company_ref, std::int64_t invoice_id, bool pending) {
  auto connection = pool_.acquire();
  connection->execute("UPDATE pay_links SET pending = $3 WHERE company_ref = $1 AND invoice_id = $2",
                      {company_ref, invoice_id, std::int64_t{pending ? 1 : 0}});
}

std::vector<std::string> Store::claim_items(const std::string& company_ref, const std::string& device,
                                            const std::vector<std::string>& items, std::int64_t now,
                                            std::int64_t stale_before) {
  auto connection = pool_.acquire();
  // One conditional statement per item: two computers claiming at once (on
  // two server processes too) can't both be granted it.
  std::vector<std::string> granted;
  for (const std::string& item : items) {
    // A new item is inserted and granted. An existing claim passes only if it isn't done and
    // either belongs to this device, which renews its time, or is older than stale_before. With
    // stale_before 1000, another device's claim from 900 can be taken over, but one from 1000
    // can't.
    auto rows = connection->query(
        "INSERT INTO payment_claims (company_ref, item_id, device, claimed_at) VALUES ($1, $2, $3, $4) "
        "ON CONFLICT (company_ref, item_id) DO UPDATE SET device = excluded.device, claimed_at = excluded.claimed_at "
        "WHERE payment_claims.done_at IS NULL AND "
        "(payment_claims.device = excluded.device OR payment_claims.claimed_at < $5) RETURNING item_id",
        {company_ref, item, device, now, stale_before});
    // RETURNING gives a row only when the insert or update took place, so an empty result means
    // the item was refused. Granted items keep the order of the request.
    if (!rows.empty()) granted.push_back(item);
  }
  return granted;
}

void Store::finish_claims(const std::string& company_ref, const std::string& device,
                          const std::vector<std::string>& items, std::int64_t now) {
  auto connection = pool_.acquire();
  // The device must still hold the claim: if another took it over as stale, the item is skipped
  // without notice. An item already done keeps its first done_at. Once done_at is set, claim_items
  // refuses the item to every device, this one included.
  in_transaction(*connection, [&] {
    for (const std::string& item : items)
      connection->execute(
          "UPDATE payment_claims SET done_at = $4 WHERE company_ref = $1 AND item_id = $2 AND device = $3 "
          "AND done_at IS NULL",
          {company_ref, item, device, now});
  });
}

}  // namespace store
