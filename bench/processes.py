"""Whole-process measurements for the benchmark scripts."""

import os
import subprocess
import time


def run(argv, turns):
    """Runs `argv` `turns` times with its output going to /dev/null and returns the fastest
    wall time (seconds), the largest peak resident memory (bytes) and the last exit status.
    The peak comes from /usr/bin/time, a small process: a child forked from this Python
    process would inherit the parent's peak."""
    best, peak, code = float("inf"), 0, 0
    for _ in range(turns):
        with open(os.devnull, "wb") as sink:
            start = time.perf_counter()
            proc = subprocess.run(["/usr/bin/time", "-f", "%M", *argv], stdout=sink,
                                  stderr=subprocess.PIPE)
            best = min(best, time.perf_counter() - start)
        peak = max(peak, int(proc.stderr.decode(errors="replace").split()[-1]) * 1024)
        code = proc.returncode
    return best, peak, code
