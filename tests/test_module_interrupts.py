"""Ctrl-C during a long call: a SIGINT-like signal that arrives while a kernel
or a batch loop runs (the interpreter lock held) raises KeyboardInterrupt
promptly, and the module works normally afterwards.

Each call below would run for seconds; a repeating timer's handler raises
KeyboardInterrupt a few polls into it (latency.seconds_to_interrupt: a call
that never polls is never interrupted and fails), and the time from that
signal to the exception is held to the README's bound with the margin of
latency.allowed."""

import functools
import random

import numpy as np
import pytest

from child_interpreter import run_children
from latency import CALL_BOUND, PAIR_KERNEL_BOUND, allowed, handler_runs, seconds_to_interrupt
from veltrocamber import _swar

AFFINE = dict(gap_open_score=-3, gap_extend_score=-1)
PROMPT = allowed(CALL_BOUND)


def dna(seed, n):
    rng = random.Random(seed)
    return "".join(rng.choice("ACGT") for _ in range(n))


def samples(seed, n):
    return np.random.default_rng(seed).random(n)


def pair(n):
    return lambda: (dna(1, n), dna(2, n))


def batch(n, count):
    return lambda: (dna(1, n), [dna(2, n)] * count)


# (function, inputs, keywords); the inputs are made when the case runs.
CASES = {
    # single pairs: the kernels poll every few million cells
    "striped local affine score": (_swar.smith_waterman_score, pair(50_000), AFFINE),
    "striped global affine score": (_swar.needleman_wunsch_score, pair(50_000), AFFINE),
    "scalar local affine score": (_swar.smith_waterman_score, pair(40_000), dict(gap_open_score=1, gap_extend_score=-1)),
    "scalar linear score": (_swar.needleman_wunsch_score, pair(40_000), {}),
    "path": (_swar.smith_waterman_path, pair(25_000), AFFINE),
    "path info, linear": (_swar.needleman_wunsch_path_info, pair(25_000), {}),
    "affine cigar": (_swar.smith_waterman_cigar, pair(20_000), AFFINE),
    "linear cigar": (_swar.smith_waterman_cigar, pair(25_000), {}),
    "unrestricted damerau-levenshtein": (_swar.true_damerau_levenshtein_score, pair(12_000), {}),
    "dtw": (_swar.dtw, lambda: (samples(1, 60_000), samples(2, 60_000)), {}),
    # batches of pairs too small to poll inside: the loops poll between targets
    "alignment batch": (_swar.smith_waterman_scores, batch(1_000, 4_000), AFFINE),
    "alignment top-k": (_swar.smith_waterman_top_k, batch(1_000, 4_000), {}),
    "edit-distance batch": (_swar.levenshtein_scores, batch(20_000, 400), {}),
    "unrestricted damerau-levenshtein batch": (_swar.true_damerau_levenshtein_normalized_scores, batch(1_500, 800), {}),
    "dtw batch": (_swar.dtw_distances, lambda: (samples(1, 1_000), [samples(2, 1_000)] * 8_000), {}),
}


def shortened(inputs):
    """A few short inputs of the same kinds."""
    return tuple(x[:20] if isinstance(x, (str, np.ndarray)) else [t[:20] for t in x[:3]] for x in inputs)


@pytest.mark.parametrize("case", list(CASES))
def test_a_long_call_stops_at_an_interrupt(case):
    fn, make_inputs, keywords = CASES[case]
    inputs = make_inputs()
    latency = seconds_to_interrupt(lambda: fn(*inputs, **keywords))
    assert latency < PROMPT, f"{case} stopped {latency:.2f} s after the signal"
    # Nothing is left half done.
    small = shortened(inputs)
    assert repr(fn(*small, **keywords)) == repr(fn(*small, **keywords))


# The calls on prepared objects run the same kernels on what the object
# holds; the object answers normally once interrupted.
PREPARED_CASES = {
    "local affine score": (
        _swar._prepare_smith_waterman_affine_score, _swar._smith_waterman_affine_score_prepared, 50_000, AFFINE),
    "global affine score": (
        _swar._prepare_needleman_wunsch_affine_score, _swar._needleman_wunsch_affine_score_prepared, 50_000, AFFINE),
    "linear farrar score": (
        _swar._prepare_smith_waterman_farrar_score, _swar._smith_waterman_farrar_score_prepared, 50_000, {}),
    # the other mode's call scores the pair again and fills the whole matrix
    "cigar, the other mode": (
        _swar._prepare_smith_waterman_affine_cigar, _swar._needleman_wunsch_affine_cigar_prepared, 20_000, AFFINE),
}


@pytest.mark.parametrize("case", list(PREPARED_CASES))
def test_a_long_prepared_call_stops_at_an_interrupt(case):
    prepare, call, n, keywords = PREPARED_CASES[case]
    prepared = prepare(dna(1, n), dna(2, n), **keywords)
    latency = seconds_to_interrupt(lambda: call(prepared))
    assert latency < PROMPT, f"{case} stopped {latency:.2f} s after the signal"
    small = prepare(dna(1, 30), dna(2, 30), **keywords)
    assert call(small) == call(small)


# One long pair inside an edit-distance call: the pair kernels count their
# cells in the call's poll, so the interrupt comes within IN_PAIR of the
# signal on the byte road (one-byte str), the token road (a str with code
# points of 256 and above, a list of tokens) and in every loop over targets
# that reaches the pair. Each pair runs several seconds undisturbed.
IN_PAIR = allowed(PAIR_KERNEL_BOUND)
LATIN = "abcdefghijklmnopqrstuvwxyz"
CYRILLIC = "абвгдеёжзийклмнопрстуфхцчшщъыьэюя"
# Thousands of distinct letters: the token road's pattern masks are sparse.
CJK = "".join(chr(0x4E00 + i) for i in range(5_000))
# Levenshtein, optimal string alignment and Indel are quadratic over 64-bit
# words; Jaro's scan looks at fewer words per pair of letters.
BIT_PARALLEL_LETTERS = 300_000
JARO_LETTERS = 1_000_000


def letters(seed, n, alphabet):
    rng = random.Random(seed)
    return "".join(rng.choices(alphabet, k=n))


@functools.lru_cache(maxsize=4)
def text_pair(n, alphabet):
    return letters(1, n, alphabet), letters(2, n, alphabet)


def token_list_pair(n):
    a, b = text_pair(n, LATIN)
    return [ord(c) for c in a], [ord(c) for c in b]


def distinct_token_pair(n):
    """Two orders of n distinct ints."""
    a = list(range(n))
    b = a[:]
    random.Random(n).shuffle(b)
    return a, b


def prepared(query, target):
    return _swar._levenshtein_score_prepared(_swar._prepare_levenshtein_score(query), target)


PAIR_FUNCTIONS = {
    "levenshtein_score": (_swar.levenshtein_score, BIT_PARALLEL_LETTERS),
    "levenshtein_normalized_score": (_swar.levenshtein_normalized_score, BIT_PARALLEL_LETTERS),
    "damerau_levenshtein_score": (_swar.damerau_levenshtein_score, BIT_PARALLEL_LETTERS),
    "damerau_levenshtein_normalized_score": (_swar.damerau_levenshtein_normalized_score, BIT_PARALLEL_LETTERS),
    "indel_score": (_swar.indel_score, BIT_PARALLEL_LETTERS),
    "indel_normalized_score": (_swar.indel_normalized_score, BIT_PARALLEL_LETTERS),
    "jaro_similarity": (_swar.jaro_similarity, JARO_LETTERS),
    "jaro_winkler_similarity": (_swar.jaro_winkler_similarity, JARO_LETTERS),
}

# (function of a query and a target, the pair's inputs); the inputs are made
# when the case runs.
IN_PAIR_CASES = {
    f"{name} {road}": (fn, lambda n=n, alphabet=alphabet: text_pair(n, alphabet))
    for name, (fn, n) in PAIR_FUNCTIONS.items()
    for road, alphabet in (("bytes", LATIN), ("tokens", CYRILLIC))
}
IN_PAIR_CASES.update({
    "levenshtein_score token list": (_swar.levenshtein_score, lambda: token_list_pair(BIT_PARALLEL_LETTERS)),
    "jaro_similarity token list": (_swar.jaro_similarity, lambda: token_list_pair(JARO_LETTERS)),
    "levenshtein_score many distinct letters": (_swar.levenshtein_score,
                                                lambda: text_pair(BIT_PARALLEL_LETTERS, CJK)),
    "jaro_winkler_similarity many distinct letters": (_swar.jaro_winkler_similarity,
                                                      lambda: text_pair(JARO_LETTERS, CJK)),
    "indel_score distinct tokens": (_swar.indel_score, lambda: distinct_token_pair(BIT_PARALLEL_LETTERS)),
    "_levenshtein_score_prepared": (prepared, lambda: text_pair(BIT_PARALLEL_LETTERS, LATIN)),
    # a loop over targets whose one target is the long pair's
    "levenshtein_scores": (lambda q, t: _swar.levenshtein_scores(q, [t]),
                           lambda: text_pair(BIT_PARALLEL_LETTERS, LATIN)),
    "damerau_levenshtein_normalized_scores tokens": (
        lambda q, t: _swar.damerau_levenshtein_normalized_scores(q, [t]),
        lambda: text_pair(BIT_PARALLEL_LETTERS, CYRILLIC)),
    "jaro_winkler_similarities": (lambda q, t: _swar.jaro_winkler_similarities(q, [t]),
                                  lambda: text_pair(JARO_LETTERS, LATIN)),
    "levenshtein_top_k": (lambda q, t: _swar.levenshtein_top_k(q, ["", t], 1),
                          lambda: text_pair(BIT_PARALLEL_LETTERS, LATIN)),
    "jaro_top_k tokens": (lambda q, t: _swar.jaro_top_k(q, [t], 1), lambda: text_pair(JARO_LETTERS, CYRILLIC)),
    "indel_normalized_top_k": (lambda q, t: _swar.indel_normalized_top_k(q, [t], 1),
                               lambda: text_pair(BIT_PARALLEL_LETTERS, LATIN)),
    "extract damerau_levenshtein": (lambda q, t: _swar.extract(q, [t], scorer=2, k=1),
                                    lambda: text_pair(BIT_PARALLEL_LETTERS, LATIN)),
    "extract jaro_winkler tokens": (lambda q, t: _swar.extract(q, [t], scorer=7, k=1),
                                    lambda: text_pair(JARO_LETTERS, CYRILLIC)),
    "cdist_top_k_one_query levenshtein": (
        lambda q, t: _swar.cdist_top_k_one_query(q, [t], scorer=1, k=1),
        lambda: text_pair(BIT_PARALLEL_LETTERS, LATIN)),
    "cdist_top_k_one_query indel tokens": (
        lambda q, t: _swar.cdist_top_k_one_query(q, [t], scorer=9, k=1),
        lambda: text_pair(BIT_PARALLEL_LETTERS, CYRILLIC)),
    "cdist_top_k_one_query jaro": (lambda q, t: _swar.cdist_top_k_one_query(q, [t], scorer=6, k=1),
                                   lambda: text_pair(JARO_LETTERS, LATIN)),
})


@pytest.mark.parametrize("case", list(IN_PAIR_CASES))
def test_a_long_edit_distance_pair_stops_at_an_interrupt(case):
    fn, make_inputs = IN_PAIR_CASES[case]
    query, target = make_inputs()
    # Short pieces of the same pair, across the one-word limit: their answer
    # before and after the interrupt.
    pieces = [(query[:n], target[:n]) for n in (10, 200)]
    expected = [repr(fn(q, t)) for q, t in pieces]
    latency = seconds_to_interrupt(lambda: fn(query, target))
    assert latency < IN_PAIR, f"{case} stopped {latency:.2f} s after the signal"
    assert [repr(fn(q, t)) for q, t in pieces] == expected


# Before its columns, the token road numbers the objects of a list and
# builds the pattern masks of the side it masks, both linear in its length;
# each counts its work in the call's poll. The pairs below have a long side
# to mask against a one-token side that shares nothing with it, so that
# nearly all of the call is numbering and building: a handler that only
# counts its runs runs many times (once, after the call, without polls).
BUILD_LETTERS = 600_000


@functools.lru_cache(maxsize=1)
def long_sparse_text():
    return letters(3, BUILD_LETTERS, CJK)


@functools.lru_cache(maxsize=1)
def few_values():
    """A long list of 200 distinct ints, within the alignment channel's alphabet."""
    return [i % 200 for i in range(BUILD_LETTERS)]


# Items whose hash takes as long as they are: a tuple hashes its whole length
# every time, so far fewer of them than the cells between two checks take as
# long as many such stretches.
SLOW_HASHING_ITEMS = [tuple(range(20_000))] * 3_000 + [(1,)]


BUILD_CASES = {
    "levenshtein_score": lambda: _swar.levenshtein_score(long_sparse_text(), "\u0100"),
    "damerau_levenshtein_normalized_score": lambda: _swar.damerau_levenshtein_normalized_score(
        long_sparse_text(), "\u0100"),
    "indel_scores": lambda: _swar.indel_scores(long_sparse_text(), ["\u0100"]),
    "jaro_similarity": lambda: _swar.jaro_similarity("\u0100", long_sparse_text()),
    "levenshtein_top_k": lambda: _swar.levenshtein_top_k(long_sparse_text(), ["\u0100"], 1),
    "levenshtein_score of numbered objects": lambda: _swar.levenshtein_score(list(range(BUILD_LETTERS)), [-1]),
    "levenshtein_score of slow-hashing objects": lambda: _swar.levenshtein_score(SLOW_HASHING_ITEMS, [(2,)]),
    "smith_waterman_score, linear": lambda: _swar.smith_waterman_score(few_values(), [-1]),
    "smith_waterman_score, affine": lambda: _swar.smith_waterman_score(few_values(), [-1], **AFFINE),
    "smith_waterman_score of slow-hashing objects": lambda: _swar.smith_waterman_score(SLOW_HASHING_ITEMS, [(2,)]),
    "needleman_wunsch_scores": lambda: _swar.needleman_wunsch_scores(few_values(), [[-1]], **AFFINE),
    "smith_waterman_top_k": lambda: _swar.smith_waterman_top_k(few_values(), [[-1]], k=1),
    "needleman_wunsch_path": lambda: _swar.needleman_wunsch_path(few_values(), [-1]),
    "smith_waterman_path_info, affine": lambda: _swar.smith_waterman_path_info(few_values(), [-1], **AFFINE),
    "smith_waterman_cigar": lambda: _swar.smith_waterman_cigar(few_values(), [-1], **AFFINE),
    "needleman_wunsch_cigar": lambda: _swar.needleman_wunsch_cigar(few_values(), [-1]),
}


@pytest.mark.parametrize("case", list(BUILD_CASES))
def test_numbering_and_building_the_masks_poll(case):
    call = BUILD_CASES[case]
    call()  # the inputs made, once
    assert handler_runs(call) >= 4, case


@pytest.mark.parametrize("alphabet", [LATIN, CYRILLIC], ids=["bytes", "tokens"])
@pytest.mark.parametrize(
    "lengths",
    [(50, 20_000), (200, 20_000), (20_000, 300), (5_000, 6_000)]
    + [(64, 4096), (64, 4097), (200, 1024), (200, 1025), (448, 448), (449, 449)],
)
def test_the_runs_between_polls_change_no_answer(alphabet, lengths):
    # Targets of many runs against queries of one word, a few words and many;
    # then pairs on either side of the longest that runs as one run, counted
    # up front (a one-word query, one of four words, and Jaro's scan).
    rf = pytest.importorskip("rapidfuzz.distance")
    rng = random.Random(sum(lengths))
    q = "".join(rng.choices(alphabet, k=lengths[0]))
    t = "".join(rng.choices(alphabet, k=lengths[1]))
    assert _swar.levenshtein_score(q, t) == rf.Levenshtein.distance(q, t)
    assert _swar.levenshtein_score(q, t, 500) == min(rf.Levenshtein.distance(q, t), 501)
    assert _swar.damerau_levenshtein_score(q, t) == rf.OSA.distance(q, t)
    assert _swar.indel_score(q, t) == rf.Indel.distance(q, t)
    assert _swar.jaro_similarity(q, t) == pytest.approx(rf.Jaro.similarity(q, t), abs=1e-12)
    assert _swar.levenshtein_scores(q, [t, q]).tolist() == [rf.Levenshtein.distance(q, t), 0]
    assert _swar.jaro_similarities(q, [t]).tolist() == [_swar.jaro_similarity(q, t)]


def mutated(seq, seed, rate=0.1):
    """seq with about `rate` of its symbols substituted, deleted or followed by an insertion."""
    rng = random.Random(seed)
    out = []
    for c in seq:
        r = rng.random()
        if r < rate / 3:
            continue
        out.append(c if r >= rate else rng.choice("ACGT"))
        if r < 2 * rate / 3:
            out.append(rng.choice("ACGT"))
    return "".join(out)


# The linear-memory CIGARs recompute what they walk back through: the
# checkpointed ones each block of rows from the stored row above it (about
# the forward pass's cells again, the alignment spanning the pair), the
# divide-and-conquer split the score rows of every half (about twice the
# cells of the pair). Counted in the call's one poll, the call polls about
# twice as often as one pass over the pair. Blocks and pieces are far smaller
# than the cells between two checks, so with a poll each they never checked,
# and the count stayed near one pass's.
WALK_BACK_CASES = {
    "checkpointed local": (_swar._smith_waterman_affine_checkpointed_cigar, AFFINE),
    "checkpointed global": (_swar._needleman_wunsch_affine_checkpointed_cigar, AFFINE),
    "divide and conquer": (_swar.needleman_wunsch_cigar, {}),
}


@pytest.mark.parametrize("case", list(WALK_BACK_CASES))
def test_a_walk_back_polls_as_often_as_its_cells_ask(case):
    fn, keywords = WALK_BACK_CASES[case]
    query = dna(1, 8_000)
    target = mutated(query, 2)
    # One pass: the local checkpointed CIGAR of a target in another alphabet
    # has no positive cell and walks nothing back.
    one_pass = handler_runs(lambda: _swar._smith_waterman_affine_checkpointed_cigar(
        query, target.translate(str.maketrans("ACGT", "WXYZ")), **AFFINE))
    assert one_pass >= 8
    polls = handler_runs(lambda: fn(query, target, **keywords))
    assert polls >= 1.5 * one_pass, f"{case}: {polls} polls, one pass over the pair {one_pass}"


# Ctrl-C during the process's first array result reaches the caller as a
# KeyboardInterrupt, or the call answers. NumPy, imported while nanobind
# exported that first array, turned an interrupt during its import into a
# TypeError about the export; loaded with the package, it runs no Python
# code there any more.
FIRST_ARRAY = """
    import signal
    import veltrocamber as vc
    signal.signal(signal.SIGALRM, signal.default_int_handler)
    signal.setitimer(signal.ITIMER_REAL, {delay})
    try:
        answer = vc.levenshtein_scores("kitten", ["sitting"]).tolist()
        signal.setitimer(signal.ITIMER_REAL, 0)
        print("answered", answer)
    except KeyboardInterrupt:
        print("interrupted")
"""


def test_ctrl_c_during_the_first_array_result():
    # Across the time a NumPy import takes, fast machine or slow.
    delays = [0.001, 0.002, 0.005, 0.01, 0.02, 0.04, 0.07, 0.1, 0.15, 0.25]
    for delay, done in zip(delays, run_children(FIRST_ARRAY.format(delay=delay) for delay in delays)):
        assert (done.returncode, done.stderr) == (0, ""), f"Ctrl-C {delay} s in"
        assert done.stdout in ("answered [3]\n", "interrupted\n"), f"Ctrl-C {delay} s in"


# Ctrl-C during the import: the modules' execution runs Python code (the
# enum module makes BackendKind), where a handler that raised made nanobind
# abort the process. Signals are held off while the modules execute, and
# the import fails with KeyboardInterrupt once they have. The signal is sent
# from a profile hook at the enum module's first call, so it falls inside
# the execution every time.
DURING_THE_IMPORT = """
    import os, signal, sys
    import numpy
    signal.signal(signal.SIGALRM, signal.default_int_handler)
    def signal_in_enum(frame, event, arg):
        if event == "call" and frame.f_code.co_filename.endswith("enum.py"):
            sys.setprofile(None)
            os.kill(os.getpid(), signal.SIGALRM)
    sys.setprofile(signal_in_enum)
    try:
        import veltrocamber
        print("imported")
    except KeyboardInterrupt:
        print("interrupted")
    sys.setprofile(None)
"""

# Across the time the import takes, the timer's signal anywhere in it.
TIMED_DURING_THE_IMPORT = """
    import signal, sys
    import numpy
    signal.signal(signal.SIGALRM, signal.default_int_handler)
    try:
        signal.setitimer(signal.ITIMER_REAL, {delay})
        import veltrocamber
        signal.setitimer(signal.ITIMER_REAL, 0)
    except KeyboardInterrupt:
        pass
    print("alive")
"""


def test_ctrl_c_during_the_import():
    (done,) = run_children([DURING_THE_IMPORT])
    assert (done.returncode, done.stdout, done.stderr) == (0, "interrupted\n", "")
    delays = [0.0002 + i * 0.0001 for i in range(40)]
    for delay, done in zip(delays, run_children(TIMED_DURING_THE_IMPORT.format(delay=delay) for delay in delays)):
        assert (done.returncode, done.stdout) == (0, "alive\n"), (delay, done.stderr)
