// The two roads of the edit distances, and the batch loop over `targets`.
//
// Every edit distance compares a pair on one of two roads, chosen per pair:
// - the byte path, when both inputs are byte-like (bytes, or a str stored
//   one byte per character, in any mix): the raw storage is compared byte
//   for byte, so the byte 0xE9 equals the character U+00E9;
// - the token path for every other pair: `preprocess` with the edit-distance
//   scoring values turns both sides into token vectors of one width.
//
// A metric plugs in as a small struct with two members:
//   R bytes(const ByteText &query, const ByteText &target, InterruptPoll &poll);
//   R tokens(PyObject *query, PyObject *target, InterruptPoll &poll);
//                                   // usually token_pair_result or tokens_by_kernel
// and may add `void begin_batch()`, called once before the targets of a batch
// when the query is byte-like, so that it can build what only depends on the
// query once (every `bytes` call of that batch then sees the same query).
// score_pair runs one pair; score_targets runs a batch (over one snapshot of
// `targets`, taken with the batch message by batch_targets, one result per
// target in order, the first error ending the call).
//
// `poll` is the call's InterruptPoll: a pair's own, or the one that a batch
// loop also counts its targets in, so that one count spans the whole call.
// The kernels count their cells in it as they run, and a check there may
// run Python code (signal handlers) in the middle of a pair: what a pair
// reads stays alive across it (the call's arguments, the target that a
// snapshot hands out, prepared token vectors).
#pragma once

#include <Python.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include <nanobind/nanobind.h>

#include "distance/batch_token_query.hpp"
#include "distance/normalized_similarity.hpp"
#include "module/input_snapshots.hpp"
#include "module/input_views.hpp"
#include "module/interrupt_poll.hpp"
#include "module/preprocess.hpp"
#include "module/raisers.hpp"
#include "module/token_width_dispatch.hpp"

namespace veltrocamber::distance {

// The raw bytes of a byte-like argument, borrowed from the object.
struct ByteText {
    const uint8_t *data = nullptr;
    size_t size = 0;
};

// Fills `out` and returns true when `object` is bytes or a one-byte str.
inline bool byte_text(PyObject *object, ByteText &out) {
    const int mode = raw_text_mode(object);
    if (mode == 0)
        return false;
    const RawText raw = raw_text_view(object, mode);
    out = ByteText{raw.data, raw.length};
    return true;
}

// The token path of one pair: `preprocess` with the edit-distance scoring
// values (1, -1, -1, -1, automatic width), counting the numbering of
// objects in `poll`, then `kernel` on the two token sequences through the
// width table (`mismatch_message` names the metric).
// `kernel` is a generic callable taking two std::span<const T> of one token
// type T (uint8_t, uint16_t, uint32_t or uint64_t); the prepared pair is
// released on every exit.
//
// Two str of one storage kind skip `preprocess`: their storage already is a
// token sequence of one width, and `preprocess` has nothing to refuse in such
// a pair, so the kernel reads it in place. The width may then be narrower
// than the one `preprocess` would pick from the score bound; the edit
// distances only compare tokens for equality, so nothing else changes.
//
// `NarrowTargets` is for the batch form below (a pair's sides always have
// one token type).
template <bool NarrowTargets = false, typename Kernel>
auto token_pair_result(PyObject *query, PyObject *target, const char *mismatch_message, InterruptPoll &poll,
                       Kernel &&kernel) {
    if (PyUnicode_Check(query) && PyUnicode_Check(target) && PyUnicode_KIND(query) == PyUnicode_KIND(target)) {
        const void *q = PyUnicode_DATA(query);
        const void *t = PyUnicode_DATA(target);
        const auto lq = static_cast<size_t>(PyUnicode_GET_LENGTH(query));
        const auto lt = static_cast<size_t>(PyUnicode_GET_LENGTH(target));
        switch (PyUnicode_KIND(query)) {
            case PyUnicode_1BYTE_KIND:
                return kernel(std::span(static_cast<const uint8_t *>(q), lq),
                              std::span(static_cast<const uint8_t *>(t), lt));
            case PyUnicode_2BYTE_KIND:
                return kernel(std::span(static_cast<const uint16_t *>(q), lq),
                              std::span(static_cast<const uint16_t *>(t), lt));
            case PyUnicode_4BYTE_KIND:
                return kernel(std::span(static_cast<const uint32_t *>(q), lq),
                              std::span(static_cast<const uint32_t *>(t), lt));
            default: break;  // left to preprocess, which refuses it
        }
    }
    const PreprocessedPair pair = preprocess(query, target, 1, -1, -1, -1, 0, &poll);
    return token_width_dispatch(pair.query, pair.target, mismatch_message,
                                [&kernel]<typename T>(const std::vector<T> &a, const std::vector<T> &b) {
                                    return kernel(std::span<const T>(a), std::span<const T>(b));
                                });
}

class BatchQuery;

// `kernel` on the two token sequences of the width `width`: a template
// lambda called as kernel.template operator()<T>().
template <typename Run>
auto on_token_width(KernelWidth width, Run &&run) {
    switch (width) {
        case 8: return run.template operator()<uint8_t>();
        case 16: return run.template operator()<uint16_t>();
        case 32: return run.template operator()<uint32_t>();
        default: return run.template operator()<uint64_t>();
    }
}

// The storage width of a str kind, 0 for a kind preprocess refuses.
inline KernelWidth str_storage_width(int kind) noexcept {
    switch (kind) {
        case PyUnicode_1BYTE_KIND: return 8;
        case PyUnicode_2BYTE_KIND: return 16;
        case PyUnicode_4BYTE_KIND: return 32;
        default: return 0;
    }
}

// Whether a metric's token kernels take a batch's wide query (BatchTokens of
// 16 or more bits) against a one-byte target as they are: the kernels that
// read only the query's masks and compare symbols by value.
template <typename Metric>
inline constexpr bool takes_narrow_targets = requires { requires Metric::TAKES_NARROW_TARGETS; };

// The query and target of a batch's pair on the token path: the query as the
// batch prepared it once (BatchQuery), the target mapped onto it. With
// `NarrowTargets`, a one-byte str target of a wider str query whose masks
// read its bytes directly is handed to `kernel` in place. Defined below
// BatchQuery.
template <bool NarrowTargets = false, typename Kernel>
auto token_pair_result(BatchQuery &query, PyObject *target, const char *mismatch_message, InterruptPoll &poll,
                       Kernel &&kernel);

// The token road of a metric that names its kernel on two token sequences
// of one width, `on_tokens(a, b, poll)`, and its width table's message,
// `mismatch_message`. `query` is a pair's query (PyObject *) or a batch's
// (BatchQuery &).
template <typename Metric, typename Query>
auto tokens_by_kernel(const Metric &metric, Query &&query, PyObject *target, InterruptPoll &poll) {
    return token_pair_result<takes_narrow_targets<Metric>>(
        query, target, metric.mismatch_message, poll,
        [&metric, &poll](const auto &a, const auto &b) { return metric.on_tokens(a, b, poll); });
}

// A distance metric (bytes(), on_tokens(), mismatch_message, and perhaps
// begin_batch()) normalised by the longer length in symbols: bytes on the
// byte path, tokens on the token path.
template <typename Distance>
struct MaxLengthSimilarity {
    Distance distance;

    void begin_batch() {
        if constexpr (requires { distance.begin_batch(); })
            distance.begin_batch();
    }

    double bytes(const ByteText &q, const ByteText &t, InterruptPoll &poll) {
        return normalized_similarity<NormalizedBy::longer_length>(distance.bytes(q, t, poll), q.size, t.size);
    }

    template <typename Query>
    double tokens(Query &&q, PyObject *t, InterruptPoll &poll) const {
        return token_pair_result<takes_narrow_targets<Distance>>(
            q, t, distance.mismatch_message, poll, [this, &poll](const auto &a, const auto &b) {
            return normalized_similarity<NormalizedBy::longer_length>(distance.on_tokens(a, b, poll), a.size(),
                                                                      b.size());
        });
    }
};

// One pair, on whichever road it takes.
template <typename Metric>
auto score_pair(PyObject *query, PyObject *target, Metric &metric) {
    InterruptPoll poll;
    ByteText q;
    ByteText t;
    if (byte_text(query, q) && byte_text(target, t))
        return metric.bytes(q, t, poll);
    return metric.tokens(query, target, poll);
}

// The query as every pair of one batch sees it. A byte-like query is read
// in place, once. Any other query is read once into one version
// (ReusableInput: a list into a tuple of its items at once, another
// iterable before the first target), which the token path prepares once
// for all targets (batch_token_query.hpp): each pair gets the token width
// that its own preparation would give it, and the same answer. Reading a
// query other than an exact str or bytes may run Python code, so such a
// query takes the targets' snapshot at once.
class BatchQuery {
public:
    BatchQuery(PyObject *query, TargetSnapshot &targets) : query_(holding_targets_first(query, targets), "query") {
        byte_like_ = byte_text(query, bytes_);
    }
    BatchQuery(const BatchQuery &) = delete;
    BatchQuery &operator=(const BatchQuery &) = delete;

    bool byte_like() const noexcept { return byte_like_; }
    const ByteText &bytes() const noexcept { return bytes_; }
    uint64_t symbol_count_hint() const noexcept { return veltrocamber::symbol_count_hint(query_.current()); }
    PyObject *token_object() { return query_.get(); }

    // A pair of two str on the token path (of different storage kinds, or of
    // one kind wider than a byte): `kernel` on both sides' code units, the
    // query's prepared once per width.
    template <bool NarrowTargets, typename Kernel>
    auto str_pair(PyObject *query, PyObject *target, InterruptPoll &poll, Kernel &kernel) {
        TokenPathState &state = token_path();
        QueryTokenForms &str_forms = state.str_forms;
        const KernelWidth query_width = str_storage_width(PyUnicode_KIND(query));
        const KernelWidth target_width = str_storage_width(PyUnicode_KIND(target));
        if (!str_forms.ready())
            str_forms.set_storage(PyUnicode_DATA(query), query_width,
                                   static_cast<size_t>(PyUnicode_GET_LENGTH(query)));
        const auto lt = static_cast<size_t>(PyUnicode_GET_LENGTH(target));
        // One kind: both read in place (as token_pair_result reads a pair).
        // Two kinds: preprocess's width. A str is stored in the narrowest kind
        // that holds its largest code point, so the token width of the pair
        // is the wider storage's.
        KernelWidth width = query_width;
        if (query_width != target_width)
            width = select_kernel_width(1, -1, -1, -1, str_forms.length() + lt,
                                        std::max(query_width, target_width), 0)
                        .width;
        const void *data = PyUnicode_DATA(target);
        return on_token_width(width, [&]<typename T>() {
            const BatchTokens<T> q = str_forms.tokens<T>();
            if (target_width == 8 * sizeof(T))
                return kernel(q, BatchTokens<T>(std::span(static_cast<const T *>(data), lt), nullptr));
            if constexpr (NarrowTargets && sizeof(T) > 1) {
                // A one-byte target read in place by masks that index bytes
                // directly, rather than widened for every pair.
                if (target_width == 8) {
                    const QueryMasks<T> *masks = q.masks_slot->get(q, poll);
                    if (masks != nullptr && masks->indexes_bytes())
                        return kernel(q, BatchTokens<uint8_t>(
                                             std::span(static_cast<const uint8_t *>(data), lt), nullptr));
                }
            }
            std::vector<T> &t = state.scratch.at<T>();
            copy_units_as(data, target_width, lt, t);
            return kernel(q, BatchTokens<T>(std::span<const T>(t), nullptr));
        });
    }

    // A pair on the object road: preprocess's checks and order (the
    // query's items, then the target's, are read before the query is
    // numbered), the query numbered at the first such pair, the target's
    // items looked up in its numbering.
    template <typename Kernel>
    auto object_pair(PyObject *query, PyObject *target, InterruptPoll &poll, Kernel &kernel) {
        reject_bytes_against_str(query, target);
        reject_buffer_argument(query);
        reject_buffer_argument(target);
        TokenPathState &state = token_path();
        QueryNumbering &numbering = state.numbering;
        QueryTokenForms &object_forms = state.object_forms;
        TargetTokenScratch &scratch = state.scratch;
        std::vector<nanobind::object> query_items;
        const bool first = !numbering.ready();
        if (first)
            collect_sequence_items(query, "query", query_items);
        const bool exact_str = PyUnicode_CheckExact(target);
        const bool exact_bytes = PyBytes_CheckExact(target);
        if (!exact_str && !exact_bytes)
            collect_sequence_items(target, "target", scratch.items);
        if (first)
            numbering.number_query(query_items, object_forms, poll);
        const size_t lt = exact_str     ? static_cast<size_t>(PyUnicode_GET_LENGTH(target))
                          : exact_bytes ? static_cast<size_t>(PyBytes_GET_SIZE(target))
                                        : scratch.items.size();
        const uint64_t largest = lt == 0 ? 0 : numbering.largest_number();
        const KernelWidth width =
            select_kernel_width(1, -1, -1, -1, object_forms.length() + lt, width_for_token(largest), 0).width;
        return on_token_width(width, [&]<typename T>() {
            std::vector<T> &t = scratch.at<T>();
            if (exact_str)
                numbering.number_str(target, t, poll);
            else if (exact_bytes)
                numbering.number_bytes(target, t, poll);
            else
                numbering.number_items(scratch.items, t, poll);
            return kernel(object_forms.tokens<T>(), BatchTokens<T>(std::span<const T>(t), nullptr));
        });
    }

private:
    // The targets are held before the query is read (a collection run by the
    // query's tuple could edit the list).
    static PyObject *holding_targets_first(PyObject *query, TargetSnapshot &targets) {
        if (!is_exact_text(query))
            targets.hold();
        return query;
    }

    ReusableInput query_;
    bool byte_like_ = false;
    ByteText bytes_;
    // The token path's preparation of the query, made at the first pair
    // that takes that path (batch_token_query.hpp).
    TokenPathState &token_path() {
        if (!token_path_)
            token_path_ = std::make_unique<TokenPathState>();
        return *token_path_;
    }
    std::unique_ptr<TokenPathState> token_path_;
};

template <bool NarrowTargets, typename Kernel>
auto token_pair_result(BatchQuery &query, PyObject *target, const char *mismatch_message, InterruptPoll &poll,
                       Kernel &&kernel) {
    PyObject *q = query.token_object();
    if (PyUnicode_Check(q) && PyUnicode_Check(target)) {
        if (str_storage_width(PyUnicode_KIND(q)) != 0 && str_storage_width(PyUnicode_KIND(target)) != 0)
            return query.str_pair<NarrowTargets>(q, target, poll, kernel);
    } else if (!(PyBytes_Check(q) && PyBytes_Check(target))) {
        return query.object_pair(q, target, poll, kernel);
    }
    // Left to the pair's own preparation: two bytes (which the byte path
    // takes), and a str kind that preprocess refuses.
    return token_pair_result(q, target, mismatch_message, poll, kernel);
}

// The query object of a pair, or the one reading of a batch's query.
inline PyObject *query_object(PyObject *query) noexcept { return query; }
inline PyObject *query_object(BatchQuery &query) { return query.token_object(); }

// One target of a batch, on whichever road it takes with the query, its
// cells counted in the batch's poll.
template <typename Metric>
auto score_target(BatchQuery &query, PyObject *target, Metric &metric, InterruptPoll &poll) {
    ByteText t;
    if (query.byte_like() && byte_text(target, t))
        return metric.bytes(query.bytes(), t, poll);
    return metric.tokens(query, target, poll);
}

// Paces a batch's interrupt polls by the sizes of its pairs.
inline void poll_before_target(InterruptPoll &poll, const BatchQuery &query, PyObject *target) {
    poll.advance(InterruptPoll::pair_cells(query.symbol_count_hint(), symbol_count_hint(target)));
}

// The targets of a batch lie scattered in memory, and the items of a list
// or tuple target each in an object of its own: the loop would wait on each
// in turn. Two targets ahead, the target's header is fetched; one ahead, the
// headers of its items. Only a held snapshot is read ahead: it holds every
// target, and nothing runs between reading a target's items and fetching
// them.
inline void prefetch_targets_after(const TargetSnapshot &targets, size_t i) noexcept {
    if (!targets.held())
        return;
    if (i + 2 < targets.size())
        __builtin_prefetch(targets.peek(i + 2));
    if (i + 1 < targets.size()) {
        PyObject *next = targets.peek(i + 1);
        if (PyList_CheckExact(next)) {
            PyObject **items = PySequence_Fast_ITEMS(next);
            const Py_ssize_t n = PyList_GET_SIZE(next);
            for (Py_ssize_t k = 0; k < n && k < 16; ++k)
                __builtin_prefetch(items[k]);
        } else if (PyTuple_CheckExact(next)) {
            for (Py_ssize_t k = 0; k < PyTuple_GET_SIZE(next) && k < 16; ++k)
                __builtin_prefetch(PyTuple_GET_ITEM(next, k));
        }
    }
}

// Before the first target of a batch: a metric that builds what only
// depends on a byte-like query does so once.
template <typename Metric>
void begin_batch(const BatchQuery &query, Metric &metric) {
    if constexpr (requires { metric.begin_batch(); }) {
        if (query.byte_like())
            metric.begin_batch();
    }
}

// The batch entry of a target is its result as it stands.
struct ResultAsItStands {
    template <typename R>
    R operator()(R result, PyObject *, size_t) const noexcept {
        return result;
    }
};

// One result per target, in order; an error for any target ends the call.
// `finish(result, target, i)` makes target i's entry while the target is in
// hand (a second reading of the targets could meet other objects, put in
// the list by a signal handler that an interrupt check ran in between).
template <typename Result, typename Metric, typename Finish = ResultAsItStands>
std::vector<Result> score_each_target(BatchQuery &query, TargetSnapshot &targets, Metric &metric,
                                      Finish finish = {}) {
    const size_t n = targets.size();
    std::vector<Result> out;
    out.reserve(n);
    begin_batch(query, metric);
    // The query's one reading (of an iterable that is not a list or tuple)
    // comes before the first interrupt check, so that a signal handler run
    // there cannot decide what the query is. A call without targets leaves
    // it unread.
    if (n > 0)
        query.token_object();
    InterruptPoll poll;
    for (size_t i = 0; i < n; ++i) {
        prefetch_targets_after(targets, i);
        PyObject *target = targets[i];  // kept alive across the check
        poll_before_target(poll, query, target);
        out.push_back(finish(score_target(query, target, metric, poll), target, i));
    }
    return out;
}

template <typename Result, typename Metric>
std::vector<Result> score_targets(PyObject *query, TargetSnapshot &targets, Metric &metric) {
    BatchQuery batch_query(query, targets);
    return score_each_target<Result>(batch_query, targets, metric);
}

// The targets of a batch: PySequence_Fast with the batch message, read in
// place until Python code may run (a deferred snapshot). The batch cores
// score this snapshot, and a top-k function selects from the same one.
inline TargetSnapshot batch_targets(PyObject *targets) {
    return TargetSnapshot(targets, TARGET_SEQUENCES_MESSAGE, deferred_snapshot);
}

}  // namespace veltrocamber::distance
