// The binding table of _swar: every class and function, in registration
// order, with its parameter names, defaults, keyword-only marks and
// docstring. The bodies live with their subsystems; this file only fixes the
// Python surface. Entries are numbered as in the module's function order.
#include "module/binding_table.hpp"

#include <cstdint>
#include <utility>

#include <nanobind/stl/string.h>

#include "align/alignment_score_bindings.hpp"
#include "align/matrix_path_bindings.hpp"
#include "align/matrix_score_bindings.hpp"
#include "align/farrar_score_bindings.hpp"
#include "distance/all_pairs_bindings.hpp"
#include "distance/hamming_bindings.hpp"
#include "distance/indel_bindings.hpp"
#include "distance/jaro_bindings.hpp"
#include "distance/levenshtein_bindings.hpp"
#include "distance/osa_bindings.hpp"
#include "distance/per_query_top_k.hpp"
#include "distance/threshold_iterator.hpp"
#include "distance/top_k_bindings.hpp"
#include "distance/true_damerau_levenshtein_bindings.hpp"
#include "dtw/dtw_bindings.hpp"
#include "module/calling_thread.hpp"
#include "module/garbage_collection_slots.hpp"
#include "module/memory_errors.hpp"
#include "module/raisers.hpp"
#include "module/result_classes.hpp"
#include "module/scorer_registry.hpp"
#include "phonetic/phonetic_bindings.hpp"
#include "traceback/cigar_bindings.hpp"
#include "traceback/linear_memory_bindings.hpp"
#include "traceback/needleman_wunsch_cigar_bindings.hpp"
#include "traceback/path_bindings.hpp"
#include "traceback/prepared_affine_cigar_bindings.hpp"

namespace nb = nanobind;
using namespace nb::literals;

namespace veltrocamber {
namespace {

// Every function of the module readies its calling thread before its body
// runs (calling_thread.hpp), and names itself in a MemoryError of ours
// (memory_errors.hpp).
template <typename Result, typename... Args, typename... Extra>
void def(nb::module_ &m, const char *name, Result (*function)(Args...), const Extra &...extra) {
    // Each call builds one wrapper with `name` fixed into it. `extra` is forwarded in order, so
    // the argument annotations given must match the function's parameters one by one. The call
    // guard is appended after them on every function.
    m.def(name, naming_memory_errors(name, function), extra..., nb::call_guard<CallingThreadReady>());
}

// Stores the identity of the module's function `name` under `id`; a name
// missing from the module is an error that ends the import.
void register_builtin_scorer(nb::module_ &m, const char *name, ScorerId id) {
    // PyObject_GetAttrString gives a new reference, or null with a Python exception set.
    PyObject *fn = PyObject_GetAttrString(m.ptr(), name);
    if (fn == nullptr)
        raise_pending();
    register_scorer(fn, id);
    // Released once register_scorer returns, which balances the new reference from
    // PyObject_GetAttrString.
    Py_DECREF(fn);
}

// Looks up each entry of BUILTIN_SCORERS by name, so it has to run after the functions those
// entries name are defined. define_module calls it after extract and before _register_scorer.
void register_builtin_scorers(nb::module_ &m) {
    for (const BuiltinScorer &scorer : BUILTIN_SCORERS)
        register_builtin_scorer(m, scorer.function, scorer.id);
}

// The Python-side registration. Any object may come with a scorer id, and it is passed on as a
// borrowed pointer for the length of the call.
void py_register_scorer(nb::handle fn, ScorerId scorer_id) { register_scorer(fn.ptr(), scorer_id); }

// The common alignment parameters: (query, target, *, match_score: int = 2,
// mismatch_score: int = -1, gap_score: int = -1, gap_open_score = None,
// gap_extend_score = None, width = None). Every object reaches the body, None
// included, so that input preparation names the argument it refuses.
template <typename Function>
void def_alignment_function(nb::module_ &m, const char *name, Function function) {
    // query and target stay positional. Everything after kw_only must be passed by keyword, so
    // nanobind refuses a third positional argument before the body runs.
    def(m, name, function, "query"_a.none(), "target"_a.none(), nb::kw_only(), "match_score"_a = 2,
        "mismatch_score"_a = -1, "gap_score"_a = -1, "gap_open_score"_a.none() = nb::none(),
        "gap_extend_score"_a.none() = nb::none(), "width"_a.none() = nb::none());
}

// The same keywords for one query against a sequence of targets.
template <typename Function>
void def_alignment_batch_function(nb::module_ &m, const char *name, Function function) {
    // Identical to def_alignment_function except that the second parameter is named `targets`. The
    // keyword lists must stay equal so that the pair and batch forms are called alike.
    def(m, name, function, "query"_a.none(), "targets"_a.none(), nb::kw_only(), "match_score"_a = 2,
        "mismatch_score"_a = -1, "gap_score"_a = -1, "gap_open_score"_a.none() = nb::none(),
        "gap_extend_score"_a.none() = nb::none(), "width"_a.none() = nb::none());
}

// The substitution-matrix parameters, none keyword-only: (query_indices,
// <second>, matrix_buffer, stride: int, gap_score: int = -1), or with
// gap_open_score and gap_extend_score (no defaults) for affine gaps. The
// index and matrix objects reach the body, None included, which refuses
// them with the family's TypeError.
template <typename Function>
void def_matrix_function(nb::module_ &m, const char *name, const char *second, Function function) {
    // `second` is target_indices for the single-target forms and targets for the batch forms.
    // stride has no default and no .none(), so nanobind refuses a missing or None stride before
    // the body runs.
    def(m, name, function, "query_indices"_a.none(), nb::arg(second).none(), "matrix_buffer"_a.none(), "stride"_a,
        "gap_score"_a = -1);
}

template <typename Function>
void def_affine_matrix_function(nb::module_ &m, const char *name, const char *second, Function function) {
    // Here gap_open_score and gap_extend_score are required and gap_score is absent, so the affine
    // matrix forms take no linear gap.
    def(m, name, function, "query_indices"_a.none(), nb::arg(second).none(), "matrix_buffer"_a.none(), "stride"_a,
        "gap_open_score"_a, "gap_extend_score"_a);
}

}  // namespace

// Sets __doc__ first: the given text, or None when doc is null. Everything after registers classes
// and functions in the numbered order below.
void define_module(nb::module_ m, const char *doc) {
    if (doc != nullptr)
        m.attr("__doc__") = nb::str(doc);
    else
        m.attr("__doc__") = nb::none();

    register_result_classes(m);  // AlignmentResult, AlignmentPath
    // Bound with no constructor, so calling the class from Python is refused by nanobind.
    nb::class_<profile_traceback::PreparedAffineCigar>(m, "_PreparedAffineCigar");

    // ---- Smith-Waterman: scores, substitution matrices, paths, CIGAR (1-27) ----
    def_alignment_function(m, "smith_waterman_score", &py_smith_waterman_score);          // 1
    // The second parameter name distinguishes the single-target matrix forms (target_indices) from
    // the batch ones (targets).
    def_matrix_function(m, "smith_waterman_score_matrix", "target_indices", py_smith_waterman_score_matrix);  // 2
    def_matrix_function(m, "smith_waterman_scores_matrix", "targets", py_smith_waterman_scores_matrix);       // 3
    def_affine_matrix_function(m, "smith_waterman_affine_score_matrix", "target_indices",
                               py_smith_waterman_affine_score_matrix);  // 4
    def_matrix_function(m, "smith_waterman_path_info_matrix", "target_indices",
                        py_smith_waterman_path_info_matrix);  // 5
    def_affine_matrix_function(m, "smith_waterman_affine_path_info_matrix", "target_indices",
                               py_smith_waterman_affine_path_info_matrix);  // 6
    def_affine_matrix_function(m, "smith_waterman_affine_scores_matrix", "targets",
                               py_smith_waterman_affine_scores_matrix);  // 7
    // The batch form of 1, with the same keywords over a sequence of targets.
    def_alignment_batch_function(m, "smith_waterman_scores", &py_smith_waterman_scores);  // 8

    def_alignment_function(m, "smith_waterman_path", &py_smith_waterman_path);                   // 9
    def_alignment_function(m, "smith_waterman_path_info", &py_smith_waterman_path_info);         // 10
    def_alignment_function(m, "smith_waterman_cigar", &py_smith_waterman_cigar);                 // 11
    // The underscore names are private entry points, and they keep the same alignment keywords as
    // the public ones.
    def_alignment_function(m, "_smith_waterman_cigar_digest", &py_smith_waterman_cigar_digest);  // 12
    def_alignment_function(m, "_smith_waterman_affine_checkpointed_cigar",
                           &py_smith_waterman_affine_checkpointed_cigar);  // 13
    def_alignment_function(m, "_prepare_smith_waterman_affine_cigar", &py_prepare_smith_waterman_affine_cigar);  // 14
    // The prepared form takes only `prepared`. The alignment keywords are accepted only by the
    // _prepare call registered just before it.
    def(m, "_smith_waterman_affine_cigar_prepared", &py_smith_waterman_affine_cigar_prepared, "prepared"_a);  // 15

    def_alignment_function(m, "smith_waterman_trace_cigar", &py_smith_waterman_trace_cigar);  // 16
    def_alignment_function(m, "smith_waterman_trade_cigar", &py_smith_waterman_trade_cigar);  // 17

    // Striped Smith-Waterman scores and the prepared score classes (18-27).
    def_alignment_function(m, "smith_waterman_farrar_score", &py_smith_waterman_farrar_score);          // 18
    def_alignment_batch_function(m, "smith_waterman_farrar_scores", &py_smith_waterman_farrar_scores);  // 19
    // Like _PreparedAffineCigar, these prepared score classes are registered without a
    // constructor.
    nb::class_<PreparedSmithWatermanFarrarScore>(m, "_PreparedSmithWatermanFarrarScore");
    def_alignment_function(m, "_prepare_smith_waterman_farrar_score", &py_prepare_smith_waterman_farrar_score);  // 20
    def(m, "_smith_waterman_farrar_score_prepared", &py_smith_waterman_farrar_score_prepared, "prepared"_a);   // 21
    nb::class_<PreparedAffineScore>(m, "_PreparedAffineScore");
    def_alignment_function(m, "_prepare_smith_waterman_affine_score", &py_prepare_smith_waterman_affine_score);  // 22
    def(m, "_smith_waterman_affine_score_prepared", &py_smith_waterman_affine_score_prepared, "prepared"_a);  // 23
    def_alignment_function(m, "_prepare_smith_waterman_affine_farrar_score",
                           &py_prepare_smith_waterman_affine_farrar_score);  // 24
    def(m, "_smith_waterman_affine_farrar_score_prepared", &py_smith_waterman_affine_score_prepared,
        "prepared"_a);  // 25
    // 26 and 27 are numbered inside the Smith-Waterman block, though their names are
    // Needleman-Wunsch.
    def_alignment_function(m, "_prepare_needleman_wunsch_affine_score",
                           &py_prepare_needleman_wunsch_affine_score);  // 26
    def(m, "_needleman_wunsch_affine_score_prepared", &py_needleman_wunsch_affine_score_prepared,
        "prepared"_a);  // 27

    // ---- Needleman-Wunsch (28-44) ----
    def_alignment_function(m, "needleman_wunsch_score", &py_needleman_wunsch_score);          // 28
    // The same layout as 2 to 8, for Needleman-Wunsch.
    def_matrix_function(m, "needleman_wunsch_score_matrix", "target_indices", py_needleman_wunsch_score_matrix);  // 29
    def_matrix_function(m, "needleman_wunsch_scores_matrix", "targets", py_needleman_wunsch_scores_matrix);       // 30
    def_affine_matrix_function(m, "needleman_wunsch_affine_score_matrix", "target_indices",
                               py_needleman_wunsch_affine_score_matrix);  // 31
    def_matrix_function(m, "needleman_wunsch_path_info_matrix", "target_indices",
                        py_needleman_wunsch_path_info_matrix);  // 32
    def_affine_matrix_function(m, "needleman_wunsch_affine_path_info_matrix", "target_indices",
                               py_needleman_wunsch_affine_path_info_matrix);  // 33
    def_affine_matrix_function(m, "needleman_wunsch_affine_scores_matrix", "targets",
                               py_needleman_wunsch_affine_scores_matrix);  // 34
    def_alignment_batch_function(m, "needleman_wunsch_scores", &py_needleman_wunsch_scores);  // 35

    def_alignment_function(m, "needleman_wunsch_path", &py_needleman_wunsch_path);            // 36
    def_alignment_function(m, "needleman_wunsch_path_info", &py_needleman_wunsch_path_info);  // 37
    def_alignment_function(m, "needleman_wunsch_cigar", &py_needleman_wunsch_cigar);          // 38
    def_alignment_function(m, "_needleman_wunsch_cigar_digest", &py_needleman_wunsch_cigar_digest);  // 39
    def_alignment_function(m, "_needleman_wunsch_affine_checkpointed_cigar",
                           &py_needleman_wunsch_affine_checkpointed_cigar);  // 40
    def_alignment_function(m, "_prepare_needleman_wunsch_affine_cigar",
                           &py_prepare_needleman_wunsch_affine_cigar);                                         // 41
    // As in 15, the prepared form takes only `prepared`; its keywords belong to 41.
    def(m, "_needleman_wunsch_affine_cigar_prepared", &py_needleman_wunsch_affine_cigar_prepared, "prepared"_a);  // 42
    def_alignment_function(m, "needleman_wunsch_trace_cigar", &py_needleman_wunsch_trace_cigar);  // 43
    def_alignment_function(m, "needleman_wunsch_trade_cigar", &py_needleman_wunsch_trade_cigar);  // 44

    // ---- Levenshtein (45-50) ----
    {
        using namespace levenshtein;
        // Unlike the alignment functions, score_cutoff is not keyword-only. It may be passed as a
        // third positional argument, and it defaults to None.
        def(m, "levenshtein_score", &py_levenshtein_score, "query"_a.none(), "target"_a.none(),
            "score_cutoff"_a = nb::none(), LEVENSHTEIN_SCORE_DOC);
        def(m, "levenshtein_normalized_score", &py_levenshtein_normalized_score, "query"_a.none(), "target"_a.none(),
            "score_cutoff"_a = nb::none(), LEVENSHTEIN_NORMALIZED_SCORE_DOC);
        // The prepared Levenshtein query is exposed under a private name, with no constructor. Its
        // two read-only properties, query_size and single_word, are read straight from the C++
        // object.
        nb::class_<PreparedLevenshteinScoreU8>(m, "_PreparedLevenshteinScore")
            .def_prop_ro("query_size", [](const PreparedLevenshteinScoreU8 &p) { return p.query_size; })
            .def_prop_ro("single_word", [](const PreparedLevenshteinScoreU8 &p) { return p.single_word; });
        // Only the query is prepared. 48 then takes the prepared object and a target, with the
        // same optional cutoff.
        def(m, "_prepare_levenshtein_score", &py_prepare_levenshtein_score, "query"_a.none());
        def(m, "_levenshtein_score_prepared", &py_levenshtein_score_prepared, "prepared"_a, "target"_a.none(),
            "score_cutoff"_a = nb::none());
        // The batch forms keep score_cutoff positional too, and only the pair forms carry a
        // docstring.
        def(m, "levenshtein_scores", &py_levenshtein_scores, "query"_a.none(), "targets"_a.none(),
            "score_cutoff"_a = nb::none());
        def(m, "levenshtein_normalized_scores", &py_levenshtein_normalized_scores, "query"_a.none(), "targets"_a.none(),
            "score_cutoff"_a = nb::none());
    }

    // ---- Optimal string alignment (51-54) ----
    {
        using namespace osa;
        // The optimal string alignment functions take no score_cutoff: only query and target, or
        // query and targets.
        def(m, "damerau_levenshtein_score", &py_damerau_levenshtein_score, "query"_a.none(), "target"_a.none(),
            DAMERAU_LEVENSHTEIN_SCORE_DOC);
        def(m, "damerau_levenshtein_normalized_score", &py_damerau_levenshtein_normalized_score, "query"_a.none(),
            "target"_a.none(), DAMERAU_LEVENSHTEIN_NORMALIZED_SCORE_DOC);
        def(m, "damerau_levenshtein_scores", &py_damerau_levenshtein_scores, "query"_a.none(), "targets"_a.none());
        def(m, "damerau_levenshtein_normalized_scores", &py_damerau_levenshtein_normalized_scores, "query"_a.none(),
            "targets"_a.none());
    }

    // ---- Dynamic time warping (55-56) ----
    def(m, "dtw", &py_dtw, "query"_a.none(), "target"_a.none(), nb::kw_only(), "window"_a.none() = nb::none(),
        "distance"_a.none() = nb::none(), DTW_DOC);
    // The batch DTW takes the same keyword-only window and distance, both None by default, and has
    // no docstring.
    def(m, "dtw_distances", &py_dtw_distances, "query"_a.none(), "targets"_a.none(), nb::kw_only(),
        "window"_a.none() = nb::none(), "distance"_a.none() = nb::none());

    // ---- Hamming (57) ----
    def(m, "hamming_score", &hamming::py_hamming_score, "query"_a.none(), "target"_a.none(),
        hamming::HAMMING_SCORE_DOC);

    // ---- Phonetic encoders (58-67) ----
    // Text arguments take None too (.none()), so that it meets the encoders'
    // own TypeError like any other wrong type.
    def(m, "soundex", &phonetic::py_soundex, "s"_a.none(), phonetic::SOUNDEX_DOC);  // 58
    def(m, "soundex_equal", &phonetic::py_soundex_equal, "s1"_a.none(), "s2"_a.none(),
        phonetic::SOUNDEX_EQUAL_DOC);  // 59
    // variant is keyword-only with a default of 0, both here and in metaphone_equal.
    def(m, "metaphone", &phonetic::py_metaphone, "s"_a.none(), nb::kw_only(), "variant"_a = 0,
        phonetic::METAPHONE_DOC);  // 60
    def(m, "metaphone_equal", &phonetic::py_metaphone_equal, "s1"_a.none(), "s2"_a.none(), nb::kw_only(),
        "variant"_a = 0, phonetic::METAPHONE_EQUAL_DOC);  // 61
    def(m, "nysiis", &phonetic::py_nysiis, "s"_a.none(), phonetic::NYSIIS_DOC);  // 62
    def(m, "nysiis_equal", &phonetic::py_nysiis_equal, "s1"_a.none(), "s2"_a.none(),
        phonetic::NYSIIS_EQUAL_DOC);  // 63
    def(m, "match_rating_codex", &phonetic::py_match_rating_codex, "s"_a.none(),
        phonetic::MATCH_RATING_CODEX_DOC);  // 64
    def(m, "match_rating_compare", &phonetic::py_match_rating_compare, "s1"_a.none(), "s2"_a.none(),
        phonetic::MATCH_RATING_COMPARE_DOC);  // 65
    def(m, "caverphone", &phonetic::py_caverphone, "s"_a.none(), phonetic::CAVERPHONE_DOC);  // 66
    // max_length and variant are both keyword-only, with defaults 64 and 0.
    def(m, "double_metaphone", &phonetic::py_double_metaphone, "s"_a.none(), nb::kw_only(),  // 67
        "max_length"_a = 64, "variant"_a = 0, phonetic::DOUBLE_METAPHONE_DOC);

    // ---- Hamming, continued (68-70) ----
    def(m, "hamming_normalized_score", &hamming::py_hamming_normalized_score, "query"_a.none(), "target"_a.none());
    // Hamming's batch forms come after the phonetic block, following the function numbering rather
    // than grouping by metric.
    def(m, "hamming_scores", &hamming::py_hamming_scores, "query"_a.none(), "targets"_a.none());
    def(m, "hamming_normalized_scores", &hamming::py_hamming_normalized_scores, "query"_a.none(), "targets"_a.none());

    // ---- Indel (71-74) ----
    {
        using namespace indel;
        // Indel takes no cutoff, and only its pair forms carry a docstring.
        def(m, "indel_score", &py_indel_score, "query"_a.none(), "target"_a.none(), INDEL_SCORE_DOC);
        def(m, "indel_normalized_score", &py_indel_normalized_score, "query"_a.none(), "target"_a.none(),
            INDEL_NORMALIZED_SCORE_DOC);
        def(m, "indel_scores", &py_indel_scores, "query"_a.none(), "targets"_a.none());
        def(m, "indel_normalized_scores", &py_indel_normalized_scores, "query"_a.none(), "targets"_a.none());
    }

    // ---- Unrestricted Damerau-Levenshtein (75-78) ----
    {
        using namespace true_damerau_levenshtein;
        // These four take the bodies of true_damerau_levenshtein_bindings.cpp. As with Indel, the
        // batch forms have no docstring.
        def(m, "true_damerau_levenshtein_score", &py_true_damerau_levenshtein_score, "query"_a.none(),
            "target"_a.none(), TRUE_DAMERAU_LEVENSHTEIN_SCORE_DOC);
        def(m, "true_damerau_levenshtein_normalized_score", &py_true_damerau_levenshtein_normalized_score,
            "query"_a.none(), "target"_a.none(), TRUE_DAMERAU_LEVENSHTEIN_NORMALIZED_SCORE_DOC);
        def(m, "true_damerau_levenshtein_scores", &py_true_damerau_levenshtein_scores, "query"_a.none(),
            "targets"_a.none());
        def(m, "true_damerau_levenshtein_normalized_scores", &py_true_damerau_levenshtein_normalized_scores,
            "query"_a.none(), "targets"_a.none());
    }

    // ---- Jaro and Jaro-Winkler (79-82) ----
    {
        using namespace jaro;
        def(m, "jaro_similarity", &py_jaro_similarity, "query"_a.none(), "target"_a.none(), JARO_SIMILARITY_DOC);
        // prefix_weight, prefix_threshold and prefix_cap are keyword-only, with defaults 0.1, 0.7
        // and 4. The same defaults recur in every Jaro-Winkler entry point below and in the
        // all-pairs functions.
        def(m, "jaro_winkler_similarity", &py_jaro_winkler_similarity, "query"_a.none(), "target"_a.none(),
            nb::kw_only(), "prefix_weight"_a = 0.1, "prefix_threshold"_a = 0.7, "prefix_cap"_a = 4,
            JARO_WINKLER_SIMILARITY_DOC);
        def(m, "jaro_similarities", &py_jaro_similarities, "query"_a.none(), "targets"_a.none());
        def(m, "jaro_winkler_similarities", &py_jaro_winkler_similarities, "query"_a.none(), "targets"_a.none(),
            nb::kw_only(), "prefix_weight"_a = 0.1, "prefix_threshold"_a = 0.7, "prefix_cap"_a = 4);
    }

    // ---- Top-k and extract (83-96) ----
    {
        using namespace distance;
        // Only levenshtein_top_k gets a docstring; the rest go through def_top_k.
        def(m, "levenshtein_top_k", &py_top_k<0>, "query"_a.none(), "targets"_a.none(), "k"_a = 5,
            LEVENSHTEIN_TOP_K_DOC);  // 83
        // k is positional with a default of 5, unlike in jaro_winkler_top_k, smith_waterman_top_k
        // and extract, where it is keyword-only.
        const auto def_top_k = [&m](const char *name, auto function) {
            def(m, name, function, "query"_a.none(), "targets"_a.none(), "k"_a = 5);
        };
        // The template argument, not the registration order, selects each py_top_k instantiation:
        // 8 to 11 are registered before 6, and 7 is not used here.
        def_top_k("levenshtein_normalized_top_k", &py_top_k<1>);
        def_top_k("damerau_levenshtein_top_k", &py_top_k<2>);
        def_top_k("damerau_levenshtein_normalized_top_k", &py_top_k<3>);
        def_top_k("hamming_top_k", &py_top_k<4>);
        def_top_k("hamming_normalized_top_k", &py_top_k<5>);
        def_top_k("indel_top_k", &py_top_k<8>);
        def_top_k("indel_normalized_top_k", &py_top_k<9>);
        def_top_k("true_damerau_levenshtein_top_k", &py_top_k<10>);
        def_top_k("true_damerau_levenshtein_normalized_top_k", &py_top_k<11>);
        def_top_k("jaro_top_k", &py_top_k<6>);  // 93
        // Jaro-Winkler's top-k needs its prefix keywords, so it has its own body instead of a
        // py_top_k index.
        def(m, "jaro_winkler_top_k", &py_jaro_winkler_top_k, "query"_a.none(), "targets"_a.none(), nb::kw_only(),
            "k"_a = 5, "prefix_weight"_a = 0.1, "prefix_threshold"_a = 0.7, "prefix_cap"_a = 4);  // 94
    }
    // 95
    def(m, "smith_waterman_top_k", &py_smith_waterman_top_k, "query"_a.none(), "targets"_a.none(), nb::kw_only(),
        "k"_a = 5, "match_score"_a = 2, "mismatch_score"_a = -1, "gap_score"_a = -1,
        "gap_open_score"_a.none() = nb::none(), "gap_extend_score"_a.none() = nb::none(),
        "width"_a.none() = nb::none());
    // 96: `scorer` is converted as an int; a scoring function object is refused by nanobind.
    def(m, "extract", &distance::py_extract, "query"_a.none(), "targets"_a.none(), nb::kw_only(), "scorer"_a,
        "k"_a = 5);

    // Runs after every function defined above, and before _register_scorer and the all-pairs
    // functions that accept a registered scoring function.
    register_builtin_scorers(m);

    // 97
    def(m, "_register_scorer", &py_register_scorer, "fn"_a.none(), "scorer_id"_a);

    // ---- All-pairs entry points and the threshold iterator (98-101) ----
    // `scorer` is untyped here: an int or a registered scoring function.
    def(m, "cdist", &all_pairs::py_cdist, "queries"_a.none(), "targets"_a.none(), nb::kw_only(), "scorer"_a.none(),
        "tqdm"_a.none() = nb::none(), "cpu_count"_a = 1, "prefix_weight"_a = 0.1, "prefix_threshold"_a = 0.7,
        "prefix_cap"_a = 4);  // 98
    {
        using cdist_threshold::ThresholdIterator;
        // The iterator's type slots are built from its visit_held_objects and shut_down members
        // and handed to nb::type_slots.
        const auto iterator_slots = garbage_collection_slots<ThresholdIterator, &ThresholdIterator::visit_held_objects,
                                                             &ThresholdIterator::shut_down>();
        // __iter__ returns the iterator itself as a new reference. __next__ is added with .def
        // rather than def(), so it is given the CallingThreadReady guard directly but is not
        // wrapped by naming_memory_errors.
        nb::class_<ThresholdIterator>(m, "_ThresholdIterator", nb::type_slots(iterator_slots))
            .def("__iter__", [](nb::handle_t<ThresholdIterator> self) { return nb::borrow(self); })
            .def("__next__", &cdist_threshold::threshold_iterator_next, nb::call_guard<CallingThreadReady>());
    }
    // threshold has no default, so every call must pass it by keyword; the other keywords match
    // cdist.
    def(m, "cdist_above_threshold", &all_pairs::py_cdist_above_threshold, "queries"_a.none(), "targets"_a.none(),
        nb::kw_only(), "scorer"_a.none(), "threshold"_a, "tqdm"_a.none() = nb::none(), "cpu_count"_a = 1,
        "prefix_weight"_a = 0.1, "prefix_threshold"_a = 0.7, "prefix_cap"_a = 4);  // 99
    // 100: `pruning` takes True or False only, not other objects with a truth value.
    def(m, "cdist_top_k_one_query", &distance::py_cdist_top_k_one_query, "query"_a.none(), "targets"_a.none(),
        nb::kw_only(), "scorer"_a, "k"_a, "prefix_weight"_a = 0.1, "prefix_threshold"_a = 0.7, "prefix_cap"_a = 4,
        "pruning"_a.noconvert() = false, distance::CDIST_TOP_K_ONE_QUERY_DOC);
    // k has no default here, as in cdist_top_k_one_query, and reject_duplicates defaults to false.
    def(m, "cdist_top_k", &all_pairs::py_cdist_top_k, "queries"_a.none(), "targets"_a.none(), nb::kw_only(),
        "scorer"_a.none(), "k"_a, "tqdm"_a.none() = nb::none(), "cpu_count"_a = 1, "reject_duplicates"_a = false,
        "prefix_weight"_a = 0.1, "prefix_threshold"_a = 0.7, "prefix_cap"_a = 4);  // 101
}

}  // namespace veltrocamber
