// _testhooks entries for the linear-memory traceback: the checkpoint pass
// with its store, the divide-and-conquer split on forward or reversed spans,
// and the trade drivers, on the raw bytes of bytes objects (the bytes are the
// symbol codes) at an explicit cell width.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <nanobind/nanobind.h>
#include <nanobind/stl/string.h>
#include <nanobind/stl/vector.h>

#include "module/cell_width_dispatch.hpp"
#include "module/interrupt_poll.hpp"
#include "testing/test_hooks.hpp"
#include "traceback/checkpointed_affine_cigar.hpp"
#include "traceback/hirschberg_cigar.hpp"
#include "traceback/traceback_checkpoints.hpp"
#include "traceback/trade_cigar.hpp"

namespace nb = nanobind;
using namespace nb::literals;

namespace veltrocamber::testing {
namespace {

using namespace profile_traceback;

// Every hook in this file dispatches through this wrapper, so a bad width raises with the profile
// traceback message.
template <typename Kernel>
decltype(auto) by_cell_width(unsigned width, Kernel &&kernel) {
    return cell_width_dispatch(width, "unsupported profile traceback width", kernel);
}

// Treats each char of the string as one symbol code. The pointer lives only as long as the string,
// which each hook keeps local until its kernel returns.
const uint8_t *codes_of(const std::string &b) { return reinterpret_cast<const uint8_t *>(b.data()); }
// Copies exactly size() bytes, so embedded zero bytes stay in the symbol codes.
std::string text_of(const nb::bytes &b) { return std::string(b.c_str(), b.size()); }

// A stored slot as Python integers, minus infinity as None.
template <typename T>
nb::list slot_values(const T *cells, size_t slot, size_t row_len) {
    // The store is one flat array per vector, and slot k starts at k x row_len. For example, with
    // row_len 5, slot 2 reads cells 10 to 14.
    nb::list out;
    for (size_t j = 0; j < row_len; ++j) {
        const T value = cells[slot * row_len + j];
        // The minus-infinity sentinel is compared for each cell type, so unreachable cells reach
        // Python as None rather than as a huge negative number.
        if (value == minus_infinity<T>())
            out.append(nb::none());
        else
            out.append(static_cast<int64_t>(value));
    }
    return out;
}

}  // namespace

void register_linear_memory_hooks(nb::module_ &m) {
    // Bound directly. For example, tlen 1000 gives 65536 / 1001 = 65, tlen 10 gives 5957 clamped
    // to 128, and tlen 5000 gives 13 raised to 16.
    m.def("checkpoint_interval", &checkpoint_interval, "tlen"_a);
    // ((score, row, col), interval, count, [H slots], [V slots]).
    m.def("affine_checkpoint_pass",
          [](bool local, nb::bytes query_bytes, nb::bytes target_bytes, int64_t match, int64_t mismatch,
             int64_t gap_open, int64_t gap_extend, unsigned width) {
              // Bytes are copied into strings before the dispatch, so the code pointers stay valid
              // through the pass and the slot readout.
              const std::string query = text_of(query_bytes), target = text_of(target_bytes);
              return by_cell_width(width, [&]<typename T>() {
                  // The store is sized from the query and target lengths, which fixes interval,
                  // count and row_len before the pass runs.
                  TracebackCheckpoints<T> store(query.size(), target.size());
                  // The local flag selects one of two function-pointer instances that share a
                  // signature, so a single call site serves both.
                  const auto pass = local ? &smith_waterman_affine_checkpoint_pass<T>
                                          : &needleman_wunsch_affine_checkpoint_pass<T>;
                  // Scores are cast to T here and wrap modulo the cell width if out of range.
                  const BestCell<T> best =
                      pass(codes_of(query), query.size(), codes_of(target), target.size(), static_cast<T>(match),
                           static_cast<T>(mismatch), static_cast<T>(gap_open), static_cast<T>(gap_extend), store);
                  nb::list h, v;
                  // Every slot from 0 to count - 1 is read back. The V list comes from e_rows,
                  // which is where the store keeps the V rows.
                  for (size_t k = 0; k < store.count; ++k) {
                      h.append(slot_values(store.h_rows.get(), k, store.row_len));
                      v.append(slot_values(store.e_rows.get(), k, store.row_len));
                  }
                  // Only the score is widened. For the global pass, row and column are always qlen
                  // and tlen.
                  return nb::make_tuple(nb::make_tuple(static_cast<int64_t>(best.score), best.row, best.col),
                                        store.interval, store.count, h, v);
              });
          },
          "local"_a, "query"_a, "target"_a, "match"_a, "mismatch"_a, "gap_open"_a, "gap_extend"_a, "width"_a);
    m.def("checkpointed_cigar",
          [](bool local, nb::bytes query_bytes, nb::bytes target_bytes, int64_t match, int64_t mismatch,
             int64_t gap_open, int64_t gap_extend, unsigned width) {
              const std::string query = text_of(query_bytes), target = text_of(target_bytes);
              return by_cell_width(width, [&]<typename T>() {
                  // Like the checkpoint pass hook, the local flag picks between the two kernel
                  // instances through a function pointer.
                  const auto kernel =
                      local ? &smith_waterman_checkpointed_cigar<T> : &needleman_wunsch_checkpointed_cigar<T>;
                  return kernel(codes_of(query), query.size(), codes_of(target), target.size(),
                                static_cast<T>(match), static_cast<T>(mismatch), static_cast<T>(gap_open),
                                static_cast<T>(gap_extend));
              });
          },
          "local"_a, "query"_a, "target"_a, "match"_a, "mismatch"_a, "gap_open"_a, "gap_extend"_a, "width"_a);
    // The split's operations. With reversed, each input is stored backwards
    // and read through a reversed span, so the logical tokens are the same.
    m.def("hirschberg_operations",
          [](nb::bytes query_bytes, nb::bytes target_bytes, int64_t match, int64_t mismatch, int64_t gap,
             unsigned width, bool reversed) {
              // Mutable copies are needed because the reversed case reverses them in place.
              std::string q = text_of(query_bytes), t = text_of(target_bytes);
              if (reversed) {
                  std::reverse(q.begin(), q.end());
                  std::reverse(t.begin(), t.end());
              }
              // Each span covers the whole string from offset 0 and carries the reversed flag, so
              // reading it reverses the stored order back.
              const TokenSpan qs{codes_of(q), 0, q.size(), reversed}, ts{codes_of(t), 0, t.size(), reversed};
              return by_cell_width(width, [&]<typename T>() {
                  std::string operations;
                  // Each call gets a fresh poll.
                  InterruptPoll poll;
                  // Operations is an out-parameter that the split appends to, and it is returned
                  // as filled.
                  hirschberg_cigar<T>(qs, ts, static_cast<T>(match), static_cast<T>(mismatch), static_cast<T>(gap),
                                      operations, poll);
                  return operations;
              });
          },
          "query"_a, "target"_a, "match"_a, "mismatch"_a, "gap"_a, "width"_a, "reversed"_a = false);
    // The local driver: its text, or None when it declines.
    m.def("smith_waterman_trade_cigar",
          [](nb::bytes query_bytes, nb::bytes target_bytes, int64_t match, int64_t mismatch, int64_t gap,
             unsigned width) -> nb::object {
              const std::string query = text_of(query_bytes), target = text_of(target_bytes);
              // Only the attempt leaves the dispatch, so the None check below is shared by every
              // width.
              const TradeCigarAttempt attempt = by_cell_width(width, [&]<typename T>() {
                  return smith_waterman_trade_cigar<T>(codes_of(query), query.size(), codes_of(target),
                                                       target.size(), static_cast<T>(match),
                                                       static_cast<T>(mismatch), static_cast<T>(gap));
              });
              // When the driver does not handle the input, Python gets None instead of an empty
              // string.
              if (!attempt.handled)
                  return nb::none();
              // Built with an explicit size, so the text is taken from the cigar's data and
              // length.
              return nb::str(attempt.cigar.data(), attempt.cigar.size());
          },
          "query"_a, "target"_a, "match"_a, "mismatch"_a, "gap"_a, "width"_a);
    // Unlike the local driver, the result is returned as given, without a handled check.
    m.def("needleman_wunsch_trade_cigar",
          [](nb::bytes query_bytes, nb::bytes target_bytes, int64_t match, int64_t mismatch, int64_t gap,
             unsigned width) {
              const std::string query = text_of(query_bytes), target = text_of(target_bytes);
              return by_cell_width(width, [&]<typename T>() {
                  return needleman_wunsch_trade_cigar<T>(codes_of(query), query.size(), codes_of(target),
                                                         target.size(), static_cast<T>(match),
                                                         static_cast<T>(mismatch), static_cast<T>(gap));
              });
          },
          "query"_a, "target"_a, "match"_a, "mismatch"_a, "gap"_a, "width"_a);
}

}  // namespace veltrocamber::testing
