"""Phonetic encoders: codes per second over 100,000 surnames, against jellyfish.

jellyfish has no Double Metaphone; that row is measured against the
``metaphone`` package's ``doublemetaphone`` instead, when it is installed.

Run by hand:  PYTHONPATH=<build>/python python benchmarks/bench_phonetic.py

The names are drawn (seeded, with replacement) from the plain ASCII names
of tests/data/surnames.txt.
Each row times one encoder mapped over the whole list, ours and the peer
in alternating rounds (benchmarks/alternating.py), and prints the best rate
of each side and the median per-round ratio peer time / ours (above 1 means
we are faster).
"""

import random
from pathlib import Path

import veltrocamber as vc
from alternating import alternate

try:
    import jellyfish
except ImportError:  # the table still shows our own rates
    jellyfish = None

try:
    from metaphone import doublemetaphone
except ImportError:
    doublemetaphone = None

NAME_COUNT = 100_000
ROUNDS = 7


def load_names():
    path = Path(__file__).resolve().parent.parent / "tests" / "data" / "surnames.txt"
    lines = (line.strip() for line in path.read_text(encoding="utf-8").splitlines())
    # Plain ASCII names only: jellyfish's Match Rating functions refuse others.
    pool = [name for name in lines if name.isascii() and name.isalpha()]
    rng = random.Random(20261210)
    return [rng.choice(pool) for _ in range(NAME_COUNT)]


def mapped(fn, *columns):
    """One pass of fn over the names (or over pairs of them)."""
    def run():
        for _ in map(fn, *columns):
            pass
    return run


def peer(name):
    """A jellyfish function by name, or a peer function given as itself."""
    if callable(name):
        return name
    return getattr(jellyfish, name, None) if jellyfish is not None else None


# (label, ours, jellyfish's function name or None). One-argument encoders.
ENCODERS = [
    ("soundex", vc.soundex, "soundex"),
    ("metaphone", vc.metaphone, "metaphone"),
    ("metaphone variant=1", lambda s: vc.metaphone(s, variant=1), None),
    ("nysiis", vc.nysiis, "nysiis"),
    ("match_rating_codex", vc.match_rating_codex, "match_rating_codex"),
    ("caverphone", vc.caverphone, None),
    ("double_metaphone *", vc.double_metaphone, doublemetaphone),
]

# Two-argument functions, timed over (name, next name) pairs.
PAIRS = [
    ("soundex_equal", vc.soundex_equal, None),
    ("metaphone_equal", vc.metaphone_equal, None),
    ("nysiis_equal", vc.nysiis_equal, None),
    # Not the same rule as ours, but the same amount of work per pair.
    ("match_rating_compare", vc.match_rating_compare, "match_rating_comparison"),
]


def main():
    names = load_names()
    shifted = names[1:] + names[:1]
    print(f"{NAME_COUNT} surnames, best of {ROUNDS} alternating rounds; rates in million codes per second; "
          "ratio = median per-round peer time / ours")
    print("* peer: the metaphone package (jellyfish has no Double Metaphone)")
    print(f"{'function':<24}{'veltrocamber':>14}{'jellyfish':>12}{'ratio':>9}")
    rows = [(label, f, p, (names,)) for label, f, p in ENCODERS] + \
        [(label, f, p, (names, shifted)) for label, f, p in PAIRS]
    for label, ours_fn, peer_name, columns in rows:
        theirs_fn = peer(peer_name) if peer_name else None
        peers = [] if theirs_fn is None else [("peer", mapped(theirs_fn, *columns))]
        timing = alternate(mapped(ours_fn, *columns), peers, rounds=ROUNDS)
        ours = NAME_COUNT / timing.ours
        if theirs_fn is None:
            print(f"{label:<24}{ours / 1e6:>14.2f}{'-':>12}{'-':>9}")
            continue
        theirs = NAME_COUNT / timing.peers["peer"]
        print(f"{label:<24}{ours / 1e6:>14.2f}{theirs / 1e6:>12.2f}{timing.ratios['peer']:>8.2f}x")


if __name__ == "__main__":
    main()
