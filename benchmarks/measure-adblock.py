#!/usr/bin/env python3
"""Runs kelvra-adblock-bench several times on one core and sums the runs up.

    measure-adblock.py [--runs N] [--core C] [--callgrind] BENCH REQUESTS LIST...

Wall-clock figures depend on what else the machine runs, so each run is
pinned to one core (taskset), the machine load is printed before and after,
and for each figure the best and the median of the runs are given. With
--callgrind the instructions of loading the lists and of deciding the
requests are counted as well (valgrind's callgrind, on the first 5,000
requests); these counts do not depend on the load and are the measure to
compare two versions by.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile

FIGURES = [
    ("load ms", re.compile(r"^load: ([0-9.]+) ms")),
    ("load processor ms", re.compile(r"processor time ([0-9.]+) ms")),
    ("median us", re.compile(r"^decision: median ([0-9.]+) us")),
    ("p99 us", re.compile(r"^decision: median [0-9.]+ us, p99 ([0-9.]+) us")),
    ("index MB", re.compile(r"lists and index ([0-9.]+) MB")),
]


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def run_once(args):
    command = ["taskset", "-c", str(args.core), args.bench, "--requests", args.requests] + args.lists
    output = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    values = {}
    for name, pattern in FIGURES:
        for line in output.splitlines():
            m = pattern.search(line)
            if m:
                values[name] = float(m.group(1))
                break
    return values


def callgrind_instructions(args, toggles, requests):
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "callgrind.out")
        command = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out]
        command += ["--toggle-collect=" + t for t in toggles]
        command += [args.bench, "--requests", requests] + args.lists
        subprocess.run(command, check=True, capture_output=True)
        with open(out) as f:
            for line in f:
                if line.startswith("totals:") or line.startswith("summary:"):
                    return int(line.split()[1])
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--core", type=int, default=1)
    parser.add_argument("--callgrind", action="store_true")
    parser.add_argument("bench")
    parser.add_argument("requests")
    parser.add_argument("lists", nargs="+")
    args = parser.parse_args()

    print("load average before: %s" % load_average())
    runs = []
    for i in range(args.runs):
        values = run_once(args)
        runs.append(values)
        print("run %d: %s" % (i + 1, ", ".join("%s %.2f" % (k, v) for k, v in values.items())))
    print("load average after: %s" % load_average())
    for name, _ in FIGURES:
        values = [r[name] for r in runs if name in r]
        if values:
            print("%-18s best %8.2f  median %8.2f" % (name, min(values), statistics.median(values)))

    if args.callgrind:
        with open(args.requests) as f:
            lines = [line for line in f if line.strip() and not line.startswith("#")][:5000]
        with tempfile.NamedTemporaryFile("w", suffix=".tsv") as subset:
            subset.writelines(lines)
            subset.flush()
            load = callgrind_instructions(
                args, ["Kv::ADB::Subscription::readFilterList*", "Kv::ADB::RuleIndex::RuleIndex*"],
                subset.name)
            decide = callgrind_instructions(args, ["Kv::ADB::RuleIndex::matchRequest*"], subset.name)
        # The benchmark decides every request twice.
        print("instructions: load %d, decision %.0f a request (mean of %d)"
              % (load, decide / (2 * len(lines)), 2 * len(lines)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
