#!/usr/bin/env python3
"""Runs kelvra-adblock-bench and a reference engine side by side and prints the ratios.

    compare-adblock.py [--runs N] [--core C] [--mix MIX]... [--requests FILE]...
                       --reference MODULE_DIR BENCH LIST...

The reference is the Ghostery ad-block engine (npm @ghostery/adblocker 2.x),
installed outside the repository and run by reference-adblock.js:

    npm install --prefix /tmp/adblock-reference @ghostery/adblocker@2

Each request file is timed on its own: the given ones, or else the requests
make-requests.py writes from the lists for each --mix (default: day, page
and lists, with its default seed and count). Both engines run on the same
lists and requests, one after the other on one core, N times each (default
7); the medians of each figure are printed side by side with their ratio,
with the share of the requests each engine blocked. The reference is taken
warm (its second pass over the requests). The goals are printed beside the
ratios.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile

FIGURES = {
    "load ms": re.compile(r"^load: ([0-9.]+) ms", re.M),
    "first median us": re.compile(r"^decision, first pass: median ([0-9.]+) us", re.M),
    "first p99 us": re.compile(r"^decision, first pass: median [0-9.]+ us, p99 ([0-9.]+) us", re.M),
    "median us": re.compile(r"^decision: median ([0-9.]+) us", re.M),
    "p99 us": re.compile(r"^decision: median [0-9.]+ us, p99 ([0-9.]+) us", re.M),
    "blocked %": re.compile(r"^requests: [0-9]+ \([0-9]+ blocked, ([0-9.]+)%\)", re.M),
    "index MB": re.compile(r"lists and index ([0-9.]+) MB", re.M),
}
HERE = os.path.dirname(os.path.abspath(__file__))


def run(command, core):
    output = subprocess.run(["taskset", "-c", str(core)] + command, check=True,
                            capture_output=True, text=True).stdout
    return {name: float(m.group(1)) for name, p in FIGURES.items() if (m := p.search(output))}


def compare(args, label, requests):
    script = os.path.join(HERE, "reference-adblock.js")
    ours, theirs = [], []
    for i in range(args.runs):
        ours.append(run([args.bench, "--requests", requests] + args.lists, args.core))
        theirs.append(run(["node", script, args.reference, requests] + args.lists, args.core))
        print("run %d: kelvra %s | reference %s" % (
            i + 1, ", ".join("%s %.2f" % kv for kv in ours[-1].items()),
            ", ".join("%s %.2f" % kv for kv in theirs[-1].items())), flush=True)

    def median(runs, name):
        values = [r[name] for r in runs if name in r]
        return statistics.median(values) if values else float("nan")

    print("\n%s: medians of %d runs on core %d" % (label, args.runs, args.core))
    print("%-16s %10s %10s %7s" % ("", "kelvra", "reference", "ratio"))
    for name in ("load ms", "first median us", "first p99 us", "median us", "p99 us", "blocked %"):
        a, b = median(ours, name), median(theirs, name)
        print("%-16s %10.2f %10.2f %7.2f" % (name, a, b, a / b if b else float("nan")))
    print("%-16s %10.1f" % ("index MB", median(ours, "index MB")))

    checks = [
        ("first-pass p99 / reference warm p99",
         median(ours, "first p99 us") / median(theirs, "p99 us"), 0.5),
        ("first-pass median / reference warm median",
         median(ours, "first median us") / median(theirs, "median us"), 1.0),
        ("steady median / reference warm median",
         median(ours, "median us") / median(theirs, "median us"), 0.3),
        ("load / reference load", median(ours, "load ms") / median(theirs, "load ms"), 0.2),
    ]
    print()
    for name, ratio, goal in checks:
        print("%-44s %5.2f  (goal: at most %.1f) %s" % (name, ratio, goal, "met" if ratio <= goal else "NOT MET"))
    memory = median(ours, "index MB")
    print("%-44s %5.1f  (goal: at most 30 MB) %s" % ("index memory MB", memory,
                                                    "met" if memory <= 30 else "NOT MET"))
    print()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--core", type=int, default=1)
    parser.add_argument("--mix", action="append", choices=["day", "page", "lists"],
                        help="a mix of make-requests.py to time (repeatable)")
    parser.add_argument("--requests", action="append", help="a request file to time (repeatable)")
    parser.add_argument("--reference", required=True, help="folder the npm package is installed in")
    parser.add_argument("bench")
    parser.add_argument("lists", nargs="+")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as folder:
        files = [(name, name) for name in args.requests or []]
        if not files or args.mix:
            for mix in args.mix or ["day", "page", "lists"]:
                name = os.path.join(folder, mix + ".tsv")
                with open(name, "w") as f:
                    subprocess.run([sys.executable, os.path.join(HERE, "make-requests.py"),
                                    "--mix", mix] + args.lists, check=True, stdout=f)
                files.append(("mix " + mix, name))
        for label, name in files:
            compare(args, label, name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
