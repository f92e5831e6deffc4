#include "align/matrix_score_bindings.hpp"

#include <algorithm>
#include <type_traits>
#include <vector>

#include "align/alignment_score_bindings.hpp"
#include "align/local_affine_score.hpp"
#include "align/matrix_inputs.hpp"
#include "align/matrix_kernels.hpp"
#include "align/matrix_profile.hpp"
#include "align/striped_global.hpp"
#include "align/striped_local.hpp"
#include "module/cell_width_dispatch.hpp"
#include "module/input_snapshots.hpp"
#include "module/interrupt_poll.hpp"
#include "module/memory_guard.hpp"

namespace nb = nanobind;

namespace veltrocamber {
namespace {

using matrix_mode::EntryRange;
using matrix_mode::MatrixCall;
using matrix_mode::MatrixPair;

// The entry range of the call's matrix, read once: every target of a plural
// call is scored against the same immutable matrix object.
class CallEntries {
  public:
    const EntryRange &of(const MatrixPair &pair) {
        if (!known_) {
            range_ = matrix_mode::entry_range(pair);
            known_ = true;
        }
        return range_;
    }

  private:
    EntryRange range_{0, 0};
    bool known_ = false;
};

// Linear gaps in the narrowest cell width that the score bound allows.
template <bool Local>
int64_t matrix_score_width(const MatrixPair &pair, const EntryRange &entries, int64_t gap) {
    const uint64_t bound = matrix_mode::matrix_score_bound(pair.total_length(), entries.magnitude(), gap, gap);
    return cell_width_dispatch(matrix_mode::matrix_cell_width(bound), "unsupported kernel width", [&]<typename Cell>() {
        constexpr auto kernel = Local ? &align::smith_waterman_matrix_score<Cell>
                                      : &align::needleman_wunsch_matrix_score<Cell>;
        return kernel(pair.query.data, pair.query.length, pair.target.data, pair.target.length, pair.entries,
                      static_cast<size_t>(pair.stride), static_cast<Cell>(gap));
    });
}

// Affine gaps (smith_waterman_affine_matrix_pair and
// needleman_wunsch_affine_matrix_pair), for one call: its striped profiles
// are kept from target to target.
//
// This departs, for speed, from scoring every affine pair in 64-bit cells:
// where the cell-width rule gives 8, 16 or 32 bits, gap values are 0 or
// below and neither side is empty, the pair runs on the striped kernels of
// the match/mismatch scores, on rows laid from the matrix
// (matrix_profile.hpp), in the lanes those scores would take: the
// narrowest that provably hold the pair (narrowest_local_affine_lanes,
// narrowest_global_affine_lanes, with the largest and the smallest entry
// as the highest and the lowest substitution), and for a local score 8-bit
// lanes first, checked for overflow, going on in wider ones from the column
// that outgrows them. Its memory is then the query's striped rows, one per
// target code, and a few columns of the query's length, instead of four
// rows of the target's length. The answer is the same: with gap values of
// 0 or below the striped kernels compute the local and global Gotoh
// recurrences of the 64-bit kernels exactly whenever their lanes hold
// every value, and those derivations need of the substitution scores only
// a bound on each side, which the entry range is; padding lanes hold the
// lane minimum, never an entry. Everything else stays on the 64-bit
// kernels: a positive gap value (whose striped corrections are not the
// reference order), a bound of 2^31 or more (its OverflowError from 2^60
// unchanged), an empty side (a closed form either way), and a pair whose
// rows the memory guard refuses, so that no pair that answered before is
// refused now.
template <bool Local>
class AffineMatrixScores {
  public:
    AffineMatrixScores(int64_t gap_open, int64_t gap_extend) : open_(gap_open), extend_(gap_extend) {}

    int64_t operator()(const MatrixPair &pair, const EntryRange &entries, InterruptPoll &poll) {
        const uint64_t bound =
            matrix_mode::matrix_score_bound(pair.total_length(), entries.magnitude(), open_, extend_);
        check_wide_affine_bound(bound);
        const unsigned width = matrix_mode::matrix_cell_width(bound);
        if (width == 64 || open_ > 0 || extend_ > 0 || pair.query.length == 0 || pair.target.length == 0)
            return wide(pair);
        try {
            return striped(pair, entries, width, poll);
        } catch (const MemoryRefusal &) {
            return wide(pair);
        }
    }

  private:
    int64_t wide(const MatrixPair &pair) const {
        constexpr auto kernel =
            Local ? &align::smith_waterman_affine_matrix_score : &align::needleman_wunsch_affine_matrix_score;
        return kernel(pair.query.data, pair.query.length, pair.target.data, pair.target.length, pair.entries,
                      static_cast<size_t>(pair.stride), open_, extend_);
    }

    int64_t striped(const MatrixPair &pair, const EntryRange &entries, unsigned width, InterruptPoll &poll) {
        const size_t qlen = pair.query.length, tlen = pair.target.length;
        const align::MatrixQuery query{pair.query.data, qlen, pair.entries, static_cast<size_t>(pair.stride),
                                       entries.lowest, entries.highest};
        const int64_t high = entries.highest, low = entries.lowest;
        // As the token road's automatic lanes: the width rule's 16 or 32
        // bits narrow to the lanes that provably hold the pair.
        const unsigned narrowest = Local ? align::narrowest_local_affine_lanes(high, low, open_, extend_, qlen, tlen)
                                         : align::narrowest_global_affine_lanes(high, low, open_, extend_, qlen, tlen);
        const unsigned lanes = width == 8 ? 8u : std::min(width, narrowest);
        const auto fill = [&]<typename L>(align::StripedAffineProfile<L> &profile) {
            align::fill_matrix_profile<L>(profile, query, pair.target.data, tlen, open_, extend_, poll);
        };
        const auto filled = [&]<typename L>() -> align::StripedAffineProfile<L> & {
            align::StripedAffineProfile<L> &profile = scratch_.get<L>();
            fill.template operator()<L>(profile);
            return profile;
        };
        return lane_width_dispatch(lanes, "unsupported SWAR affine Farrar score width", [&]<typename Lane>() {
            if constexpr (!Local) {
                return align::striped_global_affine<Lane>(filled.template operator()<Lane>());
            } else if constexpr (std::is_same_v<Lane, int8_t>) {
                align::StripedAffineProfile<Lane> &profile = filled.template operator()<Lane>();
                return align::striped_local_affine<Lane>(profile, profile.core.row_offsets.data(), tlen);
            } else {
                return align::striped_local_affine_narrow_first<Lane>(scratch_, fill, high, low, open_, extend_);
            }
        });
    }

    int64_t open_;
    int64_t extend_;
    align::StripedAffineScratch scratch_;
};

template <typename Score>
int64_t one_score(const MatrixCall &call, nb::handle query, nb::handle target, nb::handle matrix, uint64_t stride,
                  Score &&score) {
    const MatrixPair pair = matrix_mode::checked_matrix_pair(call, query.ptr(), target.ptr(), matrix.ptr(), stride);
    CallEntries entries;
    InterruptPoll poll;
    return score(pair, entries.of(pair), poll);
}

// Scores every target in order; an empty sequence answers [] before the query
// or the matrix is looked at.
template <typename Score>
nb::list score_list(const MatrixCall &call, nb::handle query, nb::handle targets, nb::handle matrix, uint64_t stride,
                    Score &&score) {
    TargetSnapshot snapshot(targets.ptr(), TARGET_SEQUENCES_MESSAGE);
    std::vector<int64_t> scores;
    scores.reserve(snapshot.size());
    CallEntries entries;
    InterruptPoll poll;
    for (size_t i = 0; i < snapshot.size(); ++i) {
        PyObject *target = snapshot[i];
        poll.advance(InterruptPoll::pair_cells(symbol_count_hint(query.ptr()), symbol_count_hint(target)));
        const MatrixPair pair = matrix_mode::checked_matrix_pair(call, query.ptr(), target, matrix.ptr(), stride, i);
        scores.push_back(score(pair, entries.of(pair), poll));
    }
    nb::list out;
    for (int64_t s : scores)
        out.append(nb::int_(s));
    return out;
}

// The names and TypeError texts of the four families.
template <bool Local>
MatrixCall linear_call(bool plural) {
    const char *name = Local ? (plural ? "smith_waterman_scores_matrix" : "smith_waterman_score_matrix")
                             : (plural ? "needleman_wunsch_scores_matrix" : "needleman_wunsch_score_matrix");
    return {name, matrix_mode::LINEAR_SCORE_TYPE_MESSAGE, plural ? "targets" : "target_indices"};
}

template <bool Local>
MatrixCall affine_call(bool plural) {
    const char *name = Local ? (plural ? "smith_waterman_affine_scores_matrix" : "smith_waterman_affine_score_matrix")
                             : (plural ? "needleman_wunsch_affine_scores_matrix"
                                       : "needleman_wunsch_affine_score_matrix");
    return {name, matrix_mode::AFFINE_SCORE_TYPE_MESSAGE, plural ? "targets" : "target_indices"};
}

template <bool Local>
auto linear(int64_t gap) {
    return [gap](const MatrixPair &pair, const EntryRange &entries, InterruptPoll &) {
        return matrix_score_width<Local>(pair, entries, gap);
    };
}

template <bool Local>
AffineMatrixScores<Local> affine(int64_t gap_open, int64_t gap_extend) {
    return AffineMatrixScores<Local>(gap_open, gap_extend);
}

}  // namespace

namespace matrix_scores {

template <bool Local>
int64_t py_score_matrix(nb::handle query_indices, nb::handle target_indices, nb::handle matrix_buffer,
                        uint64_t stride, int64_t gap_score) {
    return one_score(linear_call<Local>(false), query_indices, target_indices, matrix_buffer, stride,
                     linear<Local>(gap_score));
}

template <bool Local>
nb::list py_scores_matrix(nb::handle query_indices, nb::handle targets, nb::handle matrix_buffer, uint64_t stride,
                          int64_t gap_score) {
    return score_list(linear_call<Local>(true), query_indices, targets, matrix_buffer, stride,
                      linear<Local>(gap_score));
}

template <bool Local>
int64_t py_affine_score_matrix(nb::handle query_indices, nb::handle target_indices, nb::handle matrix_buffer,
                               uint64_t stride, int64_t gap_open_score, int64_t gap_extend_score) {
    return one_score(affine_call<Local>(false), query_indices, target_indices, matrix_buffer, stride,
                     affine<Local>(gap_open_score, gap_extend_score));
}

template <bool Local>
nb::list py_affine_scores_matrix(nb::handle query_indices, nb::handle targets, nb::handle matrix_buffer,
                                 uint64_t stride, int64_t gap_open_score, int64_t gap_extend_score) {
    return score_list(affine_call<Local>(true), query_indices, targets, matrix_buffer, stride,
                      affine<Local>(gap_open_score, gap_extend_score));
}

template int64_t py_score_matrix<true>(nb::handle, nb::handle, nb::handle, uint64_t, int64_t);
template int64_t py_score_matrix<false>(nb::handle, nb::handle, nb::handle, uint64_t, int64_t);
template nb::list py_scores_matrix<true>(nb::handle, nb::handle, nb::handle, uint64_t, int64_t);
template nb::list py_scores_matrix<false>(nb::handle, nb::handle, nb::handle, uint64_t, int64_t);
template int64_t py_affine_score_matrix<true>(nb::handle, nb::handle, nb::handle, uint64_t, int64_t, int64_t);
template int64_t py_affine_score_matrix<false>(nb::handle, nb::handle, nb::handle, uint64_t, int64_t, int64_t);
template nb::list py_affine_scores_matrix<true>(nb::handle, nb::handle, nb::handle, uint64_t, int64_t, int64_t);
template nb::list py_affine_scores_matrix<false>(nb::handle, nb::handle, nb::handle, uint64_t, int64_t, int64_t);

}  // namespace matrix_scores
}  // namespace veltrocamber
