#include "stock/revalue.hpp"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/amounts.hpp"
#include "stock/statements.hpp"

namespace stock {

namespace {

// More work-list entries than this means the builds feed each other in a
// cycle whose values never settle.
constexpr int kPassLimit = 10000;

enum class MoveKind { purchase, sale, build_in, build_out, adjust, opening };

MoveKind kind_of(const std::string& kind) {
  if (kind == "purchase") return MoveKind::purchase;
  if (kind == "sale") return MoveKind::sale;
  if (kind == "build_in") return MoveKind::build_in;
  if (kind == "build_out") return MoveKind::build_out;
  if (kind == "opening") return MoveKind::opening;
  return MoveKind::adjust;
}

// Purchases and opening stock carry what was paid, and a build's product
// takes its value from the build cascade; every other move is re-costed.
bool keeps_value(MoveKind kind) {
  return kind == MoveKind::purchase || kind == MoveKind::build_in || kind == MoveKind::opening;
}

struct Move {
  std::int64_t id;
  std::int64_t transaction_id;
  MoveKind kind;
  double quantity;
  std::int64_t value;
  std::string date;
  std::optional<std::int64_t> build_of;
};

// Stock bought or opened, which a sale that runs ahead of its stock may
// draw from.
struct CostLayer {
  std::size_t index;  // the move's place in the product's history
  double quantity;
  double unit_cost;
  double taken = 0;  // already drawn by earlier shortfalls
  double available() const { return quantity - taken; }
};

struct WorkEntry {
  std::int64_t product_id;
  std::string from_date;
};

// What one call shares between its product passes.
struct Run {
  writes::Write& write;
  std::optional<std::string> closing_date;
  TransactionSet& changed;
  std::deque<WorkEntry> work;
  db::Statement update_value;
};

lib::Result<std::optional<std::string>> read_closing_date(writes::Write& write) {
  auto value =
      write.connection().query_value("SELECT value FROM settings WHERE key = 'closing_date'");
  if (!value) return value.failure();
  if (!value->is_string()) return std::optional<std::string>{};
  std::string text = value->get<std::string>();
  if (text.find_first_not_of(" \t\r\n\f\v") == std::string::npos)
    return std::optional<std::string>{};
  return std::optional<std::string>{std::move(text)};
}

lib::Result<std::vector<Move>> read_moves(writes::Write& write, std::int64_t product_id) {
  auto statement = prepare_bound(
      write,
      "SELECT m.id, m.transaction_id, m.kind, m.quantity, m.value, t.date, m.build_of\n"
      "FROM stock_moves m JOIN transactions t ON t.id = m.transaction_id\n"
      "WHERE m.product_id = ? ORDER BY t.date, m.transaction_id, m.position, m.id",
      {product_id});
  if (!statement) return statement.failure();
  std::vector<Move> moves;
  while (true) {
    auto row = statement->step();
    if (!row) return row.failure();
    if (!*row) break;
    Move move{statement->column_int64(0), statement->column_int64(1),
              kind_of(statement->column_text(2)), statement->column_double(3),
              statement->column_int64(4), statement->column_text(5), std::nullopt};
    if (!statement->column_is_null(6)) move.build_of = statement->column_int64(6);
    moves.push_back(std::move(move));
  }
  return moves;
}

std::vector<CostLayer> cost_layers(const std::vector<Move>& moves) {
  std::vector<CostLayer> layers;
  for (std::size_t index = 0; index < moves.size(); ++index) {
    const Move& move = moves[index];
    if ((move.kind == MoveKind::purchase || move.kind == MoveKind::opening) &&
        move.quantity > kQuantityTolerance)
      layers.push_back({index, move.quantity, static_cast<double>(move.value) / move.quantity});
  }
  return layers;
}

lib::Status write_value(Run& run, std::int64_t move_id, std::int64_t value) {
  // Re-costing a large history can reach values no amount may have; the
  // caller's write is dropped rather than keep one the page can't show.
  if (!lib::cents_in_range(value)) return lib::fail(kStockValueTooLargeText);
  run.update_value.reset();
  (void)run.update_value.bind_int64(1, value);
  (void)run.update_value.bind_int64(2, move_id);
  return run.update_value.run();
}

// Values one product's whole history in order. Two pointers walk the cost
// layers alongside the moves, so the pass stays linear in the history:
// `next_layer` is the first layer after the current move, `open_layer` the
// first layer after it that still has stock a shortfall can take.
class ProductPass {
 public:
  ProductPass(Run& run, std::vector<Move> moves, std::optional<std::int64_t> product_cost,
              std::string from_date)
      : run_(run),
        moves_(std::move(moves)),
        layers_(cost_layers(moves_)),
        product_cost_(product_cost),
        from_date_(std::move(from_date)) {}

  // Re-values the moves; answers the build_in moves whose materials changed.
  lib::Result<std::set<std::int64_t>> run() {
    for (std::size_t index = 0; index < moves_.size(); ++index)
      if (auto status = value_move(index); !status) return status.failure();
    return std::move(builds_to_revalue_);
  }

 private:
  bool may_rewrite(const Move& move, bool goes_below_zero) const {
    const bool in_range = goes_below_zero || move.date >= from_date_;
    const bool open = !run_.closing_date || move.date > *run_.closing_date;
    return in_range && open;
  }

  void pass_layers_up_to(std::size_t index) {
    while (next_layer_ < layers_.size() && layers_[next_layer_].index <= index) ++next_layer_;
    open_layer_ = std::max(open_layer_, next_layer_);
  }

  double fallback_unit() const {
    if (average_) return *average_;
    if (product_cost_) return static_cast<double>(*product_cost_);
    return 0;
  }

  // The cost of `out` units leaving stock at this point of the history.
  double cost_out(double out) {
    const double covered = std::min(out, std::max(quantity_, 0.0));
    double cost = covered > 0 ? static_cast<double>(value_) * covered / quantity_ : 0;
    double rest = out - covered;
    // The shortfall is drawn from later purchases and opening stock, in
    // order; every layer passed over here is spent for good.
    while (rest > kQuantityTolerance && open_layer_ < layers_.size()) {
      CostLayer& layer = layers_[open_layer_];
      if (layer.available() <= kQuantityTolerance) {
        ++open_layer_;
        continue;
      }
      const double take = std::min(rest, layer.available());
      layer.taken += take;
      cost += layer.unit_cost * take;
      rest -= take;
    }
    if (rest > kQuantityTolerance) cost += rest * fallback_unit();
    return -cost;
  }

  double cost_in(double in) const {
    double unit = 0;
    if (quantity_ > kQuantityTolerance)
      unit = static_cast<double>(value_) / quantity_;
    else if (average_)
      unit = *average_;
    else if (next_layer_ < layers_.size())
      unit = layers_[next_layer_].unit_cost;
    else if (product_cost_)
      unit = static_cast<double>(*product_cost_);
    return in * unit;
  }

  lib::Status value_move(std::size_t index) {
    Move& move = moves_[index];
    pass_layers_up_to(index);
    const double q = move.quantity;
    std::int64_t counted = move.value;
    if (!keeps_value(move.kind)) {
      const bool goes_below_zero = q < 0 && quantity_ + q < -kQuantityTolerance;
      // Computed even when the move may not be rewritten, so the layers it
      // draws from are not drawn again by a later shortfall.
      const std::int64_t fresh = round_cents(q < 0 ? cost_out(-q) : cost_in(q));
      if (may_rewrite(move, goes_below_zero)) {
        counted = fresh;
        if (fresh != move.value) {
          if (auto status = write_value(run_, move.id, fresh); !status) return status;
          move.value = fresh;
          run_.changed.insert(move.transaction_id);
          if (move.build_of) builds_to_revalue_.insert(*move.build_of);
        }
      }
    }
    quantity_ += q;
    value_ += counted;
    if (quantity_ > kQuantityTolerance) average_ = static_cast<double>(value_) / quantity_;
    return {};
  }

  Run& run_;
  std::vector<Move> moves_;
  std::vector<CostLayer> layers_;
  std::optional<std::int64_t> product_cost_;
  std::string from_date_;
  double quantity_ = 0;
  std::int64_t value_ = 0;
  std::optional<double> average_;
  std::size_t next_layer_ = 0;
  std::size_t open_layer_ = 0;
  std::set<std::int64_t> builds_to_revalue_;
};

// Puts the product on the work list from `date`, or moves its entry earlier.
void queue_product(Run& run, std::int64_t product_id, const std::string& date) {
  for (WorkEntry& entry : run.work)
    if (entry.product_id == product_id) {
      if (date < entry.from_date) entry.from_date = date;
      return;
    }
  run.work.push_back({product_id, date});
}

// A build's product is worth what its materials cost: after its materials
// were re-costed, each build takes the new sum and its product is valued
// again from the build's date.
lib::Status cascade_builds(Run& run, const std::set<std::int64_t>& build_ins) {
  for (std::int64_t build_in : build_ins) {
    auto found = prepare_bound(run.write,
                               "SELECT m.product_id, m.transaction_id, t.date FROM stock_moves m "
                               "JOIN transactions t ON t.id = m.transaction_id WHERE m.id = ?",
                               {build_in});
    if (!found) return found.failure();
    auto row = found->step();
    if (!row) return row.failure();
    if (!*row) return lib::fail("no rows returned by a query that expected to return at least one row");
    const std::int64_t product_id = found->column_int64(0);
    const std::int64_t transaction_id = found->column_int64(1);
    const std::string date = found->column_text(2);
    if (run.closing_date && date <= *run.closing_date) continue;

    auto sum = prepare_bound(run.write,
                             "SELECT COALESCE(-SUM(value), 0) FROM stock_moves WHERE build_of = ?",
                             {build_in});
    if (!sum) return sum.failure();
    auto summed = sum->step();
    if (!summed) return summed.failure();
    const std::int64_t value = *summed ? sum->column_int64(0) : 0;
    if (auto status = write_value(run, build_in, value); !status) return status;
    run.changed.insert(transaction_id);
    queue_product(run, product_id, date);
  }
  return {};
}

// Materials first, so that a build's materials are settled before the
// product made from them is taken from the work list.
lib::Result<std::vector<std::int64_t>> materials_first(writes::Write& write,
                                                       const ProductSet& products) {
  std::vector<std::pair<int, std::int64_t>> ranked;
  for (std::int64_t product_id : products) {
    auto facts = product_kind_and_cost(write, product_id);
    if (!facts) return facts.failure();
    const bool material = *facts && (*facts)->kind == "material";
    ranked.emplace_back(material ? 0 : 1, product_id);
  }
  std::sort(ranked.begin(), ranked.end());
  std::vector<std::int64_t> ordered;
  for (const auto& [rank, product_id] : ranked) ordered.push_back(product_id);
  return ordered;
}

lib::Status run_product_pass(Run& run, const WorkEntry& entry) {
  auto facts = product_kind_and_cost(run.write, entry.product_id);
  if (!facts) return facts.failure();
  auto moves = read_moves(run.write, entry.product_id);
  if (!moves) return moves.failure();
  std::optional<std::int64_t> cost = *facts ? (*facts)->cost : std::nullopt;
  ProductPass pass(run, std::move(*moves), cost, entry.from_date);
  auto build_ins = pass.run();
  if (!build_ins) return build_ins.failure();
  return cascade_builds(run, *build_ins);
}

}  // namespace

lib::Status revalue_stock(writes::Write& write, std::string_view from_date, ProductSet products,
                          TransactionSet& changed) {
  auto closing_date = read_closing_date(write);
  if (!closing_date) return closing_date.failure();
  auto ordered = materials_first(write, products);
  if (!ordered) return ordered.failure();
  auto update = write.connection().prepare("UPDATE stock_moves SET value = ? WHERE id = ?");
  if (!update) return update.failure();

  Run run{write, std::move(*closing_date), changed, {}, std::move(*update)};
  for (std::int64_t product_id : *ordered) run.work.push_back({product_id, std::string(from_date)});

  int passes = 0;
  while (!run.work.empty()) {
    WorkEntry entry = std::move(run.work.front());
    run.work.pop_front();
    if (++passes > kPassLimit) return lib::fail(kDidntSettleText);
    if (auto status = run_product_pass(run, entry); !status) return status;
  }
  return {};
}

}  // namespace stock
