// Purchase orders: saving with their lines, the refusals that leave the file
// as it was, lines and orders that bills have billed, and the line ids an
// edit may keep.
#include "purchase_orders/purchase_orders.hpp"

#include <cmath>

#include "testing/ledger_test_support.hpp"

namespace purchase_orders {
namespace {

using namespace ledger_testing;

// The quantity is json and not a double so that a case can pass the text "1" and reach the
// reader's type check.
json po_line(const std::string& description, json quantity, std::int64_t unit_cost) {
  return {{"accountId", kSupplies}, {"description", description}, {"quantity", std::move(quantity)},
          {"unitCost", unit_cost}};
}

// A valid order with each key present and the optional ones null, so a test changes just the key
// it is about.
json order(const std::string& number, json lines) {
  return {{"number", number}, {"vendorId", kVic}, {"date", "2025-05-01"}, {"expected", nullptr},
          {"shipTo", nullptr}, {"memo", nullptr}, {"lines", std::move(lines)}};
}

class PurchaseOrders : public LedgerCompany {
 protected:
  app_state::Answer save_po(json po, json id = nullptr) { return call("save_purchase_order", {{"id", id}, {"po", po}}); }

  // EXPECT is used because ASSERT can't stand in a function that returns a value; a refused save
  // prints its text and gives 0.
  std::int64_t saved_po(json po, json id = nullptr) {
    auto answer = save_po(std::move(po), id);
    EXPECT_TRUE(answer.ok) << answer.value;
    return answer.ok ? answer.value.get<std::int64_t>() : 0;
  }

  // Turns success and refusal into one text, so a single comparison shows which of them came and
  // why.
  std::string outcome(const app_state::Answer& answer) {
    return answer.ok ? "done" : answer.value.get<std::string>();
  }

  // The order's lines as "id:position:description:quantity×cost", in position order.
  std::string lines_of(std::int64_t po) {
    // In SQLite, joining NULL to a text gives NULL, and group_concat skips NULLs, so without
    // IFNULL a line with no description would vanish from the result. The "~" stands for it
    // instead.
    return company.text("SELECT group_concat(id || ':' || position || ':' || IFNULL(description, '~') || ':' || "
                        "quantity || 'x' || unit_cost, ' ') FROM (SELECT * FROM purchase_order_lines WHERE po_id = " +
                        std::to_string(po) + " ORDER BY position)");
  }

  // Positions start at 0, so 1 asks for the order's second line.
  std::int64_t line_id(std::int64_t po, int position) {
    return company.number("SELECT id FROM purchase_order_lines WHERE po_id = " + std::to_string(po) +
                          " AND position = " + std::to_string(position));
  }

  // A bill of `quantity` of the order line.
  std::int64_t bill_line(std::int64_t po_line, double quantity, const std::string& kind = "bill") {
    // The two splits balance at -500 and 500, whatever quantity is billed. A bill is set against
    // payables, any other kind against checking.
    json input = txn(kind, "2025-05-20",
                     json::array({line(kind == "bill" ? kPayable : kChecking, -500), line(kSupplies, 500)}));
    input["payeeId"] = kVic;
    // Index 1 is the supplies split; that is the one that bills the order line, not the payable or
    // checking side.
    input["splits"][1]["poLineId"] = po_line;
    input["splits"][1]["poQuantity"] = quantity;
    return saved(input);
  }

  // Everything an order is kept in, to show a refusal changed nothing.
  std::string snapshot() {
    // The outer IFNULLs matter when a table is empty: group_concat then gives NULL, which would
    // turn the whole snapshot into NULL.
    return company.text("SELECT (SELECT IFNULL(group_concat(id || number || vendor_id || date || IFNULL(expected, '') "
                        "|| IFNULL(memo, ''), ','), '') FROM purchase_orders) || '/' || "
                        "(SELECT IFNULL(group_concat(id || ':' || po_id || ':' || position || ':' || quantity, ','), '') "
                        "FROM purchase_order_lines)");
  }
};

TEST_F(PurchaseOrders, SavesTrimmedWithLinesInOrder) {
  // The number and the first description carry blanks to trim, and the second description is
  // nothing but blanks. The fractional quantity and the zero cost are both allowed.
  json po = order("  PO-7 ", json::array({po_line(" Paper ", 0.5, 1250), po_line("   ", 3, 0)}));
  po["expected"] = "2025-05-08";
  po["memo"] = "Back door";
  const auto id = saved_po(po);
  // The insert names no status, so "open" comes from the table itself.
  EXPECT_EQ(company.text("SELECT number || '|' || vendor_id || '|' || date || '|' || expected || '|' || memo || '|' || "
                         "status FROM purchase_orders WHERE id = " + std::to_string(id)),
            "PO-7|3|2025-05-01|2025-05-08|Back door|open");
  // The blank description was stored as null and shows as "~"; the quantity 3 comes back as 3.0
  // because it is kept as a real number.
  EXPECT_EQ(lines_of(id), std::to_string(line_id(id, 0)) + ":0:Paper:0.5x1250 " + std::to_string(line_id(id, 1)) +
                              ":1:~:3.0x0");
}

TEST_F(PurchaseOrders, RefusesBadOrdersBeforeWriting) {
  const auto existing = saved_po(order("PO-1", json::array({po_line("Paper", 2, 100)})));
  // Holds the number PO-9, so that the case using it clashes both as a new order and as an edit of
  // PO-1.
  saved_po(order("PO-9", json::array({po_line("Paper", 2, 100)})));
  const std::string before = snapshot();
  auto with = [](json po, const char* key, json value) {
    po[key] = std::move(value);
    return po;
  };
  // Valid as it stands, so a case built from it is refused for its one changed key.
  const json good = order("PO-2", json::array({po_line("Ink", 1, 100)}));
  struct Case {
    json po;
    std::string refusal;
  };
  // The refusals come from three places: check_order, the database during the write (the taken
  // number and the unknown vendor), and the strict reader (the "invalid args" texts). U+3000 is a
  // wide space outside ASCII, which trimming must remove too. 2025 is no leap year, so February 29
  // is refused, and an empty "expected" is refused where null is accepted.
  const Case cases[] = {
      {with(good, "number", " \u3000 "), kNeedsNumberText},
      {with(good, "lines", json::array()), kNeedsLineText},
      {order("PO-2", json::array({po_line("Ink", 1, 100), po_line("Toner", 0, 100)})), kQuantityText},
      {order("PO-2", json::array({po_line("Ink", -2, 100)})), kQuantityText},
      {order("PO-2", json::array({po_line("Ink", INFINITY, 100)})), kQuantityText},
      {order("PO-2", json::array({po_line("Ink", 1, -1)})), kCostText},
      // Quantity comes before cost, whichever line is first.
      {order("PO-2", json::array({po_line("Ink", 1, -1), po_line("Toner", 0, 100)})), kQuantityText},
      {with(good, "date", "2025-13-45"), "Choose a date."},
      {with(good, "date", "2025-02-29"), "Choose a date."},
      {with(good, "expected", "2025-04-31"), "Choose a date."},
      {with(good, "expected", ""), "Choose a date."},
      {with(good, "number", " PO-9 "), kNumberTakenText},  // new, or taken by an edit
      {with(good, "vendorId", 4242), "FOREIGN KEY constraint failed"},
      {with(good, "vendorId", "3"),
       "invalid args `po` for command `save_purchase_order`: invalid type: string \"3\", expected i64"},
      {order("PO-2", json::array({{{"accountId", kSupplies}, {"quantity", 1}}})),
       "invalid args `po` for command `save_purchase_order`: missing field `unitCost`"},
      {order("PO-2", json::array({po_line("Ink", "1", 100)})),
       "invalid args `po` for command `save_purchase_order`: invalid type: string \"1\", expected f64"},
  };
  // Each refused as a new order and as an edit of PO-1.
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(save_po(c.po)), c.refusal) << c.po.dump();
    EXPECT_EQ(outcome(save_po(c.po, existing)), c.refusal) << c.po.dump();
    // Taken after both attempts, so a trace left by either the insert or the update path would
    // show.
    EXPECT_EQ(snapshot(), before) << c.po.dump();
  }
  // The order itself is good, so it gets past the checks and fails only when the update matches no
  // row.
  EXPECT_EQ(outcome(save_po(good, 4242)), "Purchase order #4242 no longer exists.");
  EXPECT_EQ(snapshot(), before);
}

TEST_F(PurchaseOrders, EditsKeepTheirOwnLinesAndTheBilledOnes) {
  // Saved only to provide a line id that belongs to another order.
  const auto other = saved_po(order("PO-1", json::array({po_line("Staples", 4, 50)})));
  const auto id = saved_po(order("PO-2", json::array({po_line("Paper", 10, 500), po_line("", 2, 100),
                                                      po_line("Pens", 5, 20)})));
  const auto paper = line_id(id, 0), blank = line_id(id, 1), pens = line_id(id, 2);
  const auto staples = line_id(other, 0);
  // Billing 2 of the 10 is enough to hold the line.
  bill_line(paper, 2);
  bill_line(blank, 1, "expense");
  const std::string before = snapshot();

  // Gives back the ids of the blank line and Pens, which leaves Paper as the only dropped line.
  json without_paper = order("PO-2", json::array({po_line("", 2, 100), po_line("Pens", 5, 20)}));
  without_paper["lines"][0]["id"] = blank;
  without_paper["lines"][1]["id"] = pens;
  EXPECT_EQ(outcome(save_po(without_paper, id)), "Paper has been billed, so it can't be removed from the purchase order.");
  json without_blank = order("PO-2", json::array({po_line("Paper", 10, 500)}));
  without_blank["lines"][0]["id"] = paper;
  EXPECT_EQ(outcome(save_po(without_blank, id)), "A line has been billed, so it can't be removed from the purchase order.");
  // The second edit also left out Pens, which nothing billed. Pens must still be there, even if it
  // was deleted before the blank line caused the refusal.
  EXPECT_EQ(snapshot(), before);

  // Pens (never billed) goes; the other order's line id, and a repeat of one
  // of this order's, each become new lines here instead of overwriting one.
  json edited = order("PO-2", json::array({po_line("Paper", 12, 450), po_line("", 2, 100), po_line("Staples", 1, 50),
                                           po_line("Copy", 1, 1)}));
  edited["lines"][0]["id"] = paper;
  edited["lines"][1]["id"] = blank;
  edited["lines"][2]["id"] = staples;
  // The second use of Paper's id: the first line has already kept it, so Copy must get an id of
  // its own.
  edited["lines"][3]["id"] = paper;
  EXPECT_EQ(saved_po(edited, id), id);
  const auto new_staples = line_id(id, 2), copy = line_id(id, 3);
  EXPECT_NE(new_staples, staples);
  EXPECT_NE(copy, paper);
  // Paper shows its new quantity and cost under its old id, which proves it was updated in place.
  EXPECT_EQ(lines_of(id), std::to_string(paper) + ":0:Paper:12.0x450 " + std::to_string(blank) + ":1:~:2.0x100 " +
                              std::to_string(new_staples) + ":2:Staples:1.0x50 " + std::to_string(copy) +
                              ":3:Copy:1.0x1");
  // Had the borrowed id been reused, this line would now read 1.0x50.
  EXPECT_EQ(lines_of(other), std::to_string(staples) + ":0:Staples:4.0x50");
  EXPECT_EQ(count("purchase_order_lines WHERE id = " + std::to_string(pens)), 0);
}

TEST_F(PurchaseOrders, DeletingRefusesBilledOrders) {
  const auto id = saved_po(order("PO-1", json::array({po_line("Paper", 10, 500), po_line("Ink", 1, 100)})));
  // Only Ink is billed; one billed line must hold the whole order, Paper included.
  const auto expense = bill_line(line_id(id, 1), 1, "expense");
  EXPECT_EQ(outcome(call("delete_purchase_order", {{"id", id}})), kBilledOrderText);
  // Both lines are still there, so the refusal came before the first delete.
  EXPECT_EQ(count("purchase_order_lines"), 2);
  // Voiding the expense takes its lines, and with them the billing.
  EXPECT_EQ(outcome(call("void_transaction", {{"id", expense}})), "done");
  EXPECT_EQ(outcome(call("delete_purchase_order", {{"id", id}})), "done");
  EXPECT_EQ(count("purchase_orders") + count("purchase_order_lines"), 0);
  // The order is already gone, and deleting it again still succeeds.
  EXPECT_EQ(outcome(call("delete_purchase_order", {{"id", id}})), "done");
}

}  // namespace
}  // namespace purchase_orders
