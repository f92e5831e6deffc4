"""Levenshtein and the other edit distances (optimal string alignment,
Hamming, Indel, Jaro, Jaro-Winkler, unrestricted Damerau-Levenshtein)
against their peers, measured in one run.

    PYTHONPATH=build/dev/python python benchmarks/bench_levenshtein.py [METRIC ...]

METRIC names the families to run (levenshtein osa hamming indel jaro
jaro_winkler true_dl, long for long Levenshtein pairs, tokens for long
token-list pairs of few and of many distinct tokens, top_k for the ranking
functions, lists for lists of letters and of word tokens and non-Latin
names, and many for many queries against many names); all of them by
default. Ours and each peer found (rapidfuzz, Levenshtein, jellyfish,
edlib) are timed in alternating rounds (benchmarks/alternating.py); each
row prints the best time per call of each side, best of 7 rounds, and the
median per-round ratio peer time / ours: above 1 means we are faster.
Pairs are texts and a copy with about one edit in ten (ASCII text, which
takes the byte path, and Cyrillic text, which takes the token path), called
one at a time; the batch is one query against 100,000 targets of 5 to 30
characters (for Hamming, edited copies of the query's length). The long
pairs are 100,000 characters with about one edit in ten (against edlib's
distance task and rapidfuzz) and unrelated texts of 10,000 and 100,000
characters (against rapidfuzz); the token-list pairs are two unrelated
lists of 100,000 ints of 100 or of 100,000 distinct values, Levenshtein
and Jaro-Winkler, each call timed with the peak memory it adds, in a fresh
process.
The ranking functions (extract, the *_top_k functions and
cdist_top_k_one_query) take one query against 100,000 choices of 5 to 30
letters and are measured against rapidfuzz.process.extract with the same
scorer (the normalised one for cdist_top_k_one_query).

Lists and non-Latin names, each against rapidfuzz on one worker: the same
kind of query and 100,000 names as lists of letters (the Levenshtein,
normalised Indel, OSA and Jaro-Winkler batches against process.cdist, and
the Levenshtein ranking functions against process.extract); the list query
against the names as str, against our call with the query as a str and the
peer's; 20,000 addresses of 5 to 9 word tokens (30,000 distinct words), one
against all, as lists of words and coded one character a word; a 16-letter
query against 50,000 names of 8 to 30 letters, Latin against Latin,
Cyrillic against names of which 10 % are Cyrillic, and Cyrillic against
Cyrillic (normalised Levenshtein, normalised Indel, Jaro-Winkler).

Many queries: 2,000 queries against 50,000 synthetic company names (one to
three words, half with a legal suffix; 4 to 35 characters), each query a
name of the list with one typo, keeping the pairs whose normalised
Levenshtein similarity reaches 0.85, as a user deduplicating names would:
a Python loop of levenshtein_normalized_scores with the distance cutoff that
threshold allows (and without it, and split over one process per core)
against rapidfuzz.process.cdist with score_cutoff=0.85, on one worker and
on every core (workers=-1), and with no cutoff on either side; then the first
100 queries one at a time against the same names, against cdist with one
query, with and without the cutoffs. The distance cutoff is the smallest
that keeps the threshold exact (distance_cutoff). Wall time, since the peer's workers are
threads; the header gives the cores and the load average.
"""

import os
import random
import sys
from concurrent.futures import ProcessPoolExecutor
from fractions import Fraction

import numpy as np

from alternating import alternate, report
from veltrocamber import _swar

try:
    from rapidfuzz import process as rf_process
    from rapidfuzz.distance import Levenshtein as rf_lev
except ImportError:  # pragma: no cover
    rf_lev = rf_process = None
try:
    import Levenshtein as py_lev
except ImportError:  # pragma: no cover
    py_lev = None
try:
    from rapidfuzz import distance as rf
except ImportError:  # pragma: no cover
    rf = None
try:
    import jellyfish
except ImportError:  # pragma: no cover
    jellyfish = None
try:
    import edlib
except ImportError:  # pragma: no cover
    edlib = None

ASCII = "abcdefghijklmnopqrstuvwxyz     "
CYRILLIC = "абвгдеёжзийклмнопрстуфхцчшщъыьэюя     "


def text(rng, alphabet, n):
    return "".join(rng.choice(alphabet) for _ in range(n))


def edited(rng, alphabet, s, fraction=0.1, keep_length=False):
    items = list(s)
    for _ in range(max(1, int(len(items) * fraction))):
        pos = rng.randrange(len(items))
        op = 0 if keep_length else rng.randrange(3)
        if op == 0:
            items[pos] = rng.choice(alphabet)
        elif op == 1 and len(items) > 1:
            del items[pos]
        else:
            items.insert(pos, rng.choice(alphabet))
    return "".join(items)


def pair_loop(fn, pairs):
    def run():
        for q, t in pairs:
            fn(q, t)

    return run


def peers_of(*named):
    """The (name, function) pairs whose peer is installed."""
    return [(name, fn) for name, fn in named if fn is not None]


def bench_pairs(rng):
    print("One pair per call (time per call; xN = peer time / ours)")
    for label, alphabet in (("ascii", ASCII), ("cyrillic", CYRILLIC)):
        for n in (8, 32, 64, 200, 2000):
            count = 200 if n < 2000 else 20
            pairs = []
            for _ in range(count):
                q = text(rng, alphabet, n)
                pairs.append((q, edited(rng, alphabet, q)))
            for q, t in pairs[:5]:
                want = _swar.levenshtein_score(q, t)
                assert rf_lev is None or rf_lev.distance(q, t) == want
            number = max(1, 20000 // (count * max(1, n // 64)))
            peers = peers_of(("rapidfuzz", rf_lev and pair_loop(rf_lev.distance, pairs)),
                             ("Levenshtein", py_lev and pair_loop(py_lev.distance, pairs)))
            timing = alternate(pair_loop(_swar.levenshtein_score, pairs), peers, number=number)
            report(f"{label} {n} chars", timing.per(count))


def bench_long(rng):
    print("\nLong pairs, Levenshtein (time per call; xN = peer time / ours)")
    rows = [("100,000 chars, 90 % similar", 100_000, True, 1, "edlib"),
            ("10,000 chars, random", 10_000, False, 10, "rapidfuzz"),
            ("100,000 chars, random", 100_000, False, 1, "rapidfuzz")]
    for label, n, similar, count, peer in rows:
        pairs = []
        for _ in range(count):
            q = text(rng, ASCII, n)
            pairs.append((q, edited(rng, ASCII, q) if similar else text(rng, ASCII, n)))
        for q, t in pairs[:2]:
            want = _swar.levenshtein_score(q, t)
            assert rf_lev is None or rf_lev.distance(q, t) == want
        peers = []
        if peer == "edlib" and edlib is not None:
            def run_edlib(q, t):
                return edlib.align(q, t, task="distance")["editDistance"]

            assert run_edlib(*pairs[0]) == _swar.levenshtein_score(*pairs[0])
            peers.append(("edlib", pair_loop(run_edlib, pairs)))
        if rf_lev is not None:
            peers.append(("rapidfuzz", pair_loop(rf_lev.distance, pairs)))
        report(label, alternate(pair_loop(_swar.levenshtein_score, pairs), peers).per(count))


# A child that times one Levenshtein or Jaro-Winkler pair of token lists and
# reports the peak memory the call added: "seconds kilobytes answer".
TOKEN_PAIR_CHILD = """
import random, resource, sys, time
n, alphabet, who, metric = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
if who == "ours":
    from veltrocamber import _swar
    distance = {"levenshtein": _swar.levenshtein_score, "jaro_winkler": _swar.jaro_winkler_similarity}[metric]
else:
    from rapidfuzz.distance import JaroWinkler, Levenshtein
    distance = {"levenshtein": Levenshtein.distance, "jaro_winkler": JaroWinkler.similarity}[metric]
rng = random.Random(alphabet)
q = [rng.randrange(alphabet) for _ in range(n)]
t = [rng.randrange(alphabet) for _ in range(n)]
distance(q[:100], t[:100])
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
start = time.perf_counter()
d = distance(q, t)
seconds = time.perf_counter() - start
print(seconds, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before, d)
"""


def bench_token_alphabets():
    """Two unrelated lists of 100,000 ints, of 100 and of 100,000 distinct
    values: time per call and the peak memory one call adds, each call in a
    fresh process, ours and the peer alternating; Levenshtein, then
    Jaro-Winkler."""
    import subprocess

    for metric, title in (("levenshtein", "Levenshtein"), ("jaro_winkler", "Jaro-Winkler")):
        print(f"\n{title}, one pair of 100,000-token lists (time; the peak memory its fastest call added)")
        for alphabet in (100, 100_000):
            token_alphabet_row(subprocess, metric, alphabet)


def token_alphabet_row(subprocess, metric, alphabet):
    runs = {}

    def child(who):
        def run():
            out = subprocess.run([sys.executable, "-c", TOKEN_PAIR_CHILD, "100000", str(alphabet), who, metric],
                                 capture_output=True, text=True, check=True).stdout.split()
            runs.setdefault(who, []).append((float(out[0]), int(out[1]), float(out[2])))
            return float(out[0])
        return run

    peers = [("rapidfuzz", child("rapidfuzz"))] if rf_lev is not None else []
    timing = alternate(child("ours"), peers, self_timed=True, warm_up=False)
    assert len({round(d, 9) for who in runs.values() for _, _, d in who}) == 1
    memory = "  ".join(f"{who} +{min(r)[1] / 1024:.1f} MB" for who, r in runs.items())
    report(f"{alphabet:>7} distinct ({memory})", timing, width=50)


def bench_batch(rng):
    print("\nOne query against 100,000 targets of 5 to 30 characters (time per call)")
    query = text(rng, ASCII, 16)
    targets = [text(rng, ASCII, rng.randrange(5, 31)) for _ in range(100_000)]
    got = _swar.levenshtein_scores(query, targets)
    peers = []
    if rf_lev is not None:
        assert rf_process.cdist([query], targets, scorer=rf_lev.distance, workers=1)[0].tolist() == got.tolist()
        peers.append(("rapidfuzz cdist", lambda: rf_process.cdist([query], targets, scorer=rf_lev.distance, workers=1)))
        peers.append(("rapidfuzz loop", lambda: [rf_lev.distance(query, t) for t in targets]))
    if py_lev is not None:
        peers.append(("Levenshtein loop", lambda: [py_lev.distance(query, t) for t in targets]))
    report("levenshtein_scores", alternate(lambda: _swar.levenshtein_scores(query, targets), peers))

    prepared = _swar._prepare_levenshtein_score(query)
    score = _swar._levenshtein_score_prepared
    peers = []
    if rf_lev is not None:
        # rapidfuzz's cached scorer has no per-call Python entry; process.*
        # is where it runs for one query and many targets.
        peers.append(("rapidfuzz cdist", lambda: rf_process.cdist([query], targets, scorer=rf_lev.distance, workers=1)))
        peers.append(("rapidfuzz loop", lambda: [rf_lev.distance(query, t) for t in targets]))
    report("prepared query, Python loop", alternate(lambda: [score(prepared, t) for t in targets], peers))


# The other edit distances: name -> (ours for one pair, our batch, peers as
# (name, function for one pair), equal lengths only, longest pair measured).
def other_metrics():
    table = {
        "osa": (_swar.damerau_levenshtein_score, _swar.damerau_levenshtein_scores,
                [("rapidfuzz", rf and rf.OSA.distance)], False, 2000),
        "hamming": (_swar.hamming_score, _swar.hamming_scores, [("rapidfuzz", rf and rf.Hamming.distance)], True,
                    2000),
        "indel": (_swar.indel_score, _swar.indel_scores, [("rapidfuzz", rf and rf.Indel.distance)], False, 2000),
        "jaro": (_swar.jaro_similarity, _swar.jaro_similarities,
                 [("rapidfuzz", rf and rf.Jaro.similarity), ("jellyfish", jellyfish and jellyfish.jaro_similarity)],
                 False, 2000),
        "jaro_winkler": (_swar.jaro_winkler_similarity, _swar.jaro_winkler_similarities,
                         [("rapidfuzz", rf and rf.JaroWinkler.similarity),
                          ("jellyfish", jellyfish and jellyfish.jaro_winkler_similarity)], False, 2000),
        "true_dl": (_swar.true_damerau_levenshtein_score, _swar.true_damerau_levenshtein_scores,
                    [("rapidfuzz", rf and rf.DamerauLevenshtein.distance),
                     ("jellyfish", jellyfish and jellyfish.damerau_levenshtein_distance)], False, 200),
    }
    return {k: (a, b, [(n, f) for n, f in peers if f], eq, longest) for k, (a, b, peers, eq, longest) in table.items()}


def agree(a, b):
    return a == b if isinstance(a, int) else abs(a - b) <= 1e-12


def bench_other_pairs(rng, table):
    print("\nThe other edit distances, one pair per call (time per call; xN = peer time / ours)")
    for name, (ours_fn, _, peers, equal, longest) in table.items():
        for label, alphabet in (("ascii", ASCII), ("cyrillic", CYRILLIC)):
            for n in (8, 32, 64, 200, 2000):
                if n > longest:
                    continue
                count = 200 if n < 2000 else 20
                pairs = []
                for _ in range(count):
                    q = text(rng, alphabet, n)
                    pairs.append((q, edited(rng, alphabet, q, keep_length=equal)))
                for q, t in pairs[:5]:
                    for _, fn in peers:
                        assert agree(ours_fn(q, t), fn(q, t)), (name, q, t)
                # The unrestricted distance fills an n x n table.
                cells = max(1, n * n // 4096) if name == "true_dl" else max(1, n // 64)
                number = max(1, 20000 // (count * cells))
                timing = alternate(pair_loop(ours_fn, pairs), [(p, pair_loop(fn, pairs)) for p, fn in peers],
                                   number=number)
                report(f"{name} {label} {n}", timing.per(count))


def bench_other_batches(rng, table):
    print("\nThe other edit distances, one query against 100,000 targets (time per call)")
    for name, (ours_fn, batch_fn, peers, equal, _) in table.items():
        query = text(rng, ASCII, 16)
        if equal:
            targets = [edited(rng, ASCII, query, keep_length=True) for _ in range(100_000)]
        else:
            targets = [text(rng, ASCII, rng.randrange(5, 31)) for _ in range(100_000)]
        got = batch_fn(query, targets)
        assert all(agree(ours_fn(query, t), g) for t, g in zip(targets[:50], got.tolist()))
        timed = []
        for peer, fn in peers:
            if peer == "rapidfuzz":
                # Our Hamming refuses unequal lengths; the peer pads unless told not to.
                kwargs = {"pad": False} if name == "hamming" else None
                timed.append(("rapidfuzz cdist", lambda fn=fn, kwargs=kwargs: rf_process.cdist(
                    [query], targets, scorer=fn, workers=1, scorer_kwargs=kwargs)))
            timed.append((f"{peer} loop", lambda fn=fn: [fn(query, t) for t in targets]))
        report(f"{name} batch", alternate(lambda: batch_fn(query, targets), timed))


# Scorer id -> (our top-k function, its keyword-only k, the rapidfuzz scorer's
# name, the id of its normalised form for cdist_top_k_one_query).
RANKED = {
    0: ("levenshtein_top_k", "Levenshtein.distance", 1),
    1: ("levenshtein_normalized_top_k", "Levenshtein.normalized_similarity", 1),
    6: ("jaro_top_k", "Jaro.similarity", 6),
    7: ("jaro_winkler_top_k", "JaroWinkler.similarity", 7),
    8: ("indel_top_k", "Indel.distance", 9),
}
NORMALIZED_PEER = {1: "Levenshtein.normalized_similarity", 6: "Jaro.similarity", 7: "JaroWinkler.similarity",
                   9: "Indel.normalized_similarity"}


def rf_scorer(name):
    family, method = name.split(".")
    return getattr(getattr(rf, family), method)


def same_scores(ours, peers):
    """The k best scores agree (ties may pick other targets)."""
    a, b = sorted(ours), sorted(peers)
    return len(a) == len(b) and all(abs(x - y) <= 1e-12 for x, y in zip(a, b))


def bench_ranking(rng):
    print("\nRanking one query against 100,000 choices of 5 to 30 letters (time per call; xN = rapidfuzz "
          "process.extract / ours)")
    query = text(rng, ASCII, 16)
    choices = [text(rng, ASCII, rng.randrange(5, 31)) for _ in range(100_000)]
    ranking_rows(query, choices, "")


def ranking_rows(query, choices, suffix, scorers=None):
    """extract, the *_top_k functions and cdist_top_k_one_query (pruning off
    and on) for k 5 and 100, each against rapidfuzz.process.extract with the
    same scorer; `scorers` limits the scorer ids."""
    def peers(scorer_name, k):
        if rf is None:
            return []
        scorer = rf_scorer(scorer_name)
        return [("rapidfuzz", lambda: rf_process.extract(query, choices, scorer=scorer, limit=k, processor=None))]

    def peer_scores(scorer_name, k):
        return [s for _, s, _ in rf_process.extract(query, choices, scorer=rf_scorer(scorer_name), limit=k,
                                                    processor=None)]

    for scorer, (top_k_name, peer_name, normalized) in RANKED.items():
        if scorers is not None and scorer not in scorers:
            continue
        top_k = getattr(_swar, top_k_name)
        keyword_k = scorer == 7  # jaro_winkler_top_k takes k by keyword only
        for k in (5, 100):
            got = _swar.extract(query, choices, scorer=scorer, k=k)
            if rf is not None:
                assert same_scores([s for _, s, _ in got], peer_scores(peer_name, k)), (scorer, k)
                assert same_scores([s for _, s, _ in (top_k(query, choices, k=k) if keyword_k else
                                                      top_k(query, choices, k))], peer_scores(peer_name, k))
            report(f"extract scorer={scorer} k={k}{suffix}",
                   alternate(lambda: _swar.extract(query, choices, scorer=scorer, k=k), peers(peer_name, k)))
            call = (lambda: top_k(query, choices, k=k)) if keyword_k else (lambda: top_k(query, choices, k))
            report(f"{top_k_name} k={k}{suffix}", alternate(call, peers(peer_name, k)))
    for scorer, peer_name in NORMALIZED_PEER.items():
        if scorers is not None and scorer not in scorers:
            continue
        for k in (5, 100):
            for pruning in (False, True):
                got = _swar.cdist_top_k_one_query(query, choices, scorer=scorer, k=k, pruning=pruning)
                if rf is not None:
                    assert same_scores([s for s, _ in got], peer_scores(peer_name, k)), (scorer, k)
                timing = alternate(lambda: _swar.cdist_top_k_one_query(query, choices, scorer=scorer, k=k,
                                                                       pruning=pruning), peers(peer_name, k))
                report(f"cdist_top_k_one_query {scorer} k={k}{' pruned' if pruning else ''}{suffix}", timing)


def cdist_row(label, ours, query, targets, scorer, sample=500):
    """One batch row against rapidfuzz.process.cdist on one worker, after
    checking ours against the peer's scorer one pair at a time on the first
    `sample` targets."""
    got = ours(query, targets)
    peers = []
    if rf is not None:
        want = [scorer(query, t) for t in targets[:sample]]
        assert all(agree(g, w) for g, w in zip(got[:sample].tolist(), want)), label
        peers.append(("rapidfuzz cdist", lambda: rf_process.cdist([query], targets, scorer=scorer, workers=1)))
    report(label, alternate(lambda: ours(query, targets), peers), width=60)


def word_vocabulary(rng, count):
    """`count` distinct lower-case words of 3 to 10 letters."""
    words = set()
    while len(words) < count:
        words.add(text(rng, "abcdefghijklmnopqrstuvwxyz", rng.randint(3, 10)))
    return sorted(words)


def bench_lists(rng):
    """What users bring beyond byte text: lists of letters, lists of word
    tokens, a list query against str targets, and non-Latin names."""
    print("\nLists of letters: a 16-letter query against 100,000 names of 5 to 30 letters, each a list of its "
          "letters (time per call; xN = rapidfuzz / ours, one worker)")
    query = text(rng, ASCII.strip(), 16)
    names = [text(rng, ASCII.strip(), rng.randrange(5, 31)) for _ in range(100_000)]
    q_list, c_lists = list(query), [list(c) for c in names]
    for label, ours, scorer in (
            ("levenshtein_scores", _swar.levenshtein_scores, rf and rf.Levenshtein.distance),
            ("indel_normalized_scores", _swar.indel_normalized_scores, rf and rf.Indel.normalized_similarity),
            ("damerau_levenshtein_scores (OSA)", _swar.damerau_levenshtein_scores, rf and rf.OSA.distance),
            ("jaro_winkler_similarities", _swar.jaro_winkler_similarities, rf and rf.JaroWinkler.similarity)):
        cdist_row(f"{label}, lists", ours, q_list, c_lists, scorer)
    # Ranking on the lists: Levenshtein (raw, and normalised per query).
    ranking_rows(q_list, c_lists, " lists", scorers={0, 1})

    print("\nA list-of-letters query against the same 100,000 names as str (xN: the other call's time / ours "
          "with the list query)")
    assert _swar.levenshtein_scores(q_list, names).tolist() == _swar.levenshtein_scores(query, names).tolist()
    peers = [("ours, str query", lambda: _swar.levenshtein_scores(query, names))]
    if rf is not None:
        assert rf_process.cdist([query], names[:500], scorer=rf.Levenshtein.distance, workers=1)[0].tolist() == \
            _swar.levenshtein_scores(q_list, names[:500]).tolist()
        peers.append(("rapidfuzz cdist, str query",
                      lambda: rf_process.cdist([query], names, scorer=rf.Levenshtein.distance, workers=1)))
    report("levenshtein_scores, list query, str names",
           alternate(lambda: _swar.levenshtein_scores(q_list, names), peers), width=60)

    print("\nWord tokens: one of 20,000 addresses of 5 to 9 words (30,000 distinct words) against all of them")
    vocabulary = word_vocabulary(rng, 30_000)
    addresses = [[rng.choice(vocabulary) for _ in range(rng.randint(5, 9))] for _ in range(20_000)]
    query = addresses[rng.randrange(len(addresses))]
    scorer = rf and rf.Levenshtein.normalized_similarity
    cdist_row("levenshtein_normalized_scores, word lists", _swar.levenshtein_normalized_scores, query, addresses,
              scorer)
    # The same tokens coded one character each: every distinct word its own
    # code point (from U+0100, clear of the surrogates), one str per address.
    code = {word: chr(0x100 + i) for i, word in enumerate(vocabulary)}
    coded = ["".join(code[w] for w in address) for address in addresses]
    cdist_row("the same, one character a word (str)", _swar.levenshtein_normalized_scores,
              "".join(code[w] for w in query), coded, scorer)

    print("\nNon-Latin names: one query of 16 letters against 50,000 names of 8 to 30 letters")
    latin, cyrillic = "abcdefghijklmnopqrstuvwxyz", CYRILLIC.strip()
    latin_names = [text(rng, latin, rng.randint(8, 30)) for _ in range(50_000)]
    mixed = [text(rng, cyrillic, len(n)) if rng.random() < 0.1 else n for n in latin_names]
    cyrillic_names = [text(rng, cyrillic, rng.randint(8, 30)) for _ in range(50_000)]
    latin_query, cyrillic_query = text(rng, latin, 16), text(rng, cyrillic, 16)
    for label, query, names in (("Latin query, Latin names", latin_query, latin_names),
                                ("Cyrillic query, 10 % Cyrillic names", cyrillic_query, mixed),
                                ("Cyrillic query, Cyrillic names", cyrillic_query, cyrillic_names)):
        for name, ours, scorer in (
                ("levenshtein_normalized", _swar.levenshtein_normalized_scores,
                 rf and rf.Levenshtein.normalized_similarity),
                ("indel_normalized", _swar.indel_normalized_scores, rf and rf.Indel.normalized_similarity),
                ("jaro_winkler", _swar.jaro_winkler_similarities, rf and rf.JaroWinkler.similarity)):
            cdist_row(f"{label}: {name}", ours, query, names, scorer)


# Many queries against many names, as a user deduplicating a list of company
# names runs it: synthetic names of one to three capitalised words of two to
# four syllables, half of them with a legal suffix; the queries are names of
# the list, each with one typo, so that each finds its source unless it has
# fewer than seven characters (one edit in six is below 0.85).
SYLLABLES = [c + v for c in "bcdfghklmnprstvz" for v in "aeiou"]
SUFFIXES = ("Ltd", "Inc", "GmbH", "LLC", "SA", "plc", "& Co", "Group", "Holdings")
MANY_QUERIES, MANY_NAMES, THRESHOLD = 2_000, 50_000, 0.85


def company_name(rng):
    words = ["".join(rng.choice(SYLLABLES) for _ in range(rng.randint(2, 4))).capitalize()
             for _ in range(rng.randint(1, 3))]
    if rng.random() < 0.5:
        words.append(rng.choice(SUFFIXES))
    return " ".join(words)


def distance_cutoff(threshold, longest):
    """The distance cutoff that keeps a similarity threshold exact for a
    batch whose longest side (the query or a target) has `longest` items.

    A normalised score past the cutoff c is computed from c + 1, so it is
    only an upper bound, 1 - (c + 1) / M for a pair whose longer side is M:
    c must be large enough that this bound stays below the threshold T for
    every M up to `longest`, i.e. the smallest c with
    1 - (c + 1) / longest < T. Exact arithmetic on the decimal T: in floats
    (1 - 0.8) * 10 is 1.9999999999999996, whose floor 1 would report a
    pair of similarity 0.5 as 0.8. A larger cutoff is only slower.

    >>> distance_cutoff(0.8, 10)
    2
    >>> distance_cutoff(0.85, 20)
    3
    """
    allowed = (1 - Fraction(str(threshold))) * longest
    return allowed.numerator // allowed.denominator


def normalized_hits(query, names, longest):
    """Indices of the names whose normalised Levenshtein similarity to query
    reaches THRESHOLD. The batch takes one distance cutoff for every target,
    set from the longest name."""
    cutoff = distance_cutoff(THRESHOLD, max(len(query), longest))
    scores = _swar.levenshtein_normalized_scores(query, names, score_cutoff=cutoff)
    return np.flatnonzero(scores >= THRESHOLD)


_pool_names = None


def _keep_names(names):
    global _pool_names
    _pool_names = (names, max(map(len, names)))


def _chunk_hits(queries):
    names, longest = _pool_names
    return [normalized_hits(q, names, longest) for q in queries]


def bench_many():
    rng = random.Random(MANY_NAMES)
    cores = len(os.sched_getaffinity(0))
    names = [company_name(rng) for _ in range(MANY_NAMES)]
    queries = [edited(rng, ASCII, rng.choice(names), fraction=0.01) for _ in range(MANY_QUERIES)]
    longest = max(map(len, names))
    print(f"\n{MANY_QUERIES:,} queries against {MANY_NAMES:,} company names of {min(map(len, names))} to {longest} "
          f"characters (mean {sum(map(len, names)) / len(names):.1f}), each query a name with one typo; normalised "
          f"Levenshtein similarity >= {THRESHOLD}, hits as (query, name) index pairs; {cores} cores, load average "
          f"{os.getloadavg()[0]:.2f} (wall time per call, best of 7 alternating rounds; xN = median per-round "
          "peer time / ours)")

    def ours(batch, cutoff):
        if cutoff:
            return [normalized_hits(q, names, longest) for q in batch]
        return [np.flatnonzero(_swar.levenshtein_normalized_scores(q, names) >= THRESHOLD) for q in batch]

    def ours_processes():
        chunks = [queries[i::cores] for i in range(cores)]
        with ProcessPoolExecutor(cores, initializer=_keep_names, initargs=(names,)) as pool:
            hits = [None] * len(queries)
            for i, chunk_hits in enumerate(pool.map(_chunk_hits, chunks)):
                hits[i::cores] = chunk_hits
            return hits

    def peer(batch, workers, cutoff):
        similarities = rf_process.cdist(batch, names, scorer=rf_lev.normalized_similarity,
                                        score_cutoff=THRESHOLD if cutoff else None, workers=workers)
        return np.nonzero(similarities >= THRESHOLD)

    pairs = {(i, j) for i, hits in enumerate(ours(queries, True)) for j in hits.tolist()}
    print(f"  {len(pairs):,} hits")
    for hits_per_query in (ours(queries, False), ours_processes()):
        assert {(i, j) for i, hits in enumerate(hits_per_query) for j in hits.tolist()} == pairs
    for cutoff in (True, False):
        peers = []
        if rf_lev is not None:
            assert set(zip(*(a.tolist() for a in peer(queries, 1, cutoff)))) == pairs
            peers = [("rapidfuzz cdist workers=1", lambda: peer(queries, 1, cutoff))]
            if cutoff:
                peers.append((f"workers=-1 ({cores})", lambda: peer(queries, -1, cutoff)))
        name = "levenshtein_normalized_scores loop" if cutoff else "the same, no cutoff on either side"
        report(name, alternate(lambda: ours(queries, cutoff), peers))
        if cutoff:
            report(f"the loop split over {cores} processes", alternate(ours_processes, peers))

    few = queries[:100]
    print(f"\nOne query at a time against the same {MANY_NAMES:,} names (the first {len(few)} queries; time per "
          "query)")
    for cutoff in (True, False):
        peers = [] if rf_lev is None else [("rapidfuzz cdist([query]) workers=1",
                                            lambda: [peer([q], 1, cutoff) for q in few])]
        name = "levenshtein_normalized_scores" if cutoff else "the same, no cutoff on either side"
        report(name, alternate(lambda: ours(few, cutoff), peers).per(len(few)))


def main():
    rng = random.Random(2024)
    print(f"peers: rapidfuzz {'yes' if rf_lev else 'missing'}, Levenshtein {'yes' if py_lev else 'missing'}, "
          f"jellyfish {'yes' if jellyfish else 'missing'}, edlib {'yes' if edlib else 'missing'}")
    only = set(sys.argv[1:])
    if not only or "levenshtein" in only:
        bench_pairs(rng)
        bench_batch(rng)
    if not only or "long" in only:
        bench_long(rng)
    if not only or "tokens" in only:
        bench_token_alphabets()
    table = {k: v for k, v in other_metrics().items() if not only or k in only}
    if table:
        bench_other_pairs(rng, table)
        bench_other_batches(rng, table)
    if not only or "top_k" in only:
        bench_ranking(rng)
    if not only or "lists" in only:
        bench_lists(random.Random(39))
    if not only or "many" in only:
        bench_many()
    return 0


if __name__ == "__main__":
    sys.exit(main())
