/*
 * Turns a Python object's buffer format into an element kind and back, gives raw views of the
 * storage of bytes and of one-byte str, and gathers a sequence's items. probe_buffer asks for a
 * C-contiguous buffer and reads its format through parse_format, which strips byte-order prefixes
 * and maps a single letter through letter_table. native_format reads the same format_letters list
 * in reverse. A BufferView owns its view, and moving it hands ownership over, so the buffer is
 * released exactly once.
 */
#include "module/input_views.hpp"

#include <array>
#include <bit>
#include <string>

#include "module/raisers.hpp"

namespace nb = nanobind;

namespace veltrocamber {
namespace {

struct FormatLetter {
    const char *format;  // one letter
    ElementKind kind;
};

// The struct-module letters read as element kinds, in native byte order and
// size; the first of a kind is the one a kind is written with
// (native_format).
constexpr std::array<FormatLetter, 13> format_letters{{
    {"b", ELEMENT_INT8},
    {"B", ELEMENT_UINT8},
    {"h", ELEMENT_INT16},
    {"H", ELEMENT_UINT16},
    {"i", ELEMENT_INT32},
    {"I", ELEMENT_UINT32},
    {"q", ELEMENT_INT64},
    {"Q", ELEMENT_UINT64},
    {"e", ELEMENT_FLOAT16},
    {"f", ELEMENT_FLOAT32},
    {"d", ELEMENT_FLOAT64},
    {"l", ELEMENT_INT64},
    {"L", ELEMENT_UINT64},
}};

// Indexed by (letter - 'B') for the letters 'B' to 'q'.
constexpr std::array<uint8_t, 48> make_letter_table() {
    // Zero-filled, so a letter in range that no entry names reads as ELEMENT_UNSUPPORTED; the 48
    // slots span 'B' through 'q'.
    std::array<uint8_t, 48> t{};
    // Each letter occurs once in format_letters, so no slot is written twice; for example 'l'
    // lands at index 42 ('l' - 'B') as ELEMENT_INT64.
    for (const FormatLetter &entry : format_letters)
        t[static_cast<size_t>(entry.format[0] - 'B')] = entry.kind;
    return t;
}
constexpr auto letter_table = make_letter_table();

ElementKind kind_of_letter(char letter) {
    // Guards the table index: a letter outside this range would read outside the array.
    if (letter < 'B' || letter > 'q')
        return ELEMENT_UNSUPPORTED;
    return static_cast<ElementKind>(letter_table[static_cast<size_t>(letter - 'B')]);
}

// A prefix naming the other byte order than the machine's. Reading such data
// as native would compare raw bit patterns, so it is refused.
bool names_foreign_byte_order(char c) {
    if constexpr (std::endian::native == std::endian::little)
        return c == '>';
    else
        return c == '<';
}

ElementKind parse_format(const char *format) {
    if (format == nullptr)  // the buffer protocol's default: unsigned bytes
        return ELEMENT_UINT8;
    const char *p = format;
    // Skips a run of byte-order prefixes and refuses at the first foreign one; '@', '=' and '|'
    // always pass.
    for (; *p == '@' || *p == '<' || *p == '=' || *p == '>' || *p == '|'; ++p)
        if (names_foreign_byte_order(*p))
            return ELEMENT_UNSUPPORTED;
    // Exactly one letter must remain: "<i" gives ELEMENT_INT32 on a little-endian machine, while
    // "", "2i" and "ii" are refused.
    if (p[0] == '\0' || p[1] != '\0')
        return ELEMENT_UNSUPPORTED;
    return kind_of_letter(p[0]);
}

}  // namespace

const char *native_format(ElementKind kind) noexcept {
    // The first entry of a kind wins, so ELEMENT_INT64 is written as "q", not "l".
    for (const FormatLetter &entry : format_letters)
        if (entry.kind == kind)
            return entry.format;
    return "B";
}

size_t element_size(ElementKind kind) noexcept {
    switch (kind) {
        case ELEMENT_INT8:
        case ELEMENT_UINT8: return 1;
        case ELEMENT_INT16:
        case ELEMENT_UINT16:
        case ELEMENT_FLOAT16: return 2;
        case ELEMENT_INT32:
        case ELEMENT_UINT32:
        case ELEMENT_FLOAT32: return 4;
        case ELEMENT_INT64:
        case ELEMENT_UINT64:
        case ELEMENT_FLOAT64: return 8;
        default: return 0;
    }
}

BufferView::BufferView(BufferView &&other) noexcept
    : view(other.view), has_buffer(other.has_buffer), failed(other.failed), element_kind(other.element_kind) {
    // Only one of the two objects may release the view when it is destroyed.
    other.has_buffer = false;
}

BufferView &BufferView::operator=(BufferView &&other) noexcept {
    if (this != &other) {
        // The view held so far is released before it is overwritten.
        release();
        view = other.view;
        has_buffer = other.has_buffer;
        failed = other.failed;
        element_kind = other.element_kind;
        other.has_buffer = false;
    }
    return *this;
}

void BufferView::release() noexcept {
    if (has_buffer) {
        PyBuffer_Release(&view);
        has_buffer = false;
    }
}

BufferView probe_buffer(PyObject *object) noexcept {
    BufferView out;
    if (object == nullptr || PyBytes_Check(object) || PyUnicode_Check(object) || !PyObject_CheckBuffer(object))
        return out;
    // A non-contiguous buffer makes this call fail; the error is cleared and failed is set, with
    // no view held.
    if (PyObject_GetBuffer(object, &out.view, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT) != 0) {
        PyErr_Clear();
        out.failed = true;
        return out;
    }
    out.has_buffer = true;
    ElementKind kind = parse_format(out.view.format);
    // The item size check also refuses a letter whose native size differs from its kind's size,
    // such as "l" where a C long is 4 bytes, since ELEMENT_INT64 needs 8.
    if (kind != ELEMENT_UNSUPPORTED && static_cast<size_t>(out.view.itemsize) == element_size(kind)) {
        out.element_kind = kind;
        return out;
    }
    // The unusable view is released at once, so a failed result never holds a buffer.
    out.release();
    out.failed = true;
    out.element_kind = ELEMENT_UNSUPPORTED;
    return out;
}

RawText raw_text_view(PyObject *object, int mode) {
    if (mode == RAW_TEXT_BYTES) {
        char *data = nullptr;
        Py_ssize_t length = 0;
        if (PyBytes_AsStringAndSize(object, &data, &length) != 0)
            raise_pending();
        return RawText{reinterpret_cast<const uint8_t *>(data), static_cast<size_t>(length)};
    }
    // Only valid for a one-byte str (see raw_text_mode): there the code-point count equals the
    // byte count.
    return RawText{static_cast<const uint8_t *>(PyUnicode_DATA(object)),
                   static_cast<size_t>(PyUnicode_GET_LENGTH(object))};
}

void collect_sequence_items(PyObject *object, const char *name, std::vector<nb::object> &out) {
    out.clear();
    nb::object fast;
    // PySequence_Fast returns an exact list or tuple as it is; the message
    // is only made for what it may refuse.
    if (PyList_CheckExact(object) || PyTuple_CheckExact(object)) {
        fast = nb::borrow(object);
    } else {
        std::string message = std::string(name) + " must be bytes, str, or a sequence of immutable hashable objects";
        fast = nb::steal(PySequence_Fast(object, message.c_str()));
        if (!fast.is_valid())
            raise_pending();
    }
    const Py_ssize_t n = PySequence_Fast_GET_SIZE(fast.ptr());
    PyObject **items = PySequence_Fast_ITEMS(fast.ptr());
    out.reserve(static_cast<size_t>(n));
    for (Py_ssize_t i = 0; i < n; ++i)
        out.push_back(nb::borrow(items[i]));
}

std::vector<nb::object> collect_sequence_items(PyObject *object, const char *name) {
    std::vector<nb::object> out;
    collect_sequence_items(object, name, out);
    return out;
}

void reject_single_text_targets(PyObject *targets) {
    if (is_text(targets))
        raise_type_error("targets must be an iterable of target sequences, not a single str/bytes");
}

}  // namespace veltrocamber
