"""One query against many targets on the token path.

The batches, the top-k functions, extract and the per-query search prepare
their query once per call: a list query's items are numbered once and each
target's items looked up in that numbering, the characters of str and
bytes targets by their codes, and the query's pattern masks are built once
from the whole query. Every answer must be the one the pair function gives
for that target on its own, which numbers and masks each pair afresh.
"""

import math
import random

import numpy as np
import pytest

from veltrocamber import Scorer, _swar

from reference.edit_distances import BLOCK_EDGE_LENGTHS


class EqualHash:
    """Items that all share one hash and are equal by their value."""

    def __init__(self, value):
        self.value = value

    def __hash__(self):
        return 7

    def __eq__(self, other):
        return isinstance(other, EqualHash) and other.value == self.value

    def __repr__(self):
        return f"EqualHash({self.value})"


# Batch function, pair function, keywords of both.
METRICS = [
    (_swar.levenshtein_scores, _swar.levenshtein_score, {}),
    (_swar.levenshtein_scores, _swar.levenshtein_score, {"score_cutoff": 3}),
    (_swar.levenshtein_normalized_scores, _swar.levenshtein_normalized_score, {}),
    (_swar.levenshtein_normalized_scores, _swar.levenshtein_normalized_score, {"score_cutoff": 5}),
    (_swar.damerau_levenshtein_scores, _swar.damerau_levenshtein_score, {}),
    (_swar.damerau_levenshtein_normalized_scores, _swar.damerau_levenshtein_normalized_score, {}),
    (_swar.indel_scores, _swar.indel_score, {}),
    (_swar.indel_normalized_scores, _swar.indel_normalized_score, {}),
    (_swar.jaro_similarities, _swar.jaro_similarity, {}),
    (_swar.jaro_winkler_similarities, _swar.jaro_winkler_similarity, {}),
    (_swar.true_damerau_levenshtein_scores, _swar.true_damerau_levenshtein_score, {}),
    (_swar.true_damerau_levenshtein_normalized_scores, _swar.true_damerau_levenshtein_normalized_score, {}),
]
METRIC_IDS = [f"{batch.__name__}{'-cutoff' if kw else ''}" for batch, _, kw in METRICS]


def pair_answers(pair, query, targets, kwargs):
    return [pair(query, t, **kwargs) for t in targets]


def assert_same(got, want):
    got = list(got.tolist() if isinstance(got, np.ndarray) else got)
    assert len(got) == len(want)
    for i, (g, w) in enumerate(zip(got, want)):
        assert g == w or (isinstance(w, float) and math.isnan(w) and math.isnan(g)), (i, g, w)


def lengths(rng):
    return rng.choice((0, 1, 2, 5, 16, 30) + BLOCK_EDGE_LENGTHS)


def object_alphabet(kind):
    nans = [float("nan") for _ in range(3)]
    return {
        "letters": list("abcde"),
        "ints": list(range(250, 262)) + [-1, 2**70],
        "mixed": [1, 1.0, True, 2, "ab", "a", (1, 2), b"x", EqualHash(1), EqualHash(2), *nans],
        "words": [f"w{i}" for i in range(40)],
        "many": None,  # ints below 100,000: wide numbers, sparse masks when long
    }[kind]


def random_list(rng, kind, n):
    alphabet = object_alphabet(kind)
    if alphabet is None:
        return [rng.randrange(100_000) for _ in range(n)]
    return [rng.choice(alphabet) for _ in range(n)]


def edited(rng, items, alphabet_kind):
    out = list(items)
    for _ in range(rng.randrange(0, 4)):
        extra = random_list(rng, alphabet_kind, 1)
        pos = rng.randrange(len(out) + 1)
        if rng.random() < 0.5 or not out:
            out[pos:pos] = extra
        else:
            out[min(pos, len(out) - 1)] = extra[0]
    return out


def object_case(seed, kind, count=40):
    rng = random.Random(seed)
    query = random_list(rng, kind, lengths(rng))
    targets = []
    for _ in range(count):
        if query and rng.random() < 0.4:
            target = edited(rng, query, kind)
        else:
            target = random_list(rng, kind, lengths(rng))
        targets.append(tuple(target) if rng.random() < 0.3 else target)
    return query, targets


@pytest.mark.parametrize("kind", ["letters", "ints", "mixed", "words", "many"])
@pytest.mark.parametrize(("batch", "pair", "kwargs"), METRICS, ids=METRIC_IDS)
def test_object_batches_equal_the_pairs(kind, batch, pair, kwargs):
    for seed in range(6):
        query, targets = object_case(seed, kind)
        assert_same(batch(query, targets, **kwargs), pair_answers(pair, query, targets, kwargs))


# A list query against text targets, and text queries against other text:
# str of every storage kind (one, two and four bytes), bytes, and lists of
# their items.
TEXTS = {
    "latin": "abcde ",
    "latin1": "àéîõü ab",
    "cyrillic": "абвгде ab",
    "page_edges": "\u0400\u04ff\u00ff\u0100a",  # the first and last codes of two pages
    "cyrillic_edges": "\u0400\u04ffa",  # one page besides Latin: a table
    "greek_cyrillic": "αβγабв",  # two pages besides Latin: the hash map
    "emoji": "😀😁😂ab",
    "cjk": "漢字かな ab",
}


def random_text(rng, alphabet, n):
    return "".join(rng.choice(alphabet) for _ in range(n))


def text_targets(rng, query_text):
    out = []
    for name in TEXTS:
        for n in (0, 1, 5, 20, 64, 65, 130):
            base = query_text[: max(1, n)] if rng.random() < 0.3 else random_text(rng, TEXTS[name], n)
            out.append(base)
            out.append(list(base))
    out.append(b"abc de")
    out.append(b"")
    return out


@pytest.mark.parametrize("query_kind", sorted(TEXTS))
@pytest.mark.parametrize("as_list", [False, True], ids=["str-query", "list-query"])
@pytest.mark.parametrize(("batch", "pair", "kwargs"), METRICS, ids=METRIC_IDS)
def test_text_and_list_queries_against_every_storage(query_kind, as_list, batch, pair, kwargs):
    rng = random.Random(hash(query_kind) % 1000)
    for n in (1, 16, 64, 65, 200, 5000):
        text = random_text(rng, TEXTS[query_kind], n)
        query = list(text) if as_list else text
        targets = text_targets(rng, text)
        if not as_list:
            # A str query refuses bytes targets, as the pair does.
            targets = [t for t in targets if not isinstance(t, bytes)]
        assert_same(batch(query, targets, **kwargs), pair_answers(pair, query, targets, kwargs))


def test_bytes_and_byte_lists_against_a_list_query():
    rng = random.Random(5)
    query = [rng.randrange(256) for _ in range(70)]
    targets = [bytes(rng.randrange(256) for _ in range(n)) for n in (0, 3, 64, 65, 140)]
    targets += [bytes(query[:40]), list(bytes(query[10:])), bytearray()[:0] or b"\x00\xff"]
    for batch, pair, kwargs in METRICS:
        assert_same(batch(query, targets, **kwargs), pair_answers(pair, query, targets, kwargs))


@pytest.mark.parametrize("kind", ["letters", "mixed", "many"])
def test_hamming_batches_equal_the_pairs(kind):
    rng = random.Random(11)
    for n in (0, 1, 7, 64, 65, 129):
        query = random_list(rng, kind, n)
        targets = [random_list(rng, kind, n) for _ in range(10)] + [list(query), tuple(query)]
        if kind == "letters":
            targets.append("".join(random_list(rng, kind, n)))
        assert_same(_swar.hamming_scores(query, targets), [_swar.hamming_score(query, t) for t in targets])
        assert_same(
            _swar.hamming_normalized_scores(query, targets),
            [_swar.hamming_normalized_score(query, t) for t in targets],
        )


def test_long_queries_of_few_and_many_distinct_items():
    # Dense masks of the whole query, the sparse layout (each pair builds its
    # own), and the byte table past 64 words.
    rng = random.Random(3)
    for alphabet in (4, 300, 100_000):
        query = [rng.randrange(alphabet) for _ in range(6000)]
        targets = [query[100:], query[:3000] + [rng.randrange(alphabet)] + query[3000:], [1, 2, 3], []]
        for batch, pair, kwargs in METRICS:
            if batch is _swar.true_damerau_levenshtein_scores or "true_damerau" in batch.__name__:
                continue  # quadratic table: too slow at this length
            assert_same(batch(query, targets, **kwargs), pair_answers(pair, query, targets, kwargs))


SCORER_PAIRS = {
    Scorer.LEVENSHTEIN: _swar.levenshtein_score,
    Scorer.LEVENSHTEIN_NORMALIZED: _swar.levenshtein_normalized_score,
    Scorer.DAMERAU_LEVENSHTEIN: _swar.damerau_levenshtein_score,
    Scorer.DAMERAU_LEVENSHTEIN_NORMALIZED: _swar.damerau_levenshtein_normalized_score,
    Scorer.JARO: _swar.jaro_similarity,
    Scorer.JARO_WINKLER: _swar.jaro_winkler_similarity,
    Scorer.INDEL: _swar.indel_score,
    Scorer.INDEL_NORMALIZED: _swar.indel_normalized_score,
    Scorer.TRUE_DAMERAU_LEVENSHTEIN: _swar.true_damerau_levenshtein_score,
    Scorer.TRUE_DAMERAU_LEVENSHTEIN_NORMALIZED: _swar.true_damerau_levenshtein_normalized_score,
}


@pytest.mark.parametrize("kind", ["letters", "mixed", "many"])
@pytest.mark.parametrize("scorer", list(SCORER_PAIRS), ids=lambda s: s.name)
def test_extract_and_the_per_query_search_equal_the_pairs(kind, scorer):
    pair = SCORER_PAIRS[scorer]
    for seed in range(3):
        query, targets = object_case(100 + seed, kind, count=25)
        targets.append("".join(map(str, query))[:20])  # a str target against a list query
        want = pair_answers(pair, query, targets, {})
        listed = _swar.extract(query, targets, scorer=scorer, k=len(targets))
        assert_same([score for _, score, _ in sorted(listed, key=lambda e: e[2])], want)
        if scorer.is_similarity:
            found = _swar.cdist_top_k_one_query(query, targets, scorer=scorer, k=len(targets))
            by_target = {id(t): s for s, t in found}
            assert_same([by_target[id(t)] for t in targets if id(t) in by_target],
                        [w for t, w in zip(targets, want) if id(t) in by_target])
            # Every pair that can score above zero is listed.
            assert len(found) >= sum(1 for w in want if w > 0)


def test_top_k_lists_equal_the_pairs():
    query, targets = object_case(7, "letters", count=60)
    want = pair_answers(_swar.levenshtein_score, query, targets, {})
    top = _swar.levenshtein_top_k(query, targets, k=len(targets))
    assert_same([d for _, d, _ in sorted(top, key=lambda e: e[2])], want)
    sims = pair_answers(_swar.jaro_winkler_similarity, query, targets, {})
    top = _swar.jaro_winkler_top_k(query, targets, k=len(targets))
    assert_same([s for _, s, _ in sorted(top, key=lambda e: e[2])], sims)


class Touchy:
    """Equal hashes; comparing two unequal ones raises."""

    def __init__(self, value):
        self.value = value

    def __hash__(self):
        return 5

    def __eq__(self, other):
        if isinstance(other, Touchy) and other.value != self.value:
            raise RuntimeError("compared two unequal items")
        return isinstance(other, Touchy)


def test_target_items_are_compared_only_with_query_items():
    # Two target items the query lacks are no longer compared with each
    # other: the batch answers where the pair's own numbering raises.
    query = [1, 2]
    target = [Touchy(1), Touchy(2)]
    with pytest.raises(RuntimeError, match="compared two unequal items"):
        _swar.levenshtein_score(query, target)
    assert _swar.levenshtein_scores(query, [target]).tolist() == [2]
    assert _swar.levenshtein_top_k(query, [target], k=1)[0][1] == 2


@pytest.mark.parametrize(("batch", "pair", "kwargs"), METRICS, ids=METRIC_IDS)
def test_comparing_a_target_item_with_a_query_item_still_raises(batch, pair, kwargs):
    query = [Touchy(1), "x"]
    for target in ([Touchy(2)], ["x", Touchy(3)]):
        with pytest.raises(RuntimeError, match="compared two unequal items"):
            pair(query, target, **kwargs)
        with pytest.raises(RuntimeError, match="compared two unequal items"):
            batch(query, [["x"], target], **kwargs)


def test_unhashable_items_raise_as_in_the_pair():
    for query, target in (([1, 2], [[3], 1]), ([[1]], [1])):
        with pytest.raises(TypeError) as pair_error:
            _swar.levenshtein_score(query, target)
        with pytest.raises(TypeError) as batch_error:
            _swar.levenshtein_scores(query, [[1], target])
        assert str(batch_error.value) == str(pair_error.value)


def test_an_item_equal_to_a_str_under_its_hash():
    # A query item that claims equality with the str "ab" (and has its hash)
    # is found by an exact str target item, as the dict finds it.
    class LikeAb:
        def __hash__(self):
            return hash("ab")

        def __eq__(self, other):
            return other == "ab" or isinstance(other, LikeAb)

    query = [LikeAb(), "cd", 300]
    targets = [["ab", "cd"], ["ab", 300, "zz"], [300, 300.0, "cd"], ("ab",)]
    for batch, pair, kwargs in METRICS:
        assert_same(batch(query, targets, **kwargs), pair_answers(pair, query, targets, kwargs))
    assert _swar.levenshtein_scores(query, [["ab", "cd", 300]]).tolist() == [0]


def test_no_targets_reads_nothing_of_the_query():
    class Unreadable:
        def __iter__(self):
            raise AssertionError("query read")

    assert _swar.levenshtein_scores(Unreadable(), []).tolist() == []
    assert _swar.levenshtein_top_k(Unreadable(), [], k=3) == []
