#include "distance/batch_token_query.hpp"

#include "module/preprocess.hpp"
#include "module/raisers.hpp"

namespace nb = nanobind;

namespace veltrocamber::distance {

void QueryNumbering::number_query(const std::vector<nb::object> &items, QueryTokenForms &forms, InterruptPoll &poll) {
    std::vector<uint64_t> numbers;
    nb::object seen = preprocess_detail::number_query_items(items, numbers, distinct_, poll);
    query_hashes_.build(seen.ptr());
    seen_ = std::move(seen);
    forms.set_numbers(std::move(numbers));
}

// The dict keeps the hash of each key: reading them runs no Python code.
void QueryNumbering::HashSet::build(PyObject *dict) {
    const auto n = static_cast<size_t>(PyDict_GET_SIZE(dict));
    size_t capacity = 16;
    while (capacity < 2 * n)
        capacity *= 2;
    mask_ = capacity - 1;
    hashes_.assign(capacity, 0);
    used_.assign(capacity, 0);
    Py_ssize_t position = 0;
    PyObject *key = nullptr;
    PyObject *value = nullptr;
    Py_hash_t hash = 0;
    while (_PyDict_Next(dict, &position, &key, &value, &hash)) {
        size_t slot = spread(hash);
        while (used_[slot] && hashes_[slot] != hash)
            slot = (slot + 1) & mask_;
        hashes_[slot] = hash;
        used_[slot] = 1;
    }
    complete_ = true;
}

// A pair's own numbering would give a new item the next number, and raise
// once every 64-bit number is taken.
uint64_t QueryNumbering::absent() const {
    if (distinct_ == UINT64_MAX)
        preprocess_detail::raise_out_of_tokens();
    return distinct_ + 1;
}

uint64_t QueryNumbering::number_in_dict(PyObject *item, InterruptPoll &poll) {
    preprocess_detail::count_numbered_item(poll);
    const uint64_t number = preprocess_detail::look_up_item(seen_.ptr(), item, UINT64_MAX);
    return number == UINT64_MAX ? absent() : number;
}

// The first look-up of a code makes the one-character str (or the int) that
// a pair's numbering would have looked up, and counts as an item.
uint64_t QueryNumbering::number_of_char(Py_UCS4 code, InterruptPoll &poll) {
    uint64_t *cached = nullptr;
    if (code <= 0xFF) {
        cached = &latin1_[code];
        if (*cached != 0)
            return *cached;
    } else {
        const auto found = wide_chars_.find(code);
        if (found != wide_chars_.end())
            return found->second;
    }
    nb::object item = nb::steal(PyUnicode_FromOrdinal(static_cast<int>(code)));
    if (!item.is_valid())
        raise_pending();
    const uint64_t number = number_in_dict(item.ptr(), poll);
    if (cached != nullptr)
        *cached = number;
    else
        wide_chars_.emplace(code, number);
    return number;
}

uint64_t QueryNumbering::number_of_small_int(uint8_t value, InterruptPoll &poll) {
    nb::object item = nb::steal(PyLong_FromLong(value));
    if (!item.is_valid())
        raise_pending();
    small_ints_[value] = number_in_dict(item.ptr(), poll);
    return small_ints_[value];
}

}  // namespace veltrocamber::distance
