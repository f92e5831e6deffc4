"""Alignment score benchmark: veltrocamber against parasail, measured in one run.

Run by hand from a build (PYTHONPATH=<build>/python python benchmarks/bench_align.py).
Times are CPU seconds of this process (the machine may be shared). Every
row with a peer times ours and the peers in alternating rounds
(benchmarks/alternating.py): the best of 7 rounds of each side, and the
median per-round ratio peer time / ours; above 1 means veltrocamber is
faster. (The protein section keeps its own best-of-rounds timing.)

Cases, each for a DNA and a 20-letter alphabet, local and global, linear
and affine gaps:
  - one query of 30 against 10,000 targets of 30-60 (per-call and batch
    overhead): our batch functions (smith_waterman_farrar_scores among
    them, as "farrar") against a Python loop over parasail, and the local
    scores again with the query as a list of letters (ours only);
  - one pair of 500 x 500 and one of 2,000 x 2,000.
Peers: parasail's striped 16-bit functions (sw_striped_16 / nw_striped_16)
and its plain scalar ones (sw / nw), with the same scoring (parasail takes
positive penalties; a gap of k symbols costs open + (k-1) * extend).
Then the striped Smith-Waterman scores and the prepared score objects:
  - pairs of 30 x 60 and 2,000 x 2,000 scored again and again through
    _smith_waterman_farrar_score_prepared (linear gaps) and
    _smith_waterman_affine_score_prepared (affine gaps), against
    smith_waterman_farrar_score on the same pair and against parasail's
    profile reuse (profile_create_16 once, sw_striped_profile_16 per call);
Then cell updates per second of our striped kernels per lane width (through
the test hooks, one profile run many times) and of the width-64 kernels.
Then substitution-matrix mode with BLOSUM62 and gaps -11/-1 against parasail
with its blosum62: the 30 x 10,000 batch (smith_waterman_affine_scores_matrix
against Python loops of sw_striped_16 and sw), single pairs of 500 x 500 and
2,000 x 2,000 against both, and smith_waterman_affine_path_info_matrix at
2,000 x 2,000 against sw_trace_striped_16 (time, and peak memory measured in
a fresh process each).

Last, proteins of typical lengths (100, 300 and 1,000 residues, uniformly
random letters), each length related (each target a copy of the query with
about 10 % edits: substitutions, insertions, deletions) and unrelated (two
random sequences), local and global with gaps -11/-1: one pair, and one query
against 200 targets of the same length; then one query of 300 against 200
unrelated targets of 250-350. Each row times in alternating rounds (best of
seven) the substitution-matrix function under BLOSUM62 (sequences encoded
before timing), the token function under match 5, mismatch -4 on the letters,
and parasail's striped 16-bit function with its blosum62 (a Python loop of it
for the batches), and prints the median per-round ratio matrix time / token
time and parasail's time over each of ours.

`python benchmarks/bench_align.py matrix` runs the substitution-matrix
section (BLOSUM62 against parasail's blosum62) only;
`python benchmarks/bench_align.py proteins` runs only the protein section;
`python benchmarks/bench_align.py long` runs only the single pairs of
500 x 500 and 2,000 x 2,000;
`python benchmarks/bench_align.py global-lanes` runs only the global affine
pairs (2,000 x 2,000 protein 5/-4/-11/-1, 2,000 and 4,000 DNA 2/-3/-5/-2),
automatic width against each width given, and parasail's nw_striped_16;
`python benchmarks/bench_align.py related-lanes` runs only the related protein
pairs (10 % edits) of 6,000 to 8,000, local affine 5/-4/-11/-1, whose score
fits 16-bit lanes while their bound passes them from 6,554 on: no width
against width=32 and width=64;
`python benchmarks/bench_align.py batch` runs only the 30 x 10,000 batch rows;
`python benchmarks/bench_align.py prepared` runs only the prepared-object rows
with no width given: one 300 x 300 pair (protein 5/-4/-11/-1,
DNA 1/-1/-3/-1) re-scored through _smith_waterman_affine_score_prepared
against the one-shot smith_waterman_score; and 5,000 objects (one query of
300 against 5,000 targets of 100-500), each prepared and scored once,
against the batch over the same targets: the local affine object against
smith_waterman_scores, the linear Farrar object (gap -4 protein, -2 DNA)
against smith_waterman_farrar_scores and smith_waterman_scores, the global
affine object against needleman_wunsch_scores;
`python benchmarks/bench_align.py lanes` runs only the lane-width rows: one
5,000 x 5,000 protein pair, local affine (5/-4/-11/-1), automatic width and
each width given, against parasail's sw_striped_16; and the striped 8- and
16-bit kernels on 1,000 x 1,000 DNA (1/-1/-3/-1) through the test hooks; and the
score pass of the Smith-Waterman CIGAR on a related and an unrelated 1,000 x 1,000
DNA pair (2/-1/-3/-1). Best of five or more.
"""

import random
import subprocess
import sys
import time

import veltrocamber as vc
from alternating import alternate, calls_for, fmt_time, report
from veltrocamber import _swar

try:
    import parasail
except ImportError:  # the ratios need it; our own figures do not
    parasail = None

try:
    from veltrocamber import _testhooks
except ImportError:
    _testhooks = None

ALPHABETS = {
    # name: (letters, match, mismatch, linear gap, affine open, affine extend)
    "dna": ("ACGT", 2, -3, -2, -5, -2),
    "protein": ("ACDEFGHIKLMNPQRSTVWY", 3, -1, -2, -5, -1),
}


def cpu_time(fn, min_time=0.2, rounds=3):
    """Best CPU seconds per call of fn over a few rounds."""
    best = float("inf")
    for _ in range(rounds):
        calls = 0
        start = time.process_time()
        while True:
            fn()
            calls += 1
            elapsed = time.process_time() - start
            if elapsed >= min_time:
                break
        best = min(best, elapsed / calls)
    return best


ROUNDS = 7


def cpu_alternate(ours, others, min_time=0.2, rounds=ROUNDS):
    """Ours against `others` ((name, fn) pairs) in alternating rounds of CPU
    time, each round long enough (`min_time` for ours) for the clock."""
    return alternate(ours, others, number=calls_for(ours, min_time, time.process_time), rounds=rounds,
                     clock=time.process_time)


def versus(timing):
    """The peers' cells of a row: best time and median per-round ratio."""
    return "   ".join(f"{name} {fmt_time(best)} x{timing.ratios[name]:6.2f}" for name, best in timing.peers.items())


def random_text(rng, letters, n):
    return "".join(rng.choice(letters) for _ in range(n))


# "farrar" is the local score through smith_waterman_farrar_score(s).
def ours(kind, batch):
    if batch:
        return {"local": vc.smith_waterman_scores, "global": vc.needleman_wunsch_scores,
                "farrar": vc.smith_waterman_farrar_scores}[kind]
    return {"local": vc.smith_waterman_score, "global": vc.needleman_wunsch_score,
            "farrar": vc.smith_waterman_farrar_score}[kind]


def peer(kind, striped):
    local = kind != "global"
    if striped:
        return parasail.sw_striped_16 if local else parasail.nw_striped_16
    return parasail.sw if local else parasail.nw


def scoring(alphabet, affine):
    letters, match, mismatch, gap, gap_open, gap_extend = ALPHABETS[alphabet]
    if not affine:
        gap_open = gap_extend = gap
    keywords = dict(match_score=match, mismatch_score=mismatch, gap_open_score=gap_open, gap_extend_score=gap_extend)
    return letters, keywords, (-gap_open, -gap_extend, match, mismatch)


def row(label, timing, cells):
    print(f"{label:44s} {timing.ours * 1e3:10.3f} ms {cells / timing.ours / 1e9:7.3f} GCUPS   {versus(timing)}",
          flush=True)


def check(a, b, label):
    if a != b:
        print(f"  !! {label}: scores differ ({a} vs {b})")


def bench_batch():
    print(f"\n== one query of 30 against 10,000 targets of 30-60 (best of {ROUNDS} alternating rounds; "
          "x = peer time / ours) ==")
    for alphabet in ALPHABETS:
        rng = random.Random(1)
        for affine in (False, True):
            letters, keywords, (p_open, p_extend, match, mismatch) = scoring(alphabet, affine)
            query = random_text(rng, letters, 30)
            targets = [random_text(rng, letters, rng.randint(30, 60)) for _ in range(10_000)]
            cells = 30 * sum(len(t) for t in targets)
            for kind in ("local", "global", "farrar"):
                label = f"{alphabet:8s} {kind:6s} {'affine' if affine else 'linear'}"
                fn = ours(kind, True)
                peers = []
                if parasail is not None:
                    matrix = parasail.matrix_create(letters, match, mismatch)
                    striped, scalar = peer(kind, True), peer(kind, False)
                    check(list(fn(query, targets[:200], **keywords)),
                          [scalar(query, t, p_open, p_extend, matrix).score for t in targets[:200]], label)
                    peers = [("striped16", lambda: [striped(query, t, p_open, p_extend, matrix).score
                                                    for t in targets]),
                             ("scalar", lambda: [scalar(query, t, p_open, p_extend, matrix).score for t in targets])]
                row(label, cpu_alternate(lambda: fn(query, targets, **keywords), peers), cells)
            # The query as a list of letters: the token path (each pair's
            # items numbered afresh), with the query read once per call.
            tokens = list(query)
            fn = ours("local", True)
            check(list(fn(tokens, targets[:200], **keywords)), list(fn(query, targets[:200], **keywords)), "tokens")
            label = f"{alphabet:8s} local  {'affine' if affine else 'linear'} list query"
            row(label, cpu_alternate(lambda: fn(tokens, targets, **keywords),
                                     [("str query", lambda: fn(query, targets, **keywords))]), cells)


def bench_long():
    for n in (500, 2000):
        print(f"\n== one pair of {n} x {n} (best of {ROUNDS} alternating rounds; x = peer time / ours) ==")
        for alphabet in ALPHABETS:
            rng = random.Random(n)
            for affine in (False, True):
                letters, keywords, (p_open, p_extend, match, mismatch) = scoring(alphabet, affine)
                query = random_text(rng, letters, n)
                target = query[: n // 2] + random_text(rng, letters, n // 10) + query[n // 2 + n // 10:]
                for kind in ("local", "global"):
                    label = f"{alphabet:8s} {kind:6s} {'affine' if affine else 'linear'}"
                    fn = ours(kind, False)
                    peers = []
                    if parasail is not None:
                        matrix = parasail.matrix_create(letters, match, mismatch)
                        striped, scalar = peer(kind, True), peer(kind, False)
                        check(fn(query, target, **keywords), scalar(query, target, p_open, p_extend, matrix).score,
                              label)
                        peers = [("striped16", lambda: striped(query, target, p_open, p_extend, matrix).score),
                                 ("scalar", lambda: scalar(query, target, p_open, p_extend, matrix).score)]
                    row(label, cpu_alternate(lambda: fn(query, target, **keywords), peers), n * n)


def bench_prepared():
    print(f"\n== prepared striped scores, one pair scored again and again (best of {ROUNDS} alternating rounds; "
          "x = other time / prepared) ==")
    for qlen, tlen in ((30, 60), (2000, 2000)):
        for alphabet in ALPHABETS:
            rng = random.Random(qlen + tlen)
            for affine in (False, True):
                letters, keywords, (p_open, p_extend, match, mismatch) = scoring(alphabet, affine)
                query = random_text(rng, letters, qlen)
                target = query[: qlen // 2] + random_text(rng, letters, tlen - qlen // 2)
                if affine:
                    prepared = _swar._prepare_smith_waterman_affine_score(query, target, **keywords)
                    score = _swar._smith_waterman_affine_score_prepared
                else:
                    prepared = _swar._prepare_smith_waterman_farrar_score(query, target, **keywords)
                    score = _swar._smith_waterman_farrar_score_prepared
                label = f"{qlen}x{tlen} {alphabet:8s} {'affine' if affine else 'linear'}"
                others = [("one-shot", lambda: vc.smith_waterman_farrar_score(query, target, **keywords))]
                if parasail is not None:
                    matrix = parasail.matrix_create(letters, match, mismatch)
                    profile = parasail.profile_create_16(query, matrix)
                    check(score(prepared), parasail.sw(query, target, p_open, p_extend, matrix).score, label)
                    others.append(("parasail profile", lambda: parasail.sw_striped_profile_16(
                        profile, target, p_open, p_extend).score))
                timing = cpu_alternate(lambda: score(prepared), others)
                print(f"{label:32s} prepared {fmt_time(timing.ours):>9}   {versus(timing)}", flush=True)


PREPARED_ROWS = {
    # name: (letters, match, mismatch, affine open, affine extend, linear gap)
    "protein": ("ACDEFGHIKLMNPQRSTVWY", 5, -4, -11, -1, -4),
    "dna": ("ACGT", 1, -1, -3, -1, -2),
}


def bench_prepared_rows():
    print(f"\n== prepared objects, no width: one 300 x 300 pair re-scored (best of {ROUNDS} alternating rounds; "
          "x = one-shot / prepared) ==")
    for name, (letters, match, mismatch, gap_open, gap_extend, _) in PREPARED_ROWS.items():
        rng = random.Random(300)
        q, t = random_text(rng, letters, 300), random_text(rng, letters, 300)
        keywords = dict(match_score=match, mismatch_score=mismatch, gap_open_score=gap_open,
                        gap_extend_score=gap_extend)
        prepared = _swar._prepare_smith_waterman_affine_score(q, t, **keywords)
        check(_swar._smith_waterman_affine_score_prepared(prepared), vc.smith_waterman_score(q, t, **keywords), name)
        timing = cpu_alternate(lambda: _swar._smith_waterman_affine_score_prepared(prepared),
                               [("smith_waterman_score", lambda: vc.smith_waterman_score(q, t, **keywords))])
        print(f"{name:8s} prepared {fmt_time(timing.ours):>9}   {versus(timing)}", flush=True)
    print(f"\n== 5,000 prepared objects, each prepared and scored once, against the batch (best of {ROUNDS} "
          "alternating rounds; x = objects / batch) ==")
    for name, (letters, match, mismatch, gap_open, gap_extend, gap) in PREPARED_ROWS.items():
        rng = random.Random(5000)
        q = random_text(rng, letters, 300)
        targets = [random_text(rng, letters, rng.randint(100, 500)) for _ in range(5000)]
        affine = dict(match_score=match, mismatch_score=mismatch, gap_open_score=gap_open,
                      gap_extend_score=gap_extend)
        linear = dict(match_score=match, mismatch_score=mismatch, gap_score=gap)
        cases = [
            ("local affine", _swar._prepare_smith_waterman_affine_score, _swar._smith_waterman_affine_score_prepared,
             affine, [("smith_waterman_scores", vc.smith_waterman_scores)]),
            ("Farrar linear", _swar._prepare_smith_waterman_farrar_score,
             _swar._smith_waterman_farrar_score_prepared, linear,
             [("smith_waterman_farrar_scores", vc.smith_waterman_farrar_scores),
              ("smith_waterman_scores", vc.smith_waterman_scores)]),
            ("global affine", _swar._prepare_needleman_wunsch_affine_score,
             _swar._needleman_wunsch_affine_score_prepared, affine,
             [("needleman_wunsch_scores", vc.needleman_wunsch_scores)]),
        ]
        for label, prepare, score, keywords, batches in cases:
            def objects():
                return [score(prepare(q, t, **keywords)) for t in targets]

            check(objects(), batches[0][1](q, targets, **keywords).tolist(), f"{name} {label}")
            # The batch is "ours" here, so that the ratio reads objects / batch.
            for batch_name, batch in batches:
                timing = cpu_alternate(lambda: batch(q, targets, **keywords), [("objects", objects)], min_time=0.05)
                print(f"{name:8s} {label:14s} {batch_name} {fmt_time(timing.ours):>9}   {versus(timing)}",
                      flush=True)


def bench_lanes():
    print("\n== cell updates per second by lane width (DNA, match 1, mismatch -1) ==")
    rng = random.Random(3)
    if _testhooks is not None:
        # 8-bit lanes hold bounds below 128 only: 64 x 63 symbols with unit values.
        for width, n in ((8, 64), (16, 2000), (32, 2000)):
            q = list(random_text(rng, "ACGT", n).encode())
            t = list(random_text(rng, "ACGT", n - 1).encode())
            repeats = max(1, 20_000_000 // (n * n))
            for kind, gap_open, gap_extend in (("local_affine", -3, -1), ("global_affine", -3, -1),
                                               ("local_linear", -1, -1)):
                seconds = cpu_time(lambda: _testhooks.striped_repeat(kind, width, q, t, 1, -1, gap_open, gap_extend,
                                                                     repeats), rounds=2)
                print(f"striped {width:2d}-bit lanes  {kind:14s} {len(q) * len(t) * repeats / seconds / 1e9:7.3f} GCUPS")
    else:
        print("(the striped per-lane figures need the _testhooks module)")
    q, t = random_text(rng, "ACGT", 2000), random_text(rng, "ACGT", 2000)
    for label, fn, keywords in (
        ("width 64 local affine (wide scalar)", vc.smith_waterman_score, dict(gap_open_score=-3, gap_extend_score=-1)),
        ("width 64 global affine (wide scalar)", vc.needleman_wunsch_score,
         dict(gap_open_score=-3, gap_extend_score=-1)),
        ("width 64 local linear (scalar)", vc.smith_waterman_score, dict(gap_score=-1)),
    ):
        seconds = cpu_time(lambda: fn(q, t, match_score=1, mismatch_score=-1, width=64, **keywords), rounds=2)
        print(f"{label:40s} {2000 * 2000 / seconds / 1e9:7.3f} GCUPS")


PROTEIN = "ARNDCQEGHILKMFPSTWYV"


def matrix_row(label, timing):
    print(f"{label:44s} {timing.ours * 1e3:10.3f} ms   {versus(timing)}", flush=True)


def peak_rss_mib(setup, call):
    """Peak resident memory that `call` adds, in a fresh interpreter after
    `setup` (Linux: the high-water mark is reset just before the call)."""
    code = (
        setup + "\n"
        "def status(key):\n"
        "    for line in open('/proc/self/status'):\n"
        "        if line.startswith(key):\n"
        "            return int(line.split()[1])\n"
        "open('/proc/self/clear_refs', 'w').write('5')\n"
        "before = status('VmRSS:')\n" + call + "\n"
        "print(status('VmHWM:') - before)"
    )
    out = subprocess.run([sys.executable, "-c", code], check=True, capture_output=True, text=True).stdout
    return int(out.split()[-1]) / 1024


def bench_matrix():
    m = vc.SubstitutionMatrix.blosum62()
    buf, stride = m.buffer, m.stride
    print(f"\n== substitution matrix (BLOSUM62, gaps -11/-1): one query of 30 against 10,000 targets of 30-60 "
          f"(best of {ROUNDS} alternating rounds; x = peer time / ours) ==")
    rng = random.Random(62)
    query = random_text(rng, PROTEIN, 30)
    targets = [random_text(rng, PROTEIN, rng.randint(30, 60)) for _ in range(10_000)]
    q_codes, t_codes = m.encode(query), [m.encode(t) for t in targets]
    if parasail is None:
        timing = cpu_alternate(lambda: vc.smith_waterman_affine_scores_matrix(q_codes, t_codes, buf, stride, -11, -1),
                               [])
        print(f"smith_waterman_affine_scores_matrix {timing.ours * 1e3:.3f} ms (parasail not installed)")
        return
    pm = parasail.blosum62
    check(vc.smith_waterman_affine_scores_matrix(q_codes, t_codes[:300], buf, stride, -11, -1),
          [parasail.sw(query, t, 11, 1, pm).score for t in targets[:300]], "batch")
    matrix_row("smith_waterman_affine_scores_matrix", cpu_alternate(
        lambda: vc.smith_waterman_affine_scores_matrix(q_codes, t_codes, buf, stride, -11, -1),
        [("sw_striped_16 loop", lambda: [parasail.sw_striped_16(query, t, 11, 1, pm).score for t in targets]),
         ("sw loop", lambda: [parasail.sw(query, t, 11, 1, pm).score for t in targets])]))
    for n in (500, 2000):
        print(f"\n== substitution matrix: one pair of {n} x {n} ==")
        rng = random.Random(n)
        q = random_text(rng, PROTEIN, n)
        t = q[: n // 2] + random_text(rng, PROTEIN, n // 10) + q[n // 2 + n // 10:]
        qc, tc = m.encode(q), m.encode(t)
        for name, fn, peer_fns in (
            ("smith_waterman_affine_score_matrix", vc.smith_waterman_affine_score_matrix,
             (("sw_striped_16", parasail.sw_striped_16), ("sw", parasail.sw))),
            ("needleman_wunsch_affine_score_matrix", vc.needleman_wunsch_affine_score_matrix,
             (("nw_striped_16", parasail.nw_striped_16), ("nw", parasail.nw))),
        ):
            peers = [(label, lambda peer_fn=peer_fn: peer_fn(q, t, 11, 1, pm).score) for label, peer_fn in peer_fns]
            check(fn(qc, tc, buf, stride, -11, -1), peer_fns[-1][1](q, t, 11, 1, pm).score, name)
            matrix_row(name, cpu_alternate(lambda: fn(qc, tc, buf, stride, -11, -1), peers))
    print("\n== substitution matrix: smith_waterman_affine_path_info_matrix, 2,000 x 2,000 ==")
    rng = random.Random(2000)
    q = random_text(rng, PROTEIN, 2000)
    t = q[:1000] + random_text(rng, PROTEIN, 200) + q[1200:]
    qc, tc = m.encode(q), m.encode(t)
    check(vc.smith_waterman_affine_path_info_matrix(qc, tc, buf, stride, -11, -1).score,
          parasail.sw_trace_striped_16(q, t, 11, 1, pm).score, "path")
    matrix_row("smith_waterman_affine_path_info_matrix", cpu_alternate(
        lambda: vc.smith_waterman_affine_path_info_matrix(qc, tc, buf, stride, -11, -1),
        [("sw_trace_striped_16 + cigar", lambda: parasail.sw_trace_striped_16(q, t, 11, 1, pm).cigar)]))
    setup = (f"import random, veltrocamber as vc, parasail\nrng = random.Random(2000)\n"
             f"q = ''.join(rng.choice({PROTEIN!r}) for _ in range(2000))\n"
             f"t = q[:1000] + ''.join(rng.choice({PROTEIN!r}) for _ in range(200)) + q[1200:]\n"
             f"m = vc.SubstitutionMatrix.blosum62()\nqc, tc = m.encode(q), m.encode(t)")
    ours_mib = peak_rss_mib(setup, "vc.smith_waterman_affine_path_info_matrix(qc, tc, m.buffer, m.stride, -11, -1)")
    peer_mib = peak_rss_mib(setup, "parasail.sw_trace_striped_16(q, t, 11, 1, parasail.blosum62).cigar")
    print(f"peak memory added: ours {ours_mib:.1f} MiB, sw_trace_striped_16 {peer_mib:.1f} MiB")


PROTEIN_LENGTHS = (100, 300, 1000)
PROTEIN_TARGETS = 200
PROTEIN_ROUNDS = 7
# The match/mismatch scoring the token functions take where a table is not
# needed (BLOSUM62's diagonal averages about 5, its off-diagonal about -1).
TOKEN_PROTEIN = dict(match_score=5, mismatch_score=-4, gap_open_score=-11, gap_extend_score=-1)


def calls_per_round(fn, seconds=0.05):
    """Calls of fn that take about `seconds` (at least one), from one timed call."""
    start = time.perf_counter()
    fn()
    return max(1, round(seconds / max(time.perf_counter() - start, 1e-7)))


def protein_row(label, timing, cells):
    """The matrix function's best time and GCUPS, the token function's best
    and the median per-round matrix / token ratio, and parasail's best with
    its time over the matrix function's (median per round) and over the
    token function's (the two medians divided)."""
    token = timing.ratio("token")
    cells_text = [f"{label:<34}", f"matrix {fmt_time(timing.ours):>9} {cells / timing.ours / 1e9:5.2f} GCUPS",
                  f"token {fmt_time(timing.peers['token']):>9}", f"matrix/token {1 / token:5.2f}"]
    if "parasail" in timing.peers:
        parasail_ratio = timing.ratio("parasail")
        cells_text.append(f"parasail {fmt_time(timing.peers['parasail']):>9} "
                          f"/matrix x{parasail_ratio:5.2f} /token x{parasail_ratio / token:5.2f}")
    print("  ".join(cells_text), flush=True)


def bench_proteins(rounds=PROTEIN_ROUNDS):
    # Proteins of typical lengths, each case related (10 % edits) and
    # unrelated: one pair, and one query against 200 targets of its length;
    # then one of 300 against 200 unrelated ones of 250-350. Each row times,
    # in alternating rounds on the same pairs, the substitution-matrix
    # function under BLOSUM62 with gaps -11/-1 (indices encoded before
    # timing), the token function under 5/-4/-11/-1 on the letters, and
    # parasail's striped 16-bit function with its blosum62 (for a batch, a
    # Python loop of it).
    print(f"\n== proteins, gaps -11/-1: BLOSUM62 through the matrix functions, 5/-4 through the token functions, "
          f"parasail's striped 16-bit functions with blosum62 (alternating, best of {rounds}; matrix/token = median "
          f"per-round time ratio, parasail /matrix and /token = parasail's time over ours) ==")
    blosum = vc.SubstitutionMatrix.blosum62()
    buf, stride = blosum.buffer, blosum.stride
    pm = parasail and parasail.blosum62

    def rows(query, target, targets):
        qc, tc, tcs = blosum.encode(query), blosum.encode(target), [blosum.encode(t) for t in targets]
        pair_cells, batch_cells = len(query) * len(target), len(query) * sum(map(len, targets))
        for local in (True, False):
            side = "sw" if local else "nw"
            matrix_pair = vc.smith_waterman_affine_score_matrix if local else vc.needleman_wunsch_affine_score_matrix
            matrix_batch = (vc.smith_waterman_affine_scores_matrix if local
                            else vc.needleman_wunsch_affine_scores_matrix)
            token_pair = vc.smith_waterman_score if local else vc.needleman_wunsch_score
            token_batch = vc.smith_waterman_scores if local else vc.needleman_wunsch_scores
            striped = parasail and getattr(parasail, f"{side}_striped_16")
            if parasail is not None:
                scalar = getattr(parasail, side)
                check(matrix_pair(qc, tc, buf, stride, -11, -1), scalar(query, target, 11, 1, pm).score,
                      f"{len(query)} {side} pair")
                check(matrix_batch(qc, tcs[:5], buf, stride, -11, -1),
                      [scalar(query, t, 11, 1, pm).score for t in targets[:5]], f"{len(query)} {side} batch")
            for label, cells, ours_fn, token_fn, peer_fn in (
                (f"{side.upper()} pair", pair_cells,
                 lambda: matrix_pair(qc, tc, buf, stride, -11, -1),
                 lambda: token_pair(query, target, **TOKEN_PROTEIN),
                 striped and (lambda: striped(query, target, 11, 1, pm).score)),
                (f"{side.upper()} 1 x {len(targets)}", batch_cells,
                 lambda: matrix_batch(qc, tcs, buf, stride, -11, -1),
                 lambda: token_batch(query, targets, **TOKEN_PROTEIN),
                 striped and (lambda: [striped(query, t, 11, 1, pm).score for t in targets])),
            ):
                timing = alternate(ours_fn, [("token", token_fn), ("parasail", peer_fn)],
                                   number=calls_per_round(ours_fn), rounds=rounds)
                protein_row(label, timing, cells)

    for n in PROTEIN_LENGTHS:
        for related in (True, False):
            rng = random.Random(2 * n + related)
            query = random_text(rng, PROTEIN, n)

            def partner():
                return edited_copy(rng, query, 0.10, PROTEIN) if related else random_text(rng, PROTEIN, n)

            target = partner()
            targets = [partner() for _ in range(PROTEIN_TARGETS)]
            print(f"\n{n} residues, {'related (10 % edits)' if related else 'unrelated'}")
            rows(query, target, targets)
    rng = random.Random(300_250)
    query = random_text(rng, PROTEIN, 300)
    targets = [random_text(rng, PROTEIN, rng.randint(250, 350)) for _ in range(PROTEIN_TARGETS)]
    print(f"\none of 300 against {PROTEIN_TARGETS} unrelated ones of 250-350 (the pair: the first of them)")
    rows(query, targets[0], targets)


def width_rows(label, fn, q, t, keywords, peer_name, peer_fn):
    """One row per width: automatic, then each width the rule accepts for the
    pair (a narrower one raises ValueError and is skipped), each alternating
    with the peer (x = peer time / ours)."""
    for width in (None, 8, 16, 32, 64):
        extra = {} if width is None else {"width": width}
        try:
            fn(q, t, **keywords, **extra)
        except ValueError:
            continue
        timing = cpu_alternate(lambda: fn(q, t, **keywords, **extra), [] if peer_fn is None else [(peer_name, peer_fn)],
                               min_time=0.5)
        name = "automatic width" if width is None else f"width={width}"
        print(f"{label}, {name:16s} {timing.ours * 1e3:9.2f} ms {len(q) * len(t) / timing.ours / 1e9:7.3f} GCUPS   "
              f"{versus(timing)}", flush=True)


def bench_lane_rows():
    print("\n== one 5,000 x 5,000 protein pair, local affine 5/-4/-11/-1 (GCUPS; ratio = sw_striped_16 / ours) ==")
    rng = random.Random(5000)
    q, t = random_text(rng, PROTEIN, 5000), random_text(rng, PROTEIN, 5000)
    keywords = dict(match_score=5, mismatch_score=-4, gap_open_score=-11, gap_extend_score=-1)
    peer_fn = None
    if parasail is not None:
        matrix = parasail.matrix_create(PROTEIN, 5, -4)
        peer_fn = lambda: parasail.sw_striped_16(q, t, 11, 1, matrix).score  # noqa: E731
        check(vc.smith_waterman_score(q, t, **keywords), parasail.sw(q, t, 11, 1, matrix).score, "5000 protein")
    width_rows("smith_waterman_score", vc.smith_waterman_score, q, t, keywords, "sw_striped_16", peer_fn)
    if _testhooks is None:
        print("(the striped per-lane figures need the _testhooks module)")
        return
    print("\n== striped kernels, 1,000 x 1,000 DNA, local affine 1/-1/-3/-1 (test hooks) ==")
    rng = random.Random(1000)
    a = list(random_text(rng, "ACGT", 1000).encode())
    b = list(random_text(rng, "ACGT", 1000).encode())
    for width in (8, 16):
        seconds = cpu_time(lambda: _testhooks.striped_repeat("local_affine", width, a, b, 1, -1, -3, -1, 20),
                           min_time=0.5, rounds=5)
        print(f"striped {width:2d}-bit lanes, local affine {20e6 / seconds / 1e9:7.3f} GCUPS")
    bench_score_pass_pairs()


def edited_copy(rng, text, rate, letters="ACGT"):
    """text with about rate x len edits: substitutions, insertions, deletions."""
    out = []
    for ch in text:
        r = rng.random()
        if r < rate / 3:
            continue
        if r < 2 * rate / 3:
            out.append(rng.choice(letters))
        elif r < rate:
            out += [ch, rng.choice(letters)]
        else:
            out.append(ch)
    return "".join(out)


def bench_score_pass_pairs():
    # The score pass of the Smith-Waterman CIGAR (the local affine score with
    # its own width) on a related pair, whose best score rises at nearly every
    # column, and on an unrelated one: automatic width and width=16, and the
    # 16-bit striped kernel alone through the test hooks.
    print("\n== score pass, 1,000 x 1,000 DNA, local affine 2/-1/-3/-1: related (10 % edits) and unrelated ==")
    rng = random.Random(11)
    q = random_text(rng, "ACGT", 1000)
    keywords = dict(match_score=2, mismatch_score=-1, gap_open_score=-3, gap_extend_score=-1)
    for label, t in (("related", edited_copy(rng, q, 0.10)), ("unrelated", random_text(rng, "ACGT", 1000))):
        cells = len(q) * len(t)
        score = vc.smith_waterman_score(q, t, **keywords)
        line = f"{label:9s} (score {score:4d})"
        for width in (None, 16):
            extra = {} if width is None else {"width": width}
            seconds = cpu_time(lambda: vc.smith_waterman_score(q, t, **keywords, **extra), min_time=0.3, rounds=5)
            line += f"   {'automatic' if width is None else 'width=16'} {seconds * 1e3:6.3f} ms"
        if _testhooks is not None:
            a, b = list(q.encode()), list(t.encode())
            seconds = cpu_time(lambda: _testhooks.striped_repeat("local_affine", 16, a, b, 2, -1, -3, -1, 5),
                               min_time=0.3, rounds=5) / 5
            line += f"   16-bit kernel {seconds * 1e3:6.3f} ms ({cells / seconds / 1e9:5.3f} GCUPS)"
        print(line)


def bench_related_long_pairs(sizes=(6000, 6500, 7000, 7500, 8000)):
    # Related protein pairs (10 % edits) whose best local score, 5/-4/-11/-1,
    # still fits 16-bit lanes while the pair's provable bound (5 x n) passes
    # them from n = 6,554: no width against width=32 (the lanes the bound
    # picks) and width=64 (the plain wide kernel). Ratios above 1: the
    # automatic width is faster.
    print(f"\n== related protein pairs (10 % edits), local affine 5/-4/-11/-1, n x n (best of {ROUNDS} alternating "
          "rounds; x = that width's time / no width's) ==")
    keywords = dict(match_score=5, mismatch_score=-4, gap_open_score=-11, gap_extend_score=-1)
    for n in sizes:
        rng = random.Random(n)
        q = random_text(rng, PROTEIN, n)
        t = edited_copy(rng, q, 0.10, PROTEIN)
        cells = len(q) * len(t)
        score = vc.smith_waterman_score(q, t, **keywords)
        for width in (32, 64):
            check(vc.smith_waterman_score(q, t, **keywords, width=width), score, f"related {n} width={width}")
        timing = cpu_alternate(lambda: vc.smith_waterman_score(q, t, **keywords),
                               [(f"width={w}", lambda w=w: vc.smith_waterman_score(q, t, **keywords, width=w))
                                for w in (32, 64)], min_time=0.3)
        print(f"n = {n:5d} (score {score:6d})   no width {cells / timing.ours / 1e9:5.3f} GCUPS   "
              + "   ".join(f"{name} {cells / best / 1e9:5.3f} GCUPS x{timing.ratios[name]:5.2f}"
                           for name, best in timing.peers.items()), flush=True)


def bench_global_lanes():
    # With no width given, the global striped kernel may run narrower lanes
    # than the width rule's when the pair's value range fits them.
    print("\n== global affine pairs, automatic width against each width given (ratio = nw_striped_16 / ours) ==")
    cases = [("protein", PROTEIN, 2000, (5, -4, -11, -1)), ("dna", "ACGT", 2000, (2, -3, -5, -2)),
             ("dna", "ACGT", 4000, (2, -3, -5, -2))]
    for name, letters, n, (match, mismatch, gap_open, gap_extend) in cases:
        rng = random.Random(n)
        q = random_text(rng, letters, n)
        t = q[: n // 2] + random_text(rng, letters, n // 10) + q[n // 2 + n // 10:]
        keywords = dict(match_score=match, mismatch_score=mismatch, gap_open_score=gap_open,
                        gap_extend_score=gap_extend)
        peer_fn = None
        if parasail is not None:
            matrix = parasail.matrix_create(letters, match, mismatch)
            peer_fn = (lambda matrix=matrix, gap_open=gap_open, gap_extend=gap_extend, q=q, t=t:
                       parasail.nw_striped_16(q, t, -gap_open, -gap_extend, matrix).score)
            check(vc.needleman_wunsch_score(q, t, **keywords),
                  parasail.nw(q, t, -gap_open, -gap_extend, matrix).score, f"{name} {n} global")
        print(f"{name} {n} x {n}, {match}/{mismatch}/{gap_open}/{gap_extend}")
        width_rows("  needleman_wunsch_score", vc.needleman_wunsch_score, q, t, keywords, "nw_striped_16", peer_fn)


def bench_linear_widths(rounds=7, batch=20):
    """Linear gaps at the automatic width (16-bit scalar cells for these
    lengths) against width=32 and width=64, which give the same answer:
    DNA 2/-3/-2 and protein 3/-1/-2, n of 1,000 and 3,000, local and
    global, one pair and one query against `batch` targets, each with
    targets that are edited copies of the query (10 % edits) and unrelated
    random ones. Ours is the automatic width and the explicit widths are
    the peers, in alternating rounds, best of `rounds`; x = explicit width's
    time / automatic (above 1: the automatic width is faster).
    """

    print(f"\n== linear gaps, automatic width against width=32 and width=64 "
          f"(alternating, best of {rounds}; x = explicit / automatic) ==")
    for alphabet in ("dna", "protein"):
        letters, match, mismatch, gap = ALPHABETS[alphabet][:4]
        keywords = dict(match_score=match, mismatch_score=mismatch, gap_score=gap)
        for n in (1000, 3000):
            for related in (True, False):
                rng = random.Random(n + related)
                query = random_text(rng, letters, n)

                def partner():
                    return edited_copy(rng, query, 0.10, letters) if related else random_text(rng, letters, n)

                target, targets = partner(), [partner() for _ in range(batch)]
                for local in (True, False):
                    for fn, second in (((vc.smith_waterman_score if local else vc.needleman_wunsch_score), target),
                                       ((vc.smith_waterman_scores if local else vc.needleman_wunsch_scores), targets)):
                        def call(width, fn=fn, second=second):
                            extra = {} if width is None else {"width": width}
                            return lambda: fn(query, second, **keywords, **extra)

                        answers = [call(w)() for w in (None, 32, 64)]
                        answers = [a if isinstance(a, int) else list(a) for a in answers]
                        check(answers[0], answers[1], f"{fn.__name__} width=32")
                        check(answers[0], answers[2], f"{fn.__name__} width=64")
                        start = time.perf_counter()
                        call(None)()
                        number = max(1, int(0.15 / max(time.perf_counter() - start, 1e-6)))
                        timing = alternate(call(None), [("width=32", call(32)), ("width=64", call(64))],
                                           number=number, rounds=rounds)
                        label = (f"{alphabet:7s} {n:5d} {'related' if related else 'unrelated':9s} "
                                 f"{fn.__name__}")
                        report(label, timing, width=50)


# One section alone: `python benchmarks/bench_align.py NAME`.
SECTIONS = {
    "lanes": bench_lane_rows,
    "related-lanes": bench_related_long_pairs,
    "global-lanes": bench_global_lanes,
    "prepared": bench_prepared_rows,
    "batch": bench_batch,
    "matrix": bench_matrix,
    "proteins": bench_proteins,
    "long": bench_long,
    "widths": bench_linear_widths,
}


def main():
    if parasail is None:
        print("parasail is not installed: our own figures only")
    if len(sys.argv) == 2 and sys.argv[1] in SECTIONS:
        SECTIONS[sys.argv[1]]()
        return
    bench_batch()
    bench_long()
    bench_prepared()
    bench_prepared_rows()
    bench_lanes()
    bench_lane_rows()
    bench_related_long_pairs()
    bench_global_lanes()
    bench_matrix()
    bench_proteins()


if __name__ == "__main__":
    main()
