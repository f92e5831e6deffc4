// The pattern masks of a batch's query on the token path, built once per call
// and token width, and the roads of the bit-parallel distances and of Jaro
// that read them.
//
// Scoring one query against many targets, building the query's masks for
// every target cost more than the kernel itself on short targets (a list of
// letters, a name in a non-Latin script). The masks here are those of the
// whole query; a pair reads them past its common prefix and suffix as the
// prepared byte query does (bit_parallel_prepared): a one-word query's masks
// are shifted past the prefix, a longer query drops its prefix in whole
// words, and only bits at or below the last position the pair keeps matter
// to the recurrences (see bit_parallel_roads.hpp), so the suffix needs
// nothing. The distances are those of the pair's own masks, built after
// trimming.
//
// Three layouts, by what the query holds:
// - byte_table: every query token is below 256 (letters, a query of a few
//   hundred distinct objects): 257 rows of B words indexed by the token, the
//   last one all zeros for any larger token of the target. Up to
//   BYTE_TABLE_BLOCKS words a row.
// - pages: a one-word query of wider tokens all below 256 or in one other
//   page of 256 codes: a table of the two pages and a zero word.
// - small: any other one-word query of wider tokens: the open-addressing
//   map of SmallTokenPatternMasks.
// - rows: a longer query of wider tokens: TokenPatternMasks, when it takes
//   the dense layout (a row of B words per distinct token). A query whose
//   masks take the sparse layout, or that the memory guard refuses (or a
//   query of 8-bit tokens too long for the byte table), has no masks here: its pairs build their own, as single pairs do, so that no
//   call that answers with per-pair masks is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "distance/affix_trim.hpp"
#include "distance/token_pattern_masks.hpp"
#include "distance/word_arithmetic.hpp"
#include "module/interrupt_poll.hpp"
#include "module/memory_guard.hpp"

namespace veltrocamber::distance {

template <typename T>
class QueryMasks {
public:
    enum class Layout { none, byte_table, pages, small, rows };

    static constexpr size_t BYTE_TABLE_BLOCKS = 64;  // 130 KiB of rows at most

    // `query` holds lq > 0 tokens. The work is counted in `poll`; a table
    // that cannot be held is refused with MemoryRefusal (the rows layout by
    // TokenPatternMasks itself).
    QueryMasks(const T *query, size_t lq, InterruptPoll &poll)
        : lq_(lq), blocks_(block_count(lq)), single_word_(lq <= WORD_BITS) {
        T largest = 0;
        for (size_t i = 0; i < lq; ++i)
            largest = query[i] > largest ? query[i] : largest;
        if (largest <= 0xFF && blocks_ <= BYTE_TABLE_BLOCKS) {
            layout_ = Layout::byte_table;
            guard_pattern_masks(lq, 257 * blocks_ * sizeof(uint64_t));
            poll.advance(257 * blocks_ + lq);
            table_.assign(257 * blocks_, 0);
            for (size_t i = 0; i < lq; ++i)
                table_[static_cast<size_t>(query[i]) * blocks_ + i / WORD_BITS] |= uint64_t{1} << (i % WORD_BITS);
            return;
        }
        if constexpr (sizeof(T) > 1) {
            if (single_word_) {
                if (build_pages(query, lq))
                    return;
                layout_ = Layout::small;
                small_.emplace(query, lq);
            } else {
                layout_ = Layout::rows;
                rows_.emplace(query, lq, poll);
            }
        }
    }

    // Whether the kernels can read these masks (see the layouts above).
    bool usable() const noexcept {
        switch (layout_) {
            case Layout::byte_table: return true;
            case Layout::pages: return true;
            case Layout::small: return true;
            case Layout::rows: return rows_->dense();
            default: return false;
        }
    }

    // One word, and a table row for every token below 256: a one-byte
    // target's symbols index it directly.
    bool indexes_bytes() const noexcept {
        return single_word_ && (layout_ == Layout::pages || layout_ == Layout::byte_table);
    }

    size_t length() const noexcept { return lq_; }
    size_t blocks() const noexcept { return blocks_; }
    bool single_word() const noexcept { return single_word_; }

    // run(word_of) for a one-word query: word_of(c) is token c's mask.
    template <typename Run>
    auto on_words(Run &&run) const {
        if constexpr (sizeof(T) > 1) {
            if (layout_ == Layout::small)
                return run([this](T c) { return small_->mask_of(c); });
            if (layout_ == Layout::pages)
                return run([table = table_.data(), base = page_base_](T c) {
                    // Below 256: the first page; then the query's other
                    // page; else the zero word at the end.
                    const T above = static_cast<T>(c - base);
                    const size_t index = c <= 0xFF ? static_cast<size_t>(c) : above <= 0xFF ? 256 + above : 512;
                    return table[index];
                });
        }
        return run([table = table_.data()](T c) { return table[row_index(c)]; });
    }

    // run(row_of) for a longer query: row_of(c) points at token c's B words.
    template <typename Run>
    auto on_rows(Run &&run) const {
        if constexpr (sizeof(T) > 1) {
            if (layout_ == Layout::rows)
                return run([masks = &*rows_](T c) { return masks->masks_of(c); });
        }
        return run([table = table_.data(), blocks = blocks_](T c) { return table + row_index(c) * blocks; });
    }

private:
    // A one-word query whose tokens above 255 all lie in one page of 256
    // codes (a text in one non-Latin script, with Latin letters, digits and
    // spaces): a table of both pages, so that a look-up is a load, not a
    // probe of the hash map (whose probes for the letters of a Latin target
    // ran into a Cyrillic query's occupied slots).
    bool build_pages(const T *query, size_t lq) {
        T base = 0;
        bool found = false;
        for (size_t i = 0; i < lq; ++i) {
            if (query[i] <= 0xFF)
                continue;
            const T page = static_cast<T>(query[i] & ~T{0xFF});
            if (found && page != base)
                return false;
            base = page;
            found = true;
        }
        layout_ = Layout::pages;
        page_base_ = base;
        table_.assign(513, 0);
        for (size_t i = 0; i < lq; ++i) {
            const size_t index = query[i] <= 0xFF ? static_cast<size_t>(query[i]) : 256 + (query[i] - base);
            table_[index] |= uint64_t{1} << i;
        }
        return true;
    }

    // The byte table's row of a token: its own below 256, else the zero row.
    static size_t row_index(T c) noexcept {
        if constexpr (sizeof(T) == 1)
            return c;
        else
            return c <= 0xFF ? static_cast<size_t>(c) : 256;
    }

    size_t lq_;
    size_t blocks_;
    bool single_word_;
    Layout layout_ = Layout::none;  // 8-bit tokens past BYTE_TABLE_BLOCKS
    T page_base_ = 0;
    std::vector<uint64_t> table_;
    std::optional<SmallTokenPatternMasks<T>> small_;
    std::optional<TokenPatternMasks<T>> rows_;
};

// The masks of one query at one width, built at the first pair that asks
// for them (never, for a metric that reads no query masks), and the scratch
// that the pairs reading them share.
template <typename T>
class QueryMasksSlot {
public:
    // The masks of `query`, or null when it has none here: empty, refused by
    // the memory guard, or a sparse layout. Always the same `query`.
    const QueryMasks<T> *get(std::span<const T> query, InterruptPoll &poll) {
        if (!tried_) {
            tried_ = true;
            if (!query.empty()) {
                try {
                    masks_.emplace(query.data(), query.size(), poll);
                } catch (const std::bad_alloc &) {
                    // The pairs build their own masks, each weighed at its
                    // own size: they answer where they answered before.
                    masks_.reset();
                }
                if (masks_ && !masks_->usable())
                    masks_.reset();
            }
        }
        return masks_ ? &*masks_ : nullptr;
    }

    std::vector<uint64_t> &work() noexcept { return work_; }

private:
    bool tried_ = false;
    std::optional<QueryMasks<T>> masks_;
    std::vector<uint64_t> work_;
};

// The tokens of one side of a batch's pair on the token path: a span, and for
// the query the slot of its masks at this width (null for a target). The
// kernels that read query masks look for the slot; every other kernel sees
// a span.
template <typename T>
struct BatchTokens : std::span<const T> {
    BatchTokens(std::span<const T> tokens, QueryMasksSlot<T> *slot) noexcept
        : std::span<const T>(tokens), masks_slot(slot) {}
    QueryMasksSlot<T> *masks_slot;
};

// The query masks of a batch's pair, or null where the pair builds its own
// (a slot without usable masks).
template <typename T>
const QueryMasks<T> *batch_query_masks(const BatchTokens<T> &query, InterruptPoll &poll) {
    return query.masks_slot != nullptr ? query.masks_slot->get(query, poll) : nullptr;
}

}  // namespace veltrocamber::distance
