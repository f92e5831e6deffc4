// Striped profiles whose rows come from a substitution matrix, for the
// affine substitution-matrix scores on the striped local and global kernels.
//
// This departs from the match/mismatch profiles of striped_profile.hpp,
// whose rows are built from the query's symbols alone: here the row of
// target code c holds, in the lane of query position p (word p mod S, lane
// p div S, as there), the matrix entry q[p] * stride + c, and padding
// positions hold the lane minimum, as they do there. A matrix entry in a
// padding lane would be wrong: a positive one would carry a local score
// past the end of the query.
//
// The rows depend on the query, the matrix and the lane width alone, so
// one call (one query and one matrix, scored against each of its targets)
// lays them once per lane width and maps each target onto them. Rows are
// laid only for the codes the targets use, each at the first target that
// brings its code: a stride of 256 does not cost 256 rows of a long query.
// The rows are weighed by the memory guard before they are laid (a
// refusal, MemoryRefusal, leaves the core as it was, and the caller then
// scores the pair on its scalar kernel), and their lanes are counted in the
// call's interrupt poll as they are filled, as the kernels count their
// columns.
//
// The kernels also size their lanes from the profile's match and mismatch
// (the offsets and checked ceilings of the local kernels, the offset of the
// global one, the narrow-first fit test). Matrix profiles give them the
// largest and the smallest entry of the whole matrix: every substitution
// of the pair lies between the two, which is all those derivations use.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "align/striped_profile.hpp"
#include "align/swar_lanes.hpp"
#include "module/interrupt_poll.hpp"
#include "module/memory_guard.hpp"

namespace veltrocamber::align {

// The query and the matrix of one call, borrowed from its arguments
// (immutable for the call), with the range of the matrix entries.
struct MatrixQuery {
    const uint8_t *query;
    size_t qlen;
    const int8_t *entries;
    size_t stride;
    int64_t lowest_entry;
    int64_t highest_entry;
};

// Fills `profile` for the call's query against `target` (both sides
// non-empty): the gap values, the entry range as match and mismatch, the
// lengths, the row offsets and the work vectors, laying a row for every
// target code that has none yet. The rows of a core already laid from a
// matrix are kept: a core serves one call, so they were laid for this query
// and this matrix. Throws MemoryRefusal, before anything changes, when the
// rows cannot be held.
template <typename Lane>
void fill_matrix_profile(StripedAffineProfile<Lane> &profile, const MatrixQuery &m, const uint8_t *target,
                         size_t tlen, int64_t gap_open, int64_t gap_extend, InterruptPoll &poll) {
    constexpr size_t L = SwarLanes<Lane>::count;
    StripedProfileCore<Lane> &c = profile.core;
    const size_t S = striped_segments<Lane>(m.qlen);
    const size_t row_lanes = S * L;
    const bool keep = c.rows_from_matrix;
    const size_t laid = keep ? c.profile.size() / row_lanes : 0;
    // The codes of this target without a row, in order of first appearance.
    std::array<uint8_t, 256> fresh;
    std::array<bool, 256> seen{};
    size_t added = 0;
    for (size_t j = 0; j < tlen; ++j) {
        const uint8_t code = target[j];
        if ((!keep || c.row_of_symbol[code] == no_profile_row) && !seen[code]) {
            seen[code] = true;
            fresh[added++] = code;
        }
    }
    if (added > 0) {
        // One row more for the striped query codes below (a byte a lane).
        guarded_block_bytes("the substitution profile rows", laid + added + 1, row_lanes, sizeof(Lane));
        if (!keep) {
            c.row_of_symbol.fill(no_profile_row);
            c.rows_built = false;
        }
        c.profile.resize((laid + added) * row_lanes);
        c.rows_from_matrix = true;
        // The query code of each lane in row order: a row is then one
        // lookup per lane in its column of the matrix (padding lanes,
        // at most L - 1, are set to the minimum afterwards).
        std::vector<uint8_t> striped_codes(row_lanes, uint8_t{0});
        for (size_t p = 0, i = 0, k = 0; p < m.qlen; ++p) {  // position p = k * S + i: lane k of word i
            striped_codes[i * L + k] = m.query[p];
            if (++i == S) {
                i = 0;
                ++k;
            }
        }
        // Codes at or above the stride occur in no query: their entries
        // are never read (code 0 on padding lanes is below any stride).
        const size_t codes = std::min<size_t>(m.stride, 256);
        std::array<Lane, 256> column{};
        for (size_t r = 0; r < added; ++r) {
            poll.advance(row_lanes);
            const uint8_t code = fresh[r];
            for (size_t a = 0; a < codes; ++a)
                column[a] = static_cast<Lane>(m.entries[a * m.stride + code]);
            Lane *row = c.profile.data() + (laid + r) * row_lanes;
            for (size_t x = 0; x < row_lanes; ++x)
                row[x] = column[striped_codes[x]];
            for (size_t p = m.qlen; p < row_lanes; ++p)
                row[(p % S) * L + p / S] = SwarLanes<Lane>::minimum;
            c.row_of_symbol[code] = static_cast<uint16_t>(laid + r);
        }
    }
    profile.gap_open = static_cast<Lane>(gap_open);
    profile.gap_extend = static_cast<Lane>(gap_extend);
    profile.match = static_cast<Lane>(m.highest_entry);
    profile.mismatch = static_cast<Lane>(m.lowest_entry);
    c.query_length = m.qlen;
    c.target_length = tlen;
    lay_target_and_work<Lane>(c, target, tlen, S);
}

}  // namespace veltrocamber::align
