"""DTW timings against dtaidistance's C implementation, measured in one run.

    PYTHONPATH=build/dev/python python benchmarks/bench_dtw.py [--repeat N]

dtaidistance answers the square root of the summed squared differences, so
the square root of our l2_squared distance is compared with it; its window
counts shifts strictly below the value, so our radius r is its window r + 1.
Its fast functions take float64 only: the float32 rows give it the same
samples widened to float64. Ours and the peer are timed in alternating rounds (benchmarks/alternating.py):
each side's best of --repeat rounds (7 by default), and the median per-round
ratio peer time / ours (above 1: we are faster). dtaidistance runs
single-threaded (parallel=False) for like with like; its run without pruning
(pairs) and its default parallel matrix (batches) are extra columns.
"""

import argparse
import math

import numpy as np

import veltrocamber as vc
from alternating import alternate, calls_for, report

try:
    from dtaidistance import dtw as peer
except ImportError:  # pragma: no cover
    peer = None


def pair_case(rng, dtype, band, repeat):
    n = 1000
    x, y = rng.standard_normal(n).astype(dtype), rng.standard_normal(n).astype(dtype)
    radius = None if band is None else math.ceil(n * band)
    peers = []
    if peer is not None:
        x64, y64 = x.astype(np.float64), y.astype(np.float64)
        kw = {} if radius is None else {"window": radius + 1}
        got, want = math.sqrt(vc.dtw(x64, y64, window=radius)), peer.distance_fast(x64, y64, **kw)
        assert math.isclose(got, want, rel_tol=1e-9), (got, want)
        peers = [("dtaidistance", lambda: peer.distance_fast(x64, y64, **kw)),
                 ("no pruning", lambda: peer.distance_fast(x64, y64, use_pruning=False, **kw))]
    ours = lambda: vc.dtw(x, y, window=radius)  # noqa: E731
    # A pair takes well under a millisecond: rounds of several calls.
    return alternate(ours, peers, number=calls_for(ours, 0.02), rounds=repeat)


def batch_case(rng, dtype, band, repeat):
    n, count = 256, 10_000
    q = rng.standard_normal(n).astype(dtype)
    targets = [rng.standard_normal(n).astype(dtype) for _ in range(count)]
    window = None if band is None else band
    peers = []
    if peer is not None:
        series = [q.astype(np.float64)] + [t.astype(np.float64) for t in targets]
        radius = None if band is None else math.ceil(n * band)
        kw = {} if radius is None else {"window": radius + 1}
        block = ((0, 1), (1, count + 1))

        def run(parallel):
            return peer.distance_matrix_fast(series, block=block, compact=True, parallel=parallel, **kw)

        got = np.sqrt(vc.dtw_distances(q.astype(np.float64), series[1:], window=window))
        assert np.allclose(got, run(False), rtol=1e-9)
        peers = [("dtaidistance", lambda: run(False)), ("parallel", lambda: run(True))]
    return alternate(lambda: vc.dtw_distances(q, targets, window=window), peers, rounds=repeat)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=7, help="alternating rounds")
    args = parser.parse_args()
    rng = np.random.default_rng(1)
    if peer is None:
        print("dtaidistance is not installed: our timings only")
    print(f"best of {args.repeat} alternating rounds; xN = median per-round peer time / ours")
    for label, case in (("dtw 1000 x 1000", pair_case), ("dtw_distances 256 vs 10,000 x 256", batch_case)):
        for dtype in ("float64", "float32"):
            for band in (None, 0.1):
                report(f"{label} {dtype} {'band 10%' if band else 'no band'}", case(rng, dtype, band, args.repeat),
                       width=52)


if __name__ == "__main__":
    main()
