"""Timing ours against peers in alternating rounds.

On a shared machine the speed of a whole sequential row swings with whatever
else runs (up to 1.7x between runs was seen): timing ours, then every peer,
then ours again, round after round, exposes each side to the same load.
Each side reports its best round; the ratio reported for a peer is the
median over rounds of (peer time / ours) in that round, so above 1 means we
are faster.
"""

import statistics
import time
from dataclasses import dataclass, field


@dataclass
class Alternated:
    ours: float  # best seconds per call
    peers: dict = field(default_factory=dict)  # name -> best seconds per call
    ratios: dict = field(default_factory=dict)  # name -> median of peer / ours per round

    def ratio(self, name):
        return self.ratios[name]


def _once(fn, number, clock):
    start = clock()
    for _ in range(number):
        fn()
    return (clock() - start) / number


def alternate(ours, peers=(), number=1, rounds=7, clock=time.perf_counter):
    """Times `ours` and each `(name, fn)` of `peers` in turn, `rounds` times.

    Each time is the mean of `number` calls in a row; one warm-up call of
    each side runs first, untimed.
    """
    peers = [(name, fn) for name, fn in peers if fn is not None]
    ours()
    for _, fn in peers:
        fn()
    our_times = []
    peer_times = {name: [] for name, _ in peers}
    for _ in range(rounds):
        our_times.append(_once(ours, number, clock))
        for name, fn in peers:
            peer_times[name].append(_once(fn, number, clock))
    result = Alternated(min(our_times))
    for name, times in peer_times.items():
        result.peers[name] = min(times)
        result.ratios[name] = statistics.median(p / o for p, o in zip(times, our_times))
    return result


def fmt_time(seconds):
    """A time per call with a unit that keeps three significant digits."""
    for unit, scale in (("s", 1.0), ("ms", 1e3), ("us", 1e6)):
        if seconds * scale >= 1.0:
            return f"{seconds * scale:.3g} {unit}"
    return f"{seconds * 1e9:.3g} ns"


def report(label, timing, width=44):
    """One printed row: ours, then each peer's best and median ratio."""
    cells = [f"{label:<{width}}", f"ours {fmt_time(timing.ours):>9}"]
    for name, best in timing.peers.items():
        cells.append(f"{name} {fmt_time(best):>9} x{timing.ratios[name]:5.2f}")
    print("  ".join(cells), flush=True)
