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

    def per(self, count):
        """The same timing per item of a call that handles `count` items
        (the ratios do not change)."""
        return Alternated(self.ours / count, {k: v / count for k, v in self.peers.items()}, dict(self.ratios))


def _once(fn, number, clock, self_timed):
    if self_timed:
        return sum(fn() for _ in range(number)) / number
    start = clock()
    for _ in range(number):
        fn()
    return (clock() - start) / number


def calls_for(fn, min_time, clock=time.perf_counter):
    """How many calls of `fn` in a row take at least `min_time` seconds (at
    least one): a `number` for `alternate` that keeps short calls above the
    clock's and the loop's noise."""
    calls, start = 0, clock()
    while True:
        fn()
        calls += 1
        elapsed = clock() - start
        if elapsed >= min_time:
            return calls


def alternate(ours, peers=(), number=1, rounds=7, clock=time.perf_counter, setup=None, self_timed=False,
              warm_up=True):
    """Times `ours` and each `(name, fn)` of `peers` in turn, `rounds` times.

    Each time is the mean of `number` calls in a row; one warm-up call of
    each side runs first, untimed (unless `warm_up` is false: a call that
    runs in a child process of its own has nothing to warm). `setup()`, if
    given, runs untimed before each round. With `self_timed`, each call
    returns its own time in seconds (a call timed inside a child process,
    whose start is not the work measured) and `clock` is not read.
    """
    peers = [(name, fn) for name, fn in peers if fn is not None]
    if warm_up:
        if setup is not None:
            setup()
        ours()
        for _, fn in peers:
            fn()
    our_times = []
    peer_times = {name: [] for name, _ in peers}
    for _ in range(rounds):
        if setup is not None:
            setup()
        our_times.append(_once(ours, number, clock, self_timed))
        for name, fn in peers:
            peer_times[name].append(_once(fn, number, clock, self_timed))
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
