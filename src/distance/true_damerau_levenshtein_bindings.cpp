/*
 * Binds the unrestricted Damerau-Levenshtein distance to Python. TrueDamerauLevenshteinDistance
 * carries the mismatch text, a byte-kernel call and a token-kernel call, and every entry point
 * hands a fresh one to a shared driver of edit_distance_pairs: score_pair for one pair,
 * score_target for one target of a batch query, and score_targets or similarities_by_length for a
 * target snapshot. The normalized pair takes the distance before either length. The Python-facing
 * bodies run inside name_memory_refusals, so a refused table names the Python function.
 */
#include "distance/true_damerau_levenshtein_bindings.hpp"

#include "distance/edit_distance_pairs.hpp"
#include "distance/normalized_similarity.hpp"
#include "distance/sequence_length.hpp"
#include "distance/true_damerau_levenshtein.hpp"
#include "module/interrupt_poll.hpp"
#include "module/memory_errors.hpp"

namespace nb = nanobind;

namespace veltrocamber::true_damerau_levenshtein {

const char *const TRUE_DAMERAU_LEVENSHTEIN_SCORE_DOC =
    "True Damerau-Levenshtein edit distance (unrestricted).\n"
    "\n"
    "Allows insertion, deletion, substitution, and transposition of\n"
    "adjacent characters; characters may participate in multiple edits.";

const char *const TRUE_DAMERAU_LEVENSHTEIN_NORMALIZED_SCORE_DOC =
    "True Damerau-Levenshtein similarity in [0, 1] (1 = identical).\n"
    "\n"
    "Normalized as ``1 - distance / max(|query|, |target|)``, same\n"
    "shape as Levenshtein.";

// Unlike the other metrics' text, this one has no " from preprocess" ending.
const char *const TRUE_DAMERAU_LEVENSHTEIN_MISMATCHED_WIDTHS = "true_damerau_levenshtein: mismatched token widths";

namespace {

// The metric object the shared drivers take. Its only data is the mismatch text, so each entry
// point builds its own per call.
struct TrueDamerauLevenshteinDistance {
    // Held as a member so that the text travels with the metric object into whichever driver
    // receives it.
    const char *mismatch_message = TRUE_DAMERAU_LEVENSHTEIN_MISMATCHED_WIDTHS;

    // The byte road: each text goes in as a raw pointer and size, straight to the byte kernel,
    // with the caller's poll counting the work.
    uint64_t bytes(const distance::ByteText &q, const distance::ByteText &t, InterruptPoll &poll) const {
        return true_damerau_levenshtein_bytes(q.data, q.size, t.data, t.size, poll);
    }

    // The token road, for two token sequences of one type; the kernel gets both sequences whole.
    template <typename Tokens>
    uint64_t on_tokens(const Tokens &a, const Tokens &b, InterruptPoll &poll) const {
        return true_damerau_levenshtein_tokens(a, b, poll);
    }

    // The metric passes itself on, so tokens_by_kernel works with this same object; the target is
    // still a raw Python object at this point.
    template <typename Query>

    uint64_t tokens(Query &&q, PyObject *t, InterruptPoll &poll) const {
        return distance::tokens_by_kernel(*this, q, t, poll);
    }
};

}  // namespace

// One pair on its own: no poll is passed in here, unlike the batch form below.
uint64_t true_damerau_levenshtein_pair(PyObject *query, PyObject *target) {
    TrueDamerauLevenshteinDistance metric;
    return distance::score_pair(query, target, metric);
}

// Every target of a batch reuses the same BatchQuery, so only the target object is new on each
// call.
uint64_t true_damerau_levenshtein_batch_pair(distance::BatchQuery &query, PyObject *target, InterruptPoll &poll) {
    TrueDamerauLevenshteinDistance metric;
    return distance::score_target(query, target, metric, poll);
}

// Normalised by the longer len() of the two objects, taken after the
// distance on either road (len() is not the symbol count for a str or bytes
// subclass with its own __len__).
double true_damerau_levenshtein_normalized_pair(PyObject *query, PyObject *target) {
    // If the distance throws, neither length is read.
    const uint64_t d = true_damerau_levenshtein_pair(query, target);
    // The query first: its error, if any, wins.
    const uint64_t lq = distance::python_length(query, "true_damerau_levenshtein_normalized_score", "query");
    const uint64_t lt = distance::python_length(target, "true_damerau_levenshtein_normalized_score", "target");
    // Example: d = 2, len(query) = 5 and len(target) = 4 give 1 - 2 / 5 = 0.6.
    return distance::normalized_similarity<distance::NormalizedBy::longer_length>(d, lq, lt);
}

// The Python bodies name themselves in the MemoryError of a table that
// cannot be held.
int64_t py_true_damerau_levenshtein_score(nb::handle query, nb::handle target) {
    // The unsigned distance is cast to int64_t for the Python result.
    return name_memory_refusals("true_damerau_levenshtein_score", [&] {
        return static_cast<int64_t>(true_damerau_levenshtein_pair(query.ptr(), target.ptr()));
    });
}

double py_true_damerau_levenshtein_normalized_score(nb::handle query, nb::handle target) {
    return name_memory_refusals("true_damerau_levenshtein_normalized_score",
                                [&] { return true_damerau_levenshtein_normalized_pair(query.ptr(), target.ptr()); });
}

// score_targets is instantiated for int64_t, the element type that to_int64_array takes in
// py_true_damerau_levenshtein_scores below.
std::vector<int64_t> true_damerau_levenshtein_score_array(PyObject *query, TargetSnapshot &targets) {
    TrueDamerauLevenshteinDistance metric;
    return distance::score_targets<int64_t>(query, targets, metric);
}

std::vector<double> true_damerau_levenshtein_normalized_score_array(PyObject *query, TargetSnapshot &targets,
                                                                    const char *function) {
    TrueDamerauLevenshteinDistance metric;
    return distance::similarities_by_length<distance::NormalizedBy::longer_length>(query, targets, metric,
                                                                                  function);
}

// The snapshot is taken inside the naming wrapper, so a refusal while taking it also names this
// function. The vector becomes an array only after the wrapper returns.
Int64Array py_true_damerau_levenshtein_scores(nb::handle query, nb::handle targets) {
    return to_int64_array(name_memory_refusals("true_damerau_levenshtein_scores", [&] {
        TargetSnapshot sequence = distance::batch_targets(targets.ptr());
        return true_damerau_levenshtein_score_array(query.ptr(), sequence);
    }));
}

// The same name goes to the wrapper and, as `function`, to the length check, so both kinds of
// error name one Python function.
Float64Array py_true_damerau_levenshtein_normalized_scores(nb::handle query, nb::handle targets) {
    return to_float64_array(name_memory_refusals("true_damerau_levenshtein_normalized_scores", [&] {
        TargetSnapshot sequence = distance::batch_targets(targets.ptr());
        return true_damerau_levenshtein_normalized_score_array(query.ptr(), sequence,
                                                               "true_damerau_levenshtein_normalized_scores");
    }));
}

}  // namespace veltrocamber::true_damerau_levenshtein
