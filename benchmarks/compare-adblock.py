#!/usr/bin/env python3
"""Runs kelvra-adblock-bench and a reference engine side by side and prints the ratios.

    compare-adblock.py [--runs N] [--core C] --reference MODULE_DIR BENCH REQUESTS LIST...

The reference is the Ghostery ad-block engine (npm @ghostery/adblocker 2.x),
installed outside the repository and run by reference-adblock.js:

    npm install --prefix /tmp/adblock-reference @ghostery/adblocker@2

Both run on the same lists and requests, one after the other on one core,
N times each (default 7); the medians of each figure are compared. The
reference is taken warm (its second pass over the requests). The goals are
printed beside the ratios.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys

FIGURES = {
    "load": re.compile(r"^load: ([0-9.]+) ms", re.M),
    "first median": re.compile(r"^decision, first pass: median ([0-9.]+) us", re.M),
    "first p99": re.compile(r"^decision, first pass: median [0-9.]+ us, p99 ([0-9.]+) us", re.M),
    "median": re.compile(r"^decision: median ([0-9.]+) us", re.M),
    "p99": re.compile(r"^decision: median [0-9.]+ us, p99 ([0-9.]+) us", re.M),
    "index MB": re.compile(r"lists and index ([0-9.]+) MB", re.M),
}


def run(command, core):
    output = subprocess.run(["taskset", "-c", str(core)] + command, check=True,
                            capture_output=True, text=True).stdout
    return {name: float(m.group(1)) for name, p in FIGURES.items() if (m := p.search(output))}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--core", type=int, default=1)
    parser.add_argument("--reference", required=True, help="folder the npm package is installed in")
    parser.add_argument("bench")
    parser.add_argument("requests")
    parser.add_argument("lists", nargs="+")
    args = parser.parse_args()

    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "reference-adblock.js")
    ours, theirs = [], []
    for i in range(args.runs):
        ours.append(run([args.bench, "--requests", args.requests] + args.lists, args.core))
        theirs.append(run(["node", script, args.reference, args.requests] + args.lists, args.core))
        print("run %d: kelvra %s | reference %s" % (
            i + 1, ", ".join("%s %.2f" % kv for kv in ours[-1].items()),
            ", ".join("%s %.2f" % kv for kv in theirs[-1].items())))

    def median(runs, name):
        return statistics.median(r[name] for r in runs)

    print("\nmedians of %d runs on core %d" % (args.runs, args.core))
    for name in ("load", "first median", "first p99", "median", "p99"):
        print("%-13s kelvra %9.2f  reference %9.2f" % (name, median(ours, name), median(theirs, name)))
    print("index memory  kelvra %9.1f MB" % median(ours, "index MB"))

    checks = [
        ("first-pass p99 / reference warm p99", median(ours, "first p99") / median(theirs, "p99"), 0.5),
        ("first-pass median / reference warm median",
         median(ours, "first median") / median(theirs, "median"), 1.0),
        ("steady median / reference warm median", median(ours, "median") / median(theirs, "median"), 0.3),
        ("load / reference load", median(ours, "load") / median(theirs, "load"), 0.2),
    ]
    print()
    for label, ratio, goal in checks:
        print("%-44s %5.2f  (goal: at most %.1f) %s" % (label, ratio, goal, "met" if ratio <= goal else "NOT MET"))
    memory = median(ours, "index MB")
    print("%-44s %5.1f  (goal: at most 30 MB) %s" % ("index memory MB", memory,
                                                    "met" if memory <= 30 else "NOT MET"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
