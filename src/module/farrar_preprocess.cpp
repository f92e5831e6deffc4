/*
 * Turns a query and target into one-byte symbol codes for the Farrar token channel, with the
 * alphabet size and the kernel width the scores allow. preprocess_farrar sorts inputs into ndarray
 * buffers (by element kind), bytes (copied as they are), str (a direct table for 1- and 2-byte
 * kinds, a hash map otherwise) and other sequences (interned in a dict). Codes are shared across
 * both sides, so equal symbols in query and target get equal codes. The direct tables are
 * per-thread and reused between calls: dense_code_table must hand a table out, resetting what its
 * last use touched, before str_codes_direct writes to it.
 */
#include "module/farrar_preprocess.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

#include <nanobind/nanobind.h>

#include "module/preprocess.hpp"
#include "module/raisers.hpp"

namespace nb = nanobind;

namespace veltrocamber {
namespace {

constexpr const char *too_many_symbols = "Farrar token channel supports at most 256 distinct symbols";
// Codes are stored as uint8_t, so 256 distinct symbols is the ceiling on every path.
constexpr size_t max_symbols = 256;

// The thread's own direct table of one size. At most 256 code points ever
// receive a code per call, so the touched list never grows past its
// reservation.
struct ThreadCodeTable {
    // Indexed by code point: -1 means no code yet in this call, otherwise the code given to it.
    std::vector<int16_t> entries;
    // The code points coded since the last reset, so the next reset clears only those instead of
    // all 65536 entries.
    std::vector<uint32_t> touched;
    explicit ThreadCodeTable(size_t size) : entries(size, -1) { touched.reserve(max_symbols); }
};

// Allocated on the first call in each thread and kept until the thread ends;
// ready_farrar_thread_tables makes that first call early.
ThreadCodeTable &thread_table_256() {
    thread_local ThreadCodeTable table(256);
    return table;
}

ThreadCodeTable &thread_table_65536() {
    thread_local ThreadCodeTable table(65536);
    return table;
}

// Numbers symbols in order of first appearance, continuing from table.count: "abca" gives 0, 1, 2,
// 0 and leaves count at 3. Every unit value must index inside table.entries, which the caller
// ensures by choosing the table size from the string kinds.
template <typename Unit>
void direct_codes(std::vector<uint8_t> &codes, farrar_detail::DenseCodeTable &table, const Unit *units,
                  size_t length) {
    for (size_t i = 0; i < length; ++i) {
        const uint32_t cp = units[i];
        int16_t entry = table.entries[cp];
        if (entry < 0) {
            // Checked before the increment, so count stops at 256 and every stored code fits in a
            // uint8_t.
            if (table.count == max_symbols)
                raise_value_error(too_many_symbols);
            entry = static_cast<int16_t>(table.count++);
            table.entries[cp] = entry;
            table.touched->push_back(cp);
        }
        codes.push_back(static_cast<uint8_t>(entry));
    }
}

// Byte codes are the bytes themselves; the alphabet is the number of
// distinct byte values over both sides.
uint64_t distinct_bytes(const std::vector<uint8_t> &query, const std::vector<uint8_t> &target) {
    // Example: query "aab" and target "bc" give 3, though the codes themselves stay 97, 98 and 99.
    std::array<bool, 256> present{};
    uint64_t distinct = 0;
    for (const auto *side : {&query, &target})
        for (uint8_t b : *side)
            if (!present[b]) {
                present[b] = true;
                ++distinct;
            }
    return distinct;
}

std::vector<uint8_t> copy_bytes(const uint8_t *data, size_t length) { return std::vector<uint8_t>(data, data + length); }

[[noreturn]] void raise_too_many_symbols() { raise_value_error(too_many_symbols); }

// One dict serves both sides, so an item equal to one already seen, on either side, reuses that
// item's code.
void object_codes(FarrarTokenChannel &channel, PyObject *query, PyObject *target) {
    const std::vector<nb::object> query_items = collect_sequence_items(query, "query");
    const std::vector<nb::object> target_items = collect_sequence_items(target, "target");
    nb::object seen = nb::steal(PyDict_New());
    if (!seen.is_valid())
        raise_pending();
    // Codes start at 0; the items themselves are not kept. The numbering is
    // counted in a poll of its own: the kernels that follow keep theirs.
    InterruptPoll poll;
    preprocess_detail::intern_items(seen.ptr(), query_items, channel.query, channel.alphabet_size, 0, max_symbols,
                                    raise_too_many_symbols, &poll);
    preprocess_detail::intern_items(seen.ptr(), target_items, channel.target, channel.alphabet_size, 0,
                                    max_symbols, raise_too_many_symbols, &poll);
}

}  // namespace

// Each size is allocated on the first call in a thread; later calls only return the existing
// tables.
void ready_farrar_thread_tables() {
    thread_table_256();
    thread_table_65536();
}

namespace farrar_detail {

// Gives the direct table that covers every code point of the string's kind; 0 for 4-byte strings,
// which take the hashed path.
size_t direct_unicode_lookup_size(PyObject *unicode_object) noexcept {
    assert(PyUnicode_Check(unicode_object));
    switch (PyUnicode_KIND(unicode_object)) {
        case PyUnicode_1BYTE_KIND: return 256;
        case PyUnicode_2BYTE_KIND: return 65536;
        default: return 0;
    }
}

// Sizes 256 and 65536 borrow the thread's table, whose entries stay valid until the next
// dense_code_table of that size on this thread; other sizes get a fresh table owned by the
// DenseCodeTable itself.
void dense_code_table(DenseCodeTable &table, size_t size) {
    table.count = 0;
    if (size == 256 || size == 65536) {
        ThreadCodeTable &own = size == 256 ? thread_table_256() : thread_table_65536();
        for (uint32_t cp : own.touched)
            own.entries[cp] = -1;
        own.touched.clear();
        table.entries = own.entries.data();
        table.touched = &own.touched;
        return;
    }
    table.own_entries.assign(size, -1);
    table.own_touched.clear();
    table.entries = table.own_entries.data();
    table.touched = &table.own_touched;
}

void str_codes_direct(std::vector<uint8_t> &codes, DenseCodeTable &table, PyObject *str) {
    const size_t length = static_cast<size_t>(PyUnicode_GET_LENGTH(str));
    codes.reserve(codes.size() + length);
    // Any kind other than 1-byte is read as 2-byte, so callers pass only strings for which
    // direct_unicode_lookup_size is nonzero.
    if (PyUnicode_KIND(str) == PyUnicode_1BYTE_KIND)
        direct_codes(codes, table, PyUnicode_1BYTE_DATA(str), length);
    else
        direct_codes(codes, table, PyUnicode_2BYTE_DATA(str), length);
}

// Same first-appearance numbering as direct_codes, kept in a map so 4-byte code points need no
// 1,114,112-entry table.
void str_codes_hashed(std::vector<uint8_t> &codes, PyObject *str, std::unordered_map<uint32_t, uint8_t> &map) {
    const size_t length = static_cast<size_t>(PyUnicode_GET_LENGTH(str));
    const int kind = PyUnicode_KIND(str);
    const void *data = PyUnicode_DATA(str);
    codes.reserve(codes.size() + length);
    for (size_t i = 0; i < length; ++i) {
        const uint32_t cp = PyUnicode_READ(kind, data, static_cast<Py_ssize_t>(i));
        auto found = map.find(cp);
        if (found == map.end()) {
            if (map.size() == max_symbols)
                raise_value_error(too_many_symbols);
            found = map.emplace(cp, static_cast<uint8_t>(map.size())).first;
        }
        codes.push_back(found->second);
    }
}

// One member per key type: integer kinds by value, float kinds by bit
// pattern. The buffer is read element by element with memcpy, since a
// buffer's storage need not be aligned for its element type.
template <typename Key>
void ndarray_symbol_codes(std::vector<uint8_t> &codes, const BufferView &view,
                          std::unordered_map<Key, uint8_t> &map) {
    if (!view.has_buffer || view.element_kind == ELEMENT_UNSUPPORTED)
        return;
    // A trailing partial element, if len is not a multiple of the key size, is ignored.
    const size_t count = static_cast<size_t>(view.view.len) / sizeof(Key);
    const auto *bytes = static_cast<const unsigned char *>(view.view.buf);
    codes.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        Key key;
        std::memcpy(&key, bytes + i * sizeof(Key), sizeof(Key));
        // The code is map.size() before insertion, i.e. the next free code; the 257th new key is
        // rejected before its wrapped code could be pushed.
        auto [where, inserted] = map.try_emplace(key, static_cast<uint8_t>(map.size()));
        if (inserted && map.size() > max_symbols)
            raise_value_error(
                "ndarray alignment supports at most 256 distinct symbols across query+target in this release; "
                "tokenise inputs to uint8 if you need a smaller alphabet");
        codes.push_back(where->second);
    }
}

template <typename Key>
void ndarray_pair_codes_keyed(FarrarTokenChannel &channel, const BufferView &query, const BufferView &target) {
    std::unordered_map<Key, uint8_t> map;
    map.max_load_factor(1.0f);
    ndarray_symbol_codes<Key>(channel.query, query, map);
    ndarray_symbol_codes<Key>(channel.target, target, map);
    // One map across both sides, so its size is the distinct count over query and target together.
    channel.alphabet_size = map.size();
}

// Float kinds are keyed by bit pattern, so -0.0 and 0.0 get different codes. Unlisted kinds leave
// the channel empty.
void ndarray_pair_codes(FarrarTokenChannel &channel, const BufferView &query, const BufferView &target) {
    switch (query.element_kind) {
        case ELEMENT_INT8:
        case ELEMENT_UINT8:
            // One-byte elements are their own codes, as with bytes: an array holding only 200 has
            // alphabet 1 but code 200.
            channel.query = copy_bytes(static_cast<const uint8_t *>(query.view.buf), static_cast<size_t>(query.view.len));
            channel.target =
                copy_bytes(static_cast<const uint8_t *>(target.view.buf), static_cast<size_t>(target.view.len));
            channel.alphabet_size = distinct_bytes(channel.query, channel.target);
            return;
        case ELEMENT_INT16: return ndarray_pair_codes_keyed<int16_t>(channel, query, target);
        case ELEMENT_UINT16:
        case ELEMENT_FLOAT16: return ndarray_pair_codes_keyed<uint16_t>(channel, query, target);
        case ELEMENT_INT32: return ndarray_pair_codes_keyed<int32_t>(channel, query, target);
        case ELEMENT_UINT32:
        case ELEMENT_FLOAT32: return ndarray_pair_codes_keyed<uint32_t>(channel, query, target);
        case ELEMENT_INT64: return ndarray_pair_codes_keyed<int64_t>(channel, query, target);
        case ELEMENT_UINT64:
        case ELEMENT_FLOAT64: return ndarray_pair_codes_keyed<uint64_t>(channel, query, target);
        default: return;
    }
}

}  // namespace farrar_detail

// Checks run before any coding: bytes against str is rejected, buffers are probed only for
// non-text inputs, and both sides must be buffers of one dtype or neither.
FarrarTokenChannel preprocess_farrar(PyObject *query, PyObject *target, int64_t match, int64_t mismatch,
                                     int64_t gap_open, int64_t gap_extend, uint64_t width) {
    using namespace farrar_detail;
    reject_bytes_against_str(query, target);

    // Destroyed in reverse order on every exit: the target's buffer first.
    BufferView query_view, target_view;
    if (!is_text(query))
        query_view = probe_buffer(query);
    if (!is_text(target))
        target_view = probe_buffer(target);
    if (query_view.failed || target_view.failed)
        raise_type_error(
            "ndarray dtype is not supported for alignment; supported dtypes are int8/16/32/64, uint8/16/32/64, and "
            "float16/32/64. Object-dtype arrays, record dtypes, and non-contiguous arrays are rejected — use a "
            "list for object-typed sequences");
    if (query_view.has_buffer != target_view.has_buffer)
        raise_type_error(
            "ndarray inputs can only align against another ndarray of the same dtype; mixing ndarray with "
            "bytes/str/sequence is not supported");

    FarrarTokenChannel channel;
    if (query_view.has_buffer) {
        if (query_view.element_kind != target_view.element_kind)
            raise_type_error("ndarray query and target must share the same dtype");
        ndarray_pair_codes(channel, query_view, target_view);
    } else if (is_bytes(query) && is_bytes(target)) {
        const RawText q = raw_text_view(query, RAW_TEXT_BYTES);
        const RawText t = raw_text_view(target, RAW_TEXT_BYTES);
        channel.query = copy_bytes(q.data, q.length);
        channel.target = copy_bytes(t.data, t.length);
        channel.alphabet_size = distinct_bytes(channel.query, channel.target);
    } else if (is_str(query) && is_str(target)) {
        // A 1-byte query against a 2-byte target shares the 65536 table, the larger of the two, so
        // both sides' code points index inside it.
        const size_t q = direct_unicode_lookup_size(query);
        const size_t t = direct_unicode_lookup_size(target);
        if (q != 0 && t != 0) {
            DenseCodeTable table;
            dense_code_table(table, std::max(q, t));
            str_codes_direct(channel.query, table, query);
            str_codes_direct(channel.target, table, target);
            channel.alphabet_size = table.count;
        } else {
            std::unordered_map<uint32_t, uint8_t> map;
            str_codes_hashed(channel.query, query, map);
            str_codes_hashed(channel.target, target, map);
            channel.alphabet_size = map.size();
        }
    } else {
        object_codes(channel, query, target);
    }

    // The total symbol count, e.g. 3 query plus 5 target gives 8, is passed with the scores to
    // select_kernel_width, which returns the width and score bound.
    const uint64_t total = channel.query.size() + channel.target.size();
    const KernelWidthChoice choice = select_kernel_width(match, mismatch, gap_open, gap_extend, total, 8, width);
    channel.width = choice.width;
    channel.score_bound = choice.score_bound;
    // Released in the same order the destructors would use on an exception: the target's buffer
    // first.
    target_view.release();
    query_view.release();
    return channel;
}

}  // namespace veltrocamber
