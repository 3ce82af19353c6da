#!/usr/bin/env python3
"""Times two commands as whole processes, in turn (A B A B ...), and prints
the median and quartiles of each one's wall time and CPU time (user + system
of all its threads and children) and of the ratio A/B pair by pair, so that a
comparison holds while the machine's speed drifts.

    bench/paired_runs.py [-n RUNS] [--warmup N] -a 'COMMAND A' -b 'COMMAND B'

The commands are split as a shell splits words and run without a shell.
"""
import argparse
import os
import shlex
import statistics
import subprocess
import time


def run_once(argv):
    start = time.perf_counter()
    child = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        raise SystemExit(f"{argv[0]} ended with status {status}")
    return wall, usage.ru_utime + usage.ru_stime


def quartiles(values):
    q = statistics.quantiles(values, n=4, method="inclusive")
    return q[0], statistics.median(values), q[2]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("-n", type=int, default=30, help="counted runs of each command")
    parser.add_argument("--warmup", type=int, default=2)
    parser.add_argument("-a", required=True)
    parser.add_argument("-b", required=True)
    args = parser.parse_args()
    a, b = shlex.split(args.a), shlex.split(args.b)
    for _ in range(args.warmup):
        run_once(a)
        run_once(b)
    runs_a, runs_b = [], []
    for _ in range(args.n):
        runs_a.append(run_once(a))
        runs_b.append(run_once(b))
    print(f"{args.n} paired runs; load average {os.getloadavg()[0]:.2f}")
    print(f"{'':12}{'q1':>10}{'median':>10}{'q3':>10}")
    for name, index in (("wall", 0), ("cpu", 1)):
        for label, runs in (("A", runs_a), ("B", runs_b)):
            q1, med, q3 = quartiles([r[index] * 1000 for r in runs])
            print(f"{label} {name} ms".ljust(12) + f"{q1:10.1f}{med:10.1f}{q3:10.1f}")
        q1, med, q3 = quartiles([x[index] / y[index] for x, y in zip(runs_a, runs_b)])
        print(f"A/B {name}".ljust(12) + f"{q1:10.3f}{med:10.3f}{q3:10.3f}")


if __name__ == "__main__":
    main()
