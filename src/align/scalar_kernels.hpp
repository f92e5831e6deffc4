// Scalar alignment score kernels: Smith-Waterman (local) and Needleman-Wunsch
// (global) scores with linear or affine (Gotoh) gaps, by plain dynamic
// programming over two rolling rows, without traceback.
//
// Conventions shared by every kernel here:
// - Query symbols are the outer loop, target symbols the inner loop; symbols
//   are only compared for equality.
// - Cells are signed integers of the kernel's cell type. Sums are taken
//   modulo 2^w (wrap_add): the kernel-width rule of input preparation keeps
//   every real value inside the cell type, so no kernel tests for overflow,
//   and a caller that bypassed the rule gets wrapped sums, never undefined
//   behaviour. (The linear kernels take the sums of 8- and 16-bit cells in
//   32-bit registers; see there.)
// - Minus infinity is never added to: an operand that is minus infinity is
//   left out of a maximum. The narrow affine kernels use the cell type's
//   minimum and test it by equality; the wide 64-bit kernels store -2^61 and
//   read anything at or below -2^60 as minus infinity.
// - Scores are sums of added values: penalties are negative numbers, and a
//   positive value is used unchanged (no kernel checks a sign).
// - The score of a symbol pair comes from a substitution (substitution.hpp):
//   match/mismatch by equality, or a substitution matrix. The members that
//   take match and mismatch are the MatchMismatch instances.
// - Every kernel polls for an interrupt once per query row.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "align/substitution.hpp"
#include "align/wrapping_arithmetic.hpp"
#include "module/interrupt_poll.hpp"

namespace veltrocamber::align {

// ---------------------------------------------------------------------------
// Linear gaps
// ---------------------------------------------------------------------------

// The linear kernels' inner loop is the same at every cell width and has no
// branch: each cell is a maximum of sums (and, local, a clip at 0).
//
// Rows are stored at the cell width, but the sums and maxima of the 8- and
// 16-bit members are taken in 32-bit registers (LinearRegister): compilers
// handle 8- and 16-bit arithmetic poorly (partial registers, spills, a
// branch where a conditional move was meant), which had made the 16-bit
// member twice as slow as the 32-bit one. The answer is the same: under the
// kernel-width rule every sum here is a candidate score of some cell,
// bounded by the largest value times the symbols consumed, so no sum leaves
// the cell type and none would have wrapped at the narrow width either.
// (Only a caller that bypassed the rule sees a difference: a wrong score
// either way, never undefined behaviour, since the sums still wrap in
// unsigned arithmetic.)
//
// The only dependence from one cell to the next in a row is the left
// operand, H[i][j-1] + gap; everything else (up, diagonal, the clip) comes
// from the row above. Left to itself the compiler may fold the left operand
// in first, which lengthens the row's serial chain by a compare and a move:
// `from_above` keeps the operands from the row above apart, so that the
// chain is one add and one maximum per cell. Grouping does not change a
// maximum, so the cell is the textbook one. The row loop is unrolled by
// two, so that the diagonal operand passes from one cell to the next by
// renaming rather than a copy: the local kernel's cell is otherwise just
// over the chain's time in instructions.
template <typename Cell>
using LinearRegister = std::conditional_t<(sizeof(Cell) < sizeof(int32_t)), int32_t, Cell>;

template <typename Reg>
inline Reg from_above(Reg v) noexcept {
#if defined(__GNUC__)
    asm("" : "+r"(v));
#endif
    return v;
}

// Local score: H[i][j] = max(0, up, diagonal, left), which is never
// negative, so flooring the left operand alone at 0 (the textbook form)
// gives the same cell; an empty target leaves the best at 0. Token and cell
// width are the same in the token-vector members; the symbol-code members
// pair 8-bit codes with cells of any width.
template <typename Cell, typename Token, typename Substitution>
int64_t smith_waterman_linear_cells(const Token *query, size_t qlen, const Token *target, size_t tlen,
                                    const Substitution &substitution, Cell gap) {
    using Reg = LinearRegister<Cell>;
    if (qlen == 0)
        return 0;
    // Two rows in one block, swapped by pointer: fewer values live across
    // the inner loop. Column 0 of both rows stays 0 (H[i][0] of a local
    // alignment).
    std::vector<Cell> rows(2 * (tlen + 1), Cell(0));
    Cell *prev = rows.data();
    Cell *cur = prev + (tlen + 1);
    const Reg g = gap;
    Reg best = 0;
    InterruptPoll poll;
    for (size_t i = 0; i < qlen; ++i) {
        poll.advance(tlen);
        const auto score = substitution.row(query[i]);
        Reg h = 0;
        Reg diagonal = 0;  // H[i-1][j-1]
#pragma GCC unroll 2
        for (size_t j = 1; j <= tlen; ++j) {
            const Reg above = prev[j];
            const Reg up_or_diagonal =
                std::max(wrap_add(above, g), wrap_add(diagonal, Reg(score(target[j - 1]))));
            diagonal = above;
            h = std::max(from_above(std::max(up_or_diagonal, Reg(0))), wrap_add(h, g));
            cur[j] = static_cast<Cell>(h);
            best = std::max(best, h);
        }
        std::swap(prev, cur);
    }
    return static_cast<int64_t>(best);
}

template <typename Cell, typename Token>
inline int64_t smith_waterman_linear_cells(const Token *query, size_t qlen, const Token *target, size_t tlen,
                                           Cell match, Cell mismatch, Cell gap) {
    return smith_waterman_linear_cells<Cell>(query, qlen, target, tlen, MatchMismatch<Cell>{match, mismatch}, gap);
}

template <typename Cell>
inline int64_t smith_waterman_linear_score(const std::make_unsigned_t<Cell> *query, size_t qlen,
                                           const std::make_unsigned_t<Cell> *target, size_t tlen, Cell match,
                                           Cell mismatch, Cell gap) {
    return smith_waterman_linear_cells<Cell>(query, qlen, target, tlen, match, mismatch, gap);
}

// The scalar local linear kernel over 8-bit symbol codes, cells of 8 to 64
// bits: the width-64 case and the fallback of the striped linear kernels.
template <typename Cell>
inline int64_t smith_waterman_linear_codes(const uint8_t *query, size_t qlen, const uint8_t *target, size_t tlen,
                                           Cell match, Cell mismatch, Cell gap) {
    return smith_waterman_linear_cells<Cell>(query, qlen, target, tlen, match, mismatch, gap);
}

// Global score; an empty side costs one gap per symbol of the other side.
template <typename Cell, typename Token, typename Substitution>
int64_t needleman_wunsch_linear_score(const Token *query, size_t qlen, const Token *target, size_t tlen,
                                      const Substitution &substitution, Cell gap) {
    using Reg = LinearRegister<Cell>;
    if (qlen == 0)
        return static_cast<int64_t>(wrap_mul(gap, tlen));
    // Two rows in one block, as in the local kernel.
    std::vector<Cell> rows(2 * (tlen + 1));
    Cell *prev = rows.data();
    Cell *cur = prev + (tlen + 1);
    prev[0] = 0;
    for (size_t j = 1; j <= tlen; ++j)
        prev[j] = wrap_add(prev[j - 1], gap);
    const Reg g = gap;
    Cell edge = 0;  // H[i][0] = i x gap
    InterruptPoll poll;
    for (size_t i = 0; i < qlen; ++i) {
        poll.advance(tlen);
        const auto score = substitution.row(query[i]);
        Reg diagonal = edge;  // H[i-1][j-1]
        edge = wrap_add(edge, gap);
        cur[0] = edge;
        Reg h = edge;
#pragma GCC unroll 2
        for (size_t j = 1; j <= tlen; ++j) {
            const Reg above = prev[j];
            const Reg up_or_diagonal =
                std::max(wrap_add(above, g), wrap_add(diagonal, Reg(score(target[j - 1]))));
            diagonal = above;
            h = std::max(from_above(up_or_diagonal), wrap_add(h, g));
            cur[j] = static_cast<Cell>(h);
        }
        std::swap(prev, cur);
    }
    return static_cast<int64_t>(prev[tlen]);
}

template <typename Cell>
inline int64_t needleman_wunsch_linear_score(const std::make_unsigned_t<Cell> *query, size_t qlen,
                                             const std::make_unsigned_t<Cell> *target, size_t tlen, Cell match,
                                             Cell mismatch, Cell gap) {
    return needleman_wunsch_linear_score<Cell>(query, qlen, target, tlen, MatchMismatch<Cell>{match, mismatch}, gap);
}

// ---------------------------------------------------------------------------
// Affine gaps (Gotoh)
// ---------------------------------------------------------------------------

// How a kernel spells minus infinity. Narrow: the type's minimum, tested by
// equality. Wide: -2^61 stored, anything at or below -2^60 read as minus
// infinity, so that a value a little above the sentinel still counts.
template <typename Cell>
struct NarrowInfinity {
    static constexpr Cell value = std::numeric_limits<Cell>::min();
    static constexpr bool is_minus_infinity(Cell v) noexcept { return v == value; }
};

struct WideInfinity {
    static constexpr int64_t value = -(int64_t(1) << 61);
    static constexpr bool is_minus_infinity(int64_t v) noexcept { return v < -((int64_t(1) << 60) - 1); }
};

inline constexpr int64_t wide_minus_infinity = WideInfinity::value;

// max(a + add_a, b + add_b) with minus-infinity operands left out; minus
// infinity when both are.
template <typename Cell, typename Inf>
inline Cell gap_max(Cell a, Cell add_a, Cell b, Cell add_b) noexcept {
    const bool a_inf = Inf::is_minus_infinity(a);
    const bool b_inf = Inf::is_minus_infinity(b);
    if (a_inf && b_inf)
        return Inf::value;
    if (a_inf)
        return wrap_add(b, add_b);
    if (b_inf)
        return wrap_add(a, add_a);
    return std::max(wrap_add(a, add_a), wrap_add(b, add_b));
}

// Local affine score. H never falls below 0 (the diagonal is floored), so only
// V and the running horizontal gap Hz ever hold minus infinity.
template <typename Cell, typename Inf, typename Substitution>
int64_t smith_waterman_affine_cells(const uint8_t *query, size_t qlen, const uint8_t *target, size_t tlen,
                                    const Substitution &substitution, Cell gap_open, Cell gap_extend) {
    if (qlen == 0 || tlen == 0)
        return 0;
    const Cell neg = Inf::value;
    std::vector<Cell> h_prev(tlen + 1, Cell(0)), h_cur(tlen + 1, Cell(0));
    std::vector<Cell> v_prev(tlen + 1, neg), v_cur(tlen + 1, neg);
    Cell best = 0;
    InterruptPoll poll;
    for (size_t i = 0; i < qlen; ++i) {
        poll.advance(tlen);
        const auto score = substitution.row(query[i]);
        h_cur[0] = 0;
        v_cur[0] = neg;
        Cell hz = neg;
        for (size_t j = 1; j <= tlen; ++j) {
            Cell diag = 0;
            if (!Inf::is_minus_infinity(h_prev[j - 1])) {
                diag = wrap_add(h_prev[j - 1], score(target[j - 1]));
                if (diag < 0)
                    diag = 0;
            }
            const Cell v = gap_max<Cell, Inf>(h_prev[j], gap_open, v_prev[j], gap_extend);
            v_cur[j] = v;
            hz = gap_max<Cell, Inf>(h_cur[j - 1], gap_open, hz, gap_extend);
            Cell h = diag;
            if (!Inf::is_minus_infinity(v) && v > h)
                h = v;
            if (!Inf::is_minus_infinity(hz) && hz > h)
                h = hz;
            h_cur[j] = h;
            if (h > best)
                best = h;
        }
        std::swap(h_prev, h_cur);
        std::swap(v_prev, v_cur);
    }
    return static_cast<int64_t>(best);
}

template <typename Cell, typename Inf>
inline int64_t smith_waterman_affine_cells(const uint8_t *query, size_t qlen, const uint8_t *target, size_t tlen,
                                           Cell match, Cell mismatch, Cell gap_open, Cell gap_extend) {
    return smith_waterman_affine_cells<Cell, Inf>(query, qlen, target, tlen, MatchMismatch<Cell>{match, mismatch},
                                                  gap_open, gap_extend);
}

// The narrow local affine kernel of one cell width (minus infinity = the
// type's minimum), and the wide 64-bit one.
template <typename Cell>
inline constexpr auto smith_waterman_affine_scalar = &smith_waterman_affine_cells<Cell, NarrowInfinity<Cell>>;
inline constexpr auto smith_waterman_affine_scalar_i8 = smith_waterman_affine_scalar<int8_t>;
inline constexpr auto smith_waterman_affine_scalar_i16 = smith_waterman_affine_scalar<int16_t>;
inline constexpr auto smith_waterman_affine_scalar_i32 = smith_waterman_affine_scalar<int32_t>;
inline constexpr auto smith_waterman_affine_scalar_i64 = smith_waterman_affine_scalar<int64_t>;
inline constexpr auto smith_waterman_affine_score_wide = &smith_waterman_affine_cells<int64_t, WideInfinity>;

// Global affine score H(qlen, tlen). A gap in one sequence may follow a gap
// in the other only through H, paying gap_open again.
template <typename Cell, typename Inf, typename Substitution>
int64_t needleman_wunsch_affine_cells(const uint8_t *query, size_t qlen, const uint8_t *target, size_t tlen,
                                      const Substitution &substitution, Cell gap_open, Cell gap_extend) {
    const Cell neg = Inf::value;
    std::vector<Cell> h_prev(tlen + 1), h_cur(tlen + 1);
    h_prev[0] = 0;
    for (size_t j = 1; j <= tlen; ++j)
        h_prev[j] = j == 1 ? gap_open : wrap_add(h_prev[j - 1], gap_extend);
    if (qlen == 0)
        return static_cast<int64_t>(h_prev[tlen]);
    std::vector<Cell> v_prev(tlen + 1, neg), v_cur(tlen + 1, neg);
    Cell edge = 0;  // H[i][0] = gap_open + (i-1) x gap_extend
    InterruptPoll poll;
    for (size_t i = 0; i < qlen; ++i) {
        poll.advance(tlen);
        const auto score = substitution.row(query[i]);
        edge = i == 0 ? gap_open : wrap_add(edge, gap_extend);
        h_cur[0] = edge;
        Cell hz = neg;
        for (size_t j = 1; j <= tlen; ++j) {
            Cell h = neg;
            if (!Inf::is_minus_infinity(h_prev[j - 1]))
                h = wrap_add(h_prev[j - 1], score(target[j - 1]));
            const Cell v = gap_max<Cell, Inf>(v_prev[j], gap_extend, h_prev[j], gap_open);
            v_cur[j] = v;
            hz = gap_max<Cell, Inf>(hz, gap_extend, h_cur[j - 1], gap_open);
            // Operands at minus infinity are left out; if all three are,
            // the cell stores the sentinel itself.
            bool any = !Inf::is_minus_infinity(h);
            if (!Inf::is_minus_infinity(v) && (!any || v > h)) {
                h = v;
                any = true;
            }
            if (!Inf::is_minus_infinity(hz) && (!any || hz > h)) {
                h = hz;
                any = true;
            }
            h_cur[j] = any ? h : neg;
        }
        std::swap(h_prev, h_cur);
        std::swap(v_prev, v_cur);
    }
    return static_cast<int64_t>(h_prev[tlen]);
}

template <typename Cell, typename Inf>
inline int64_t needleman_wunsch_affine_cells(const uint8_t *query, size_t qlen, const uint8_t *target, size_t tlen,
                                             Cell match, Cell mismatch, Cell gap_open, Cell gap_extend) {
    return needleman_wunsch_affine_cells<Cell, Inf>(query, qlen, target, tlen, MatchMismatch<Cell>{match, mismatch},
                                                    gap_open, gap_extend);
}

// The narrow global affine kernel of one cell width (the two-row score pass
// of the global affine CIGAR), and the wide 64-bit one.
template <typename Cell>
inline constexpr auto needleman_wunsch_affine_scalar = &needleman_wunsch_affine_cells<Cell, NarrowInfinity<Cell>>;
inline constexpr auto needleman_wunsch_affine_scalar_i8 = needleman_wunsch_affine_scalar<int8_t>;
inline constexpr auto needleman_wunsch_affine_scalar_i16 = needleman_wunsch_affine_scalar<int16_t>;
inline constexpr auto needleman_wunsch_affine_scalar_i32 = needleman_wunsch_affine_scalar<int32_t>;
inline constexpr auto needleman_wunsch_affine_scalar_i64 = needleman_wunsch_affine_scalar<int64_t>;
inline constexpr auto needleman_wunsch_affine_score_wide = &needleman_wunsch_affine_cells<int64_t, WideInfinity>;

}  // namespace veltrocamber::align
