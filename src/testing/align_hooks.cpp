// Test hooks of the alignment scores: the kernels and shortcuts on plain
// token or code lists, so the tests can compare each member with a
// reference model without going through input preparation.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <nanobind/nanobind.h>
#include <nanobind/stl/string.h>
#include <nanobind/stl/vector.h>

#include "align/alignment_keywords.hpp"
#include "align/matrix_kernels.hpp"
#include "align/scalar_kernels.hpp"
#include "align/score_shortcuts.hpp"
#include "align/striped_global.hpp"
#include "align/striped_local.hpp"
#include "align/striped_profile.hpp"
#include "align/swar_lanes.hpp"
#include "module/cell_width_dispatch.hpp"
#include "testing/test_hooks.hpp"

namespace nb = nanobind;
using namespace nb::literals;

namespace veltrocamber::testing {
namespace {

using Tokens = std::vector<uint64_t>;

template <typename T>
std::vector<T> narrowed(const Tokens &v) {
    return std::vector<T>(v.begin(), v.end());
}

template <typename F>
decltype(auto) by_width(unsigned width, F &&f) {
    return cell_width_dispatch(width, "width must be 8, 16, 32 or 64", f);
}

void register_scalar_kernel_hooks(nb::module_ &m) {
    // Open and extend may be passed as None. The "hooked" label is passed through with the three
    // values, and the resolved pair comes back as the tuple (open, extend).
    m.def("resolve_affine_gaps", [](int64_t gap, nb::handle open, nb::handle extend) {
        const AffineGaps g = resolve_affine_gaps("hooked", gap, open, extend);
        return nb::make_tuple(g.open, g.extend);
    }, "gap_score"_a, "gap_open_score"_a.none(), "gap_extend_score"_a.none());
    // Width may also be None. The raw handle goes to kernel_width_argument unchanged, so the tests
    // see exactly what that parser accepts, returns or raises.
    m.def("kernel_width_argument", [](nb::handle width) { return kernel_width_argument("hooked", width); },
          "width"_a.none());
    // Tokens and scores are narrowed inside the dispatch, so their sizes follow the chosen cell
    // width.
    m.def("smith_waterman_linear_score",
          [](unsigned width, const Tokens &q, const Tokens &t, int64_t match, int64_t mismatch, int64_t gap) {
              // The dispatch calls the templated lambda with Cell set to the type for the given
              // width. A width outside 8, 16, 32 and 64 goes to cell_width_dispatch with the
              // message shown.
              return by_width(width, [&]<typename Cell>() {
                  using Tok = std::make_unsigned_t<Cell>;
                  // Token type is the unsigned type of the cell's width, and each uint64 token
                  // keeps only its low bits. For example, at width 8 the token 300 becomes 44, so
                  // two different Python tokens can compare equal.
                  auto a = narrowed<Tok>(q), b = narrowed<Tok>(t);
                  // Cell(match), Cell(mismatch) and Cell(gap) convert modulo 2 to the cell width,
                  // so a score outside the cell's range reaches the kernel wrapped, not rejected.
                  return align::smith_waterman_linear_score<Cell>(a.data(), a.size(), b.data(), b.size(),
                                                                  Cell(match), Cell(mismatch), Cell(gap));
              });
          });
    // Same narrowing as the local linear hook, but the scores go to the global linear member.
    m.def("needleman_wunsch_linear_score",
          [](unsigned width, const Tokens &q, const Tokens &t, int64_t match, int64_t mismatch, int64_t gap) {
              return by_width(width, [&]<typename Cell>() {
                  using Tok = std::make_unsigned_t<Cell>;
                  auto a = narrowed<Tok>(q), b = narrowed<Tok>(t);
                  return align::needleman_wunsch_linear_score<Cell>(a.data(), a.size(), b.data(), b.size(),
                                                                    Cell(match), Cell(mismatch), Cell(gap));
              });
          });
    // Unlike the token hooks, codes are always narrowed to uint8_t, whatever the width. Width only
    // picks the score cell type.
    m.def("smith_waterman_linear_codes",
          [](unsigned width, const Tokens &q, const Tokens &t, int64_t match, int64_t mismatch, int64_t gap) {
              // Narrowing happens before the dispatch, so the byte vectors are built even when the
              // width is then rejected.
              auto a = narrowed<uint8_t>(q), b = narrowed<uint8_t>(t);
              return by_width(width, [&]<typename Cell>() {
                  return align::smith_waterman_linear_codes<Cell>(a.data(), a.size(), b.data(), b.size(),
                                                                  Cell(match), Cell(mismatch), Cell(gap));
              });
          });
    // width 8/16/32/64: the narrow local affine member of that cell width.
    m.def("smith_waterman_affine_scalar",
          [](unsigned width, const Tokens &q, const Tokens &t, int64_t match, int64_t mismatch, int64_t open,
             int64_t extend) {
              auto a = narrowed<uint8_t>(q), b = narrowed<uint8_t>(t);
              return by_width(width, [&]<typename Cell>() {
                  return align::smith_waterman_affine_scalar<Cell>(a.data(), a.size(), b.data(), b.size(),
                                                                   Cell(match), Cell(mismatch), Cell(open),
                                                                   Cell(extend));
              });
          });
    // Takes no width. Codes are narrowed to bytes, and the int64 scores are passed without
    // conversion.
    m.def("smith_waterman_affine_score_wide", [](const Tokens &q, const Tokens &t, int64_t match, int64_t mismatch,
                                                 int64_t open, int64_t extend) {
        auto a = narrowed<uint8_t>(q), b = narrowed<uint8_t>(t);
        return align::smith_waterman_affine_score_wide(a.data(), a.size(), b.data(), b.size(), match, mismatch,
                                                       open, extend);
    });
    // Global counterpart of the wide affine hook, with the same byte narrowing and unconverted
    // int64 scores.
    m.def("needleman_wunsch_affine_score_wide", [](const Tokens &q, const Tokens &t, int64_t match,
                                                   int64_t mismatch, int64_t open, int64_t extend) {
        auto a = narrowed<uint8_t>(q), b = narrowed<uint8_t>(t);
        return align::needleman_wunsch_affine_score_wide(a.data(), a.size(), b.data(), b.size(), match, mismatch,
                                                         open, extend);
    });
    // The 64-bit affine kernels of the substitution-matrix scores on bytes
    // (codes below the stride, matrix of stride * stride signed bytes, not
    // checked here): the reference of their striped road.
    m.def("affine_matrix_score_wide", [](bool local, nb::bytes q, nb::bytes t, nb::bytes matrix, size_t stride,
                                         int64_t open, int64_t extend) {
        // Pointers into the bytes objects stay valid for the whole call, because q, t and matrix
        // are held by the lambda's parameters.
        const auto *a = reinterpret_cast<const uint8_t *>(q.c_str());
        const auto *b = reinterpret_cast<const uint8_t *>(t.c_str());
        const auto *entries = reinterpret_cast<const int8_t *>(matrix.c_str());
        // Only the matrix size is tested. For example, stride 4 needs exactly 16 bytes, and 15 or
        // 17 raise std::invalid_argument.
        if (matrix.size() != stride * stride)
            throw std::invalid_argument("matrix size is not stride * stride");
        // The local flag chooses between the Smith-Waterman and Needleman-Wunsch matrix kernels.
        // Both take the same arguments, with lengths taken from the bytes sizes.
        return local ? align::smith_waterman_affine_matrix_score(a, q.size(), b, t.size(), entries, stride, open,
                                                                 extend)
                     : align::needleman_wunsch_affine_matrix_score(a, q.size(), b, t.size(), entries, stride, open,
                                                                   extend);
    }, "local"_a, "query"_a, "target"_a, "matrix"_a, "stride"_a, "open"_a, "extend"_a);
}

void register_shortcut_hooks(nb::module_ &m) {
    // width 8/16/32/64 picks the token member; the 8-bit member is also the
    // symbol-code member.
    m.def("local_score_shortcut",
          [](unsigned width, const Tokens &q, const Tokens &t, int64_t match, int64_t mismatch, int64_t gap) {
              // Only the token type depends on the width here. Cell is used just to form Tok.
              return by_width(width, [&]<typename Cell>() {
                  using Tok = std::make_unsigned_t<Cell>;
                  auto a = narrowed<Tok>(q), b = narrowed<Tok>(t);
                  // Match, mismatch and gap are passed as int64 without conversion to Cell. Only
                  // the tokens are narrowed.
                  const auto r = align::local_score_shortcut<Tok>(a.data(), a.size(), b.data(), b.size(), match,
                                                                  mismatch, gap);
                  // Score and handled flag are returned together, so a test can tell a computed
                  // score from a case the shortcut did not take.
                  return nb::make_tuple(r.score, r.handled);
              });
          });
    // Global counterpart of local_score_shortcut, with the same narrowing and (score, handled)
    // tuple.
    m.def("global_score_shortcut",
          [](unsigned width, const Tokens &q, const Tokens &t, int64_t match, int64_t mismatch, int64_t gap) {
              return by_width(width, [&]<typename Cell>() {
                  using Tok = std::make_unsigned_t<Cell>;
                  auto a = narrowed<Tok>(q), b = narrowed<Tok>(t);
                  const auto r = align::global_score_shortcut<Tok>(a.data(), a.size(), b.data(), b.size(), match,
                                                                   mismatch, gap);
                  return nb::make_tuple(r.score, r.handled);
              });
          });
    // The LCS length depends only on token equality, so it takes no scores. Tokens wrap to the
    // width as in the other token hooks.
    m.def("lcs_length_bit_parallel", [](unsigned width, const Tokens &q, const Tokens &t) {
        return by_width(width, [&]<typename Cell>() {
            using Tok = std::make_unsigned_t<Cell>;
            auto a = narrowed<Tok>(q), b = narrowed<Tok>(t);
            return align::lcs_length_bit_parallel<Tok>(a.data(), a.size(), b.data(), b.size());
        });
    });
    // Answers whether the two token lists share no symbol after narrowing. At width 8, the tokens
    // 1 and 257 count as the same symbol.
    m.def("symbols_disjoint", [](unsigned width, const Tokens &q, const Tokens &t) {
        return by_width(width, [&]<typename Cell>() {
            using Tok = std::make_unsigned_t<Cell>;
            auto a = narrowed<Tok>(q), b = narrowed<Tok>(t);
            return align::symbols_disjoint<Tok>(a.data(), a.size(), b.data(), b.size());
        });
    });
    // Bound straight to the kernel, so argument conversion and errors are nanobind's.
    m.def("uniform_local_score", &align::uniform_local_score);
}

// Lane widths stop at 32. The message names 8, 16 and 32, and 64 is not among them.
template <typename F>
decltype(auto) by_lane_width(unsigned width, F &&f) {
    return lane_width_dispatch(width, "lane width must be 8, 16 or 32", f);
}

void register_striped_hooks(nb::module_ &m) {
    // Operands a and b are whole 64-bit words packing lanes of the chosen width. The op string
    // picks one SWAR helper, and unused operands are ignored; shift_up, floor0, splat,
    // any_positive and hmax read only a.
    m.def("swar_op", [](const std::string &op, unsigned width, uint64_t a, uint64_t b) {
        // Return type is nb::object because the branches return an int, a bool or a tuple.
        return by_lane_width(width, [&]<typename Lane>() -> nb::object {
            if (op == "add") return nb::int_(align::swar_add<Lane>(a, b));
            if (op == "max") return nb::int_(align::swar_max<Lane>(a, b));
            if (op == "greater") return nb::int_(align::swar_greater_mask<Lane>(a, b));
            if (op == "guarded_add") return nb::int_(align::swar_guarded_add<Lane>(a, b));
            if (op == "shift_up") return nb::int_(align::swar_shift_up<Lane>(a));
            if (op == "floor0") return nb::int_(align::swar_floor0<Lane>(a));
            // Splat reads a as signed, so passing 2^64 - 1 splats the value -1 into every lane.
            if (op == "splat") return nb::int_(align::swar_splat<Lane>(static_cast<int64_t>(a)));
            if (op == "any_positive") return nb::bool_(align::swar_any_positive<Lane>(a));
            if (op == "hmax") return nb::int_(align::swar_horizontal_max_floor0<Lane>(a));
            if (op == "nonneg_max") return nb::int_(align::swar_nonneg_max<Lane>(a, b));
            if (op == "nonneg_sub_floor0") return nb::int_(align::swar_nonneg_sub_floor0<Lane>(a, b));
            if (op == "nonneg_add_signed_floor0")
                return nb::int_(align::swar_nonneg_add_signed_floor0<Lane>(a, b));
            if (op == "nonneg_add_signed") return nb::int_(align::swar_nonneg_add_signed<Lane>(a, b));
            if (op == "nonneg_all_ge") return nb::bool_(align::swar_nonneg_all_ge<Lane>(a, b));
            // Raise reports through an out-flag. The flag starts false so that it holds only what
            // the helper sets.
            if (op == "nonneg_raise") {
                bool rose = false;
                const uint64_t raised = align::swar_nonneg_raise<Lane>(a, b, rose);
                return nb::make_tuple(raised, rose);
            }
            // Any op name not matched above raises std::invalid_argument, which reaches Python as
            // an exception.
            throw std::invalid_argument("unknown lane operation");
        });
    });
    // The lanes the global striped kernel may run when no width is given.
    m.def("narrowest_global_affine_lanes", &align::narrowest_global_affine_lanes);
    // (segments, row_of_symbol, row_offsets, profile lanes) of an affine profile.
    m.def("striped_profile_layout", [](unsigned width, const Tokens &q, const Tokens &t, int64_t match,
                                       int64_t mismatch) {
        // Codes are narrowed to bytes before the lane dispatch, whatever the lane width.
        auto a = narrowed<uint8_t>(q), b = narrowed<uint8_t>(t);
        return by_lane_width(width, [&]<typename Lane>() {
            // Gap open and extend are fixed at -1, since only the layout fields and profile lanes
            // are returned, never a score.
            auto p = align::build_striped_affine_profile<Lane>(a.data(), a.size(), b.data(), b.size(), match,
                                                               mismatch, -1, -1);
            // Profile lanes are widened to int64 and symbol rows to uint16 in plain vectors, which
            // nanobind returns as Python lists.
            std::vector<int64_t> lanes(p.core.profile.begin(), p.core.profile.end());
            std::vector<uint16_t> rows(p.core.row_of_symbol.begin(), p.core.row_of_symbol.end());
            return nb::make_tuple(p.core.segments, rows, p.core.row_offsets, lanes);
        });
    });
    // Builds its profile internally from the codes and scores and returns only the score.
    m.def("striped_local_affine", [](unsigned width, const Tokens &q, const Tokens &t, int64_t match,
                                     int64_t mismatch, int64_t open, int64_t extend) {
        auto a = narrowed<uint8_t>(q), b = narrowed<uint8_t>(t);
        return by_lane_width(width, [&]<typename Lane>() {
            return align::striped_local_affine_score<Lane>(a.data(), a.size(), b.data(), b.size(), match, mismatch,
                                                           open, extend);
        });
    });
    // Runs the kernel twice on one profile: work vectors are re-initialised.
    m.def("striped_local_linear", [](unsigned width, const Tokens &q, const Tokens &t, int64_t match,
                                     int64_t mismatch, int64_t gap) {
        // Codes are narrowed to bytes. The linear profile takes a single gap score.
        auto a = narrowed<uint8_t>(q), b = narrowed<uint8_t>(t);
        return by_lane_width(width, [&]<typename Lane>() {
            auto p = align::build_striped_linear_profile<Lane>(a.data(), a.size(), b.data(), b.size(), match,
                                                               mismatch, gap);
            const int64_t first = align::striped_local_linear<Lane>(p);
            const int64_t second = align::striped_local_linear<Lane>(p);
            // The third element is the profile's shortcut_handled flag, so a test can see whether
            // the shortcut path was taken.
            return nb::make_tuple(first, second, p.shortcut_handled);
        });
    });
    // For the benchmark: builds one profile and runs the kernel `repeats`
    // times (no width rule applies here). kind: "local_affine",
    // "local_linear" or "global_affine".
    m.def("striped_repeat", [](const std::string &kind, unsigned width, const Tokens &q, const Tokens &t,
                               int64_t match, int64_t mismatch, int64_t open, int64_t extend, uint64_t repeats) {
        // Open and extend are passed for every kind. The local linear kind uses open as its single
        // gap score and ignores extend.
        auto a = narrowed<uint8_t>(q), b = narrowed<uint8_t>(t);
        return by_lane_width(width, [&]<typename Lane>() {
            // Score starts at 0, so repeats of 0 return 0 without running a kernel, though the
            // profile is still built.
            int64_t score = 0;
            if (kind == "local_linear") {
                auto p = align::build_striped_linear_profile<Lane>(a.data(), a.size(), b.data(), b.size(), match,
                                                                   mismatch, open);
                for (uint64_t r = 0; r < repeats; ++r)
                    score = align::striped_local_linear<Lane>(p);
                return score;
            }
            // Every kind other than "local_linear" builds the affine profile.
            auto p = align::build_striped_affine_profile<Lane>(a.data(), a.size(), b.data(), b.size(), match,
                                                               mismatch, open, extend);
            // Any kind other than "global_affine", including an unrecognised string, runs the
            // local affine kernel.
            for (uint64_t r = 0; r < repeats; ++r)
                score = kind == "global_affine"
                            ? align::striped_global_affine<Lane>(p)
                            : align::striped_local_affine<Lane>(p, p.core.row_offsets.data(), p.core.target_length);
            return score;
        });
    });
    // variant: "auto", "padded", "full" or "square"; the profile is run twice.
    m.def("striped_global_affine", [](unsigned width, const Tokens &q, const Tokens &t, int64_t match,
                                      int64_t mismatch, int64_t open, int64_t extend, const std::string &variant) {
        auto a = narrowed<uint8_t>(q), b = narrowed<uint8_t>(t);
        return by_lane_width(width, [&]<typename Lane>() {
            auto p = align::build_striped_affine_profile<Lane>(a.data(), a.size(), b.data(), b.size(), match,
                                                               mismatch, open, extend);
            // The variant is compared on every run. Any string other than "padded", "full" or
            // "square", "auto" included, runs the default striped_global_affine.
            auto run = [&]() {
                if (variant == "padded") return align::striped_global_affine_padded<Lane>(p);
                if (variant == "full") return align::striped_global_affine_full<Lane>(p);
                if (variant == "square") return align::striped_global_affine_square<Lane>(p);
                return align::striped_global_affine<Lane>(p);
            };
            // Both runs read the same profile p, so a test can compare them to see whether the
            // first run left state that changes the second.
            const int64_t first = run();
            const int64_t second = run();
            return nb::make_tuple(first, second);
        });
    }, "width"_a, "query"_a, "target"_a, "match"_a, "mismatch"_a, "open"_a, "extend"_a, "variant"_a = "auto");
}

}  // namespace

// Puts all three groups of hooks on the one module passed in.
void register_align_hooks(nb::module_ &m) {
    register_scalar_kernel_hooks(m);
    register_shortcut_hooks(m);
    register_striped_hooks(m);
}

}  // namespace veltrocamber::testing
