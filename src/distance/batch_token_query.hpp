// What the token path of a batch keeps of its query across the targets: the
// numbering of its items, its tokens at each width, and its pattern masks.
//
// A single pair prepares both sides afresh (preprocess). A batch, a top-k
// list, extract and the per-query search score one query against many
// targets, and preparing the query again for every target cost more than
// the kernels on short targets. Here the query is prepared once per call, at
// the first target that takes the token path, and each target is only
// mapped onto it:
//
// - The object road numbers the query's items once (a dict, item -> 1, 2,
//   ...) and looks each target item up in it; an item the query lacks takes
//   the number one past the query's last, shared by all such items. Every
//   edit distance here (Levenshtein, optimal string alignment, the
//   unrestricted Damerau-Levenshtein distance, Hamming, Indel, Jaro,
//   Jaro-Winkler; raw, normalised or with a cutoff) depends only on which
//   query items equal which target items: two target items the query lacks
//   match no query item whether or not they equal each other, and the
//   distances count a target symbol that matches nothing the same whatever
//   it is (the unrestricted distance's transpositions, too, need a symbol on
//   both sides). So the shared number gives the answer of the pair's own
//   numbering. The kernel width is the pair's as preprocess picks it: with
//   the edit-distance scoring values the length bound (query and target
//   tokens) is never narrower than the token width (the numbers never
//   exceed the token count), so the width depends on the two lengths alone.
//   What does change: target items are compared only with query items, so
//   an __eq__ between two target items that the query lacks is no longer
//   called.
// - An exact one-character str among the items, and each character of an
//   exact str target (likewise an exact int below 256, and each byte of an
//   exact bytes target), is looked up once per call by its code: equal
//   codes are equal items with equal hashes, so the dict would answer the
//   same each time. A str or bytes subclass may iterate differently and is
//   read as any other sequence.
// - The str road (two str of different storage kinds) keeps the query's
//   code units at each width, so a wide query is not widened again for
//   every one-byte target.
// - Each road's tokens at each width keep a QueryMasksSlot: the masks of
//   the whole query, built at the first pair whose kernel reads query masks
//   (query_masks.hpp).
//
// Python code may run during the look-ups (a query item's __eq__, a target
// iterator, an interrupt check): the dict and the query's items are owned
// here, a target's items are held while they are looked up, and nothing
// here is reachable from Python, so such code cannot change or re-enter it.
#pragma once

#include <Python.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <nanobind/nanobind.h>

#include "distance/polled_runs.hpp"
#include "distance/query_masks.hpp"
#include "module/input_snapshots.hpp"
#include "module/interrupt_poll.hpp"
#include "module/token_vector.hpp"

namespace veltrocamber::distance {

// `n` code units of `width` bits at `data` (8, 16, 32 or 64) into `out` as
// tokens of type T, which holds every one of them.
template <typename T>
void copy_units_as(const void *data, KernelWidth width, size_t n, std::vector<T> &out) {
    out.resize(n);
    switch (width) {
        case 8: std::copy_n(static_cast<const uint8_t *>(data), n, out.begin()); break;
        case 16: std::copy_n(static_cast<const uint16_t *>(data), n, out.begin()); break;
        case 32: std::copy_n(static_cast<const uint32_t *>(data), n, out.begin()); break;
        default:
            for (size_t i = 0; i < n; ++i)
                out[i] = static_cast<T>(static_cast<const uint64_t *>(data)[i]);
            break;
    }
}

// The query's tokens at one width: a view of the source, or a copy at that
// width, made once.
template <typename T>
struct QueryTokenForm {
    bool filled = false;
    std::vector<T> copy;
    std::span<const T> view;
    QueryMasksSlot<T> masks;
};

// One road's query tokens, made at each width at the first pair that needs
// that width, each with the slot of its masks.
class QueryTokenForms {
public:
    QueryTokenForms() = default;
    QueryTokenForms(const QueryTokenForms &) = delete;
    QueryTokenForms &operator=(const QueryTokenForms &) = delete;

    bool ready() const noexcept { return ready_; }
    size_t length() const noexcept { return length_; }

    // The query as a str's code units, read in place (`width` 8, 16 or 32;
    // the str outlives the call's use of it).
    void set_storage(const void *data, KernelWidth width, size_t length) noexcept {
        data_ = data;
        width_ = width;
        length_ = length;
        ready_ = true;
    }

    // The query as the numbers of its items.
    void set_numbers(std::vector<uint64_t> numbers) noexcept {
        numbers_ = std::move(numbers);
        set_storage(numbers_.data(), 64, numbers_.size());
    }

    // The tokens at width T, in place when that is the source's width; only
    // ever asked for at a width that holds every token.
    template <typename T>
    BatchTokens<T> tokens() {
        QueryTokenForm<T> &form = std::get<QueryTokenForm<T>>(forms_);
        if (!form.filled) {
            if (width_ == 8 * sizeof(T)) {
                form.view = std::span<const T>(static_cast<const T *>(data_), length_);
            } else {
                copy_units_as(data_, width_, length_, form.copy);
                form.view = std::span<const T>(form.copy);
            }
            form.filled = true;
        }
        return BatchTokens<T>(form.view, &form.masks);
    }

private:
    bool ready_ = false;
    const void *data_ = nullptr;
    KernelWidth width_ = 8;
    size_t length_ = 0;
    std::vector<uint64_t> numbers_;
    std::tuple<QueryTokenForm<uint8_t>, QueryTokenForm<uint16_t>, QueryTokenForm<uint32_t>, QueryTokenForm<uint64_t>>
        forms_;
};

// The object road's numbering of a batch's query, and the look-up of each
// target's items in it.
class QueryNumbering {
public:
    bool ready() const noexcept { return seen_.is_valid(); }

    // Numbers `items`, the query's; their numbers go to `forms`.
    void number_query(const std::vector<nanobind::object> &items, QueryTokenForms &forms, InterruptPoll &poll);

    // The largest number a target item can get.
    uint64_t largest_number() const noexcept { return distinct_ == UINT64_MAX ? distinct_ : distinct_ + 1; }

    // The number of each item of a target that is not an exact str or
    // bytes (its items, held by the caller), in order, into `out`; a width
    // that holds largest_number().
    //
    // These loops count their items in runs (in_counted_runs), besides the
    // dict look-ups that count one by one: a long target is mapped in steps
    // between two interrupt checks however many of its codes are cached.
    template <typename T>
    void number_items(const std::vector<nanobind::object> &items, std::vector<T> &out, InterruptPoll &poll) {
        out.resize(items.size());
        in_counted_runs(poll, items.size(),
                        [&](size_t i) { out[i] = static_cast<T>(number_of(items[i].ptr(), poll)); });
    }

    // The number of each character of an exact str, into `out`.
    template <typename T>
    void number_str(PyObject *str, std::vector<T> &out, InterruptPoll &poll) {
        const auto n = static_cast<size_t>(PyUnicode_GET_LENGTH(str));
        const int kind = PyUnicode_KIND(str);
        const void *data = PyUnicode_DATA(str);
        out.resize(n);
        if (kind == PyUnicode_1BYTE_KIND) {
            const auto *chars = static_cast<const Py_UCS1 *>(data);
            in_counted_runs(poll, n, [&](size_t i) {
                const uint64_t known = latin1_[chars[i]];
                out[i] = static_cast<T>(known != 0 ? known : number_of_char(chars[i], poll));
            });
            return;
        }
        in_counted_runs(poll, n, [&](size_t i) {
            out[i] = static_cast<T>(number_of_char(PyUnicode_READ(kind, data, i), poll));
        });
    }

    // The number of each byte of an exact bytes object, into `out`.
    template <typename T>
    void number_bytes(PyObject *bytes, std::vector<T> &out, InterruptPoll &poll) {
        const auto n = static_cast<size_t>(PyBytes_GET_SIZE(bytes));
        const auto *data = reinterpret_cast<const uint8_t *>(PyBytes_AS_STRING(bytes));
        out.resize(n);
        in_counted_runs(poll, n, [&](size_t i) {
            const uint64_t known = small_ints_[data[i]];
            out[i] = static_cast<T>(known != 0 ? known : number_of_small_int(data[i], poll));
        });
    }

private:
    uint64_t absent() const;

    // An item's number: a one-character str or an int below 256 by its code,
    // an exact str or int whose hash no query item has at once as absent
    // (dict equality implies equal hashes, and these hashes run no Python
    // code), anything else by the dict.
    uint64_t number_of(PyObject *item, InterruptPoll &poll) {
        if (PyUnicode_CheckExact(item)) {
            if (PyUnicode_GET_LENGTH(item) == 1) {
                const Py_UCS4 code = PyUnicode_READ_CHAR(item, 0);
                if (code <= 0xFF && latin1_[code] != 0)
                    return latin1_[code];
                return number_of_char(code, poll);
            }
            if (!query_hashes_.may_hold(PyObject_Hash(item)))
                return absent();
        } else if (PyLong_CheckExact(item)) {
            int overflow = 0;
            const long value = PyLong_AsLongAndOverflow(item, &overflow);
            if (overflow == 0 && value >= 0 && value <= 0xFF) {
                const uint64_t known = small_ints_[static_cast<size_t>(value)];
                return known != 0 ? known : number_of_small_int(static_cast<uint8_t>(value), poll);
            }
            const Py_hash_t hash = PyObject_Hash(item);
            if (hash == -1)
                throw nanobind::python_error();
            if (!query_hashes_.may_hold(hash))
                return absent();
        }
        return number_in_dict(item, poll);
    }

    uint64_t number_in_dict(PyObject *item, InterruptPoll &poll);
    uint64_t number_of_char(Py_UCS4 code, InterruptPoll &poll);
    uint64_t number_of_small_int(uint8_t value, InterruptPoll &poll);

    // The hashes of the query's items (of those whose hash Python gave), in
    // an open-addressing set: an exact str or int target item whose hash is
    // not here equals no query item.
    class HashSet {
    public:
        void build(PyObject *dict);
        bool may_hold(Py_hash_t hash) const noexcept {
            if (complete_ == false)
                return true;
            for (size_t slot = spread(hash);; slot = (slot + 1) & mask_) {
                if (!used_[slot])
                    return false;
                if (hashes_[slot] == hash)
                    return true;
            }
        }

    private:
        size_t spread(Py_hash_t hash) const noexcept {
            return static_cast<size_t>((static_cast<uint64_t>(hash) * 0x9E3779B97F4A7C15ull) >> 32) & mask_;
        }
        bool complete_ = false;  // every query item's hash is here
        size_t mask_ = 0;
        std::vector<Py_hash_t> hashes_;
        std::vector<uint8_t> used_;
    };

    nanobind::object seen_;  // item -> number, the query's items only
    uint64_t distinct_ = 0;
    HashSet query_hashes_;
    // Numbers by code (0 = not looked up yet; numbers start at 1).
    std::array<uint64_t, 256> latin1_{};
    std::array<uint64_t, 256> small_ints_{};
    std::unordered_map<Py_UCS4, uint64_t> wide_chars_;
};

// Per-width scratch for a target's tokens, reused from target to target.
struct TargetTokenScratch {
    std::tuple<std::vector<uint8_t>, std::vector<uint16_t>, std::vector<uint32_t>, std::vector<uint64_t>> by_width;
    std::vector<nanobind::object> items;

    template <typename T>
    std::vector<T> &at() noexcept {
        return std::get<std::vector<T>>(by_width);
    }
};

// All that a batch's token path keeps of its query: made at the first pair
// that takes that path (a batch of byte text never does), on the heap, so
// that a batch's frame stays small when an item's __eq__ runs a batch of
// its own.
struct TokenPathState {
    QueryNumbering numbering;
    QueryTokenForms object_forms;
    QueryTokenForms str_forms;
    TargetTokenScratch scratch;
};

}  // namespace veltrocamber::distance
