#!/usr/bin/env python3
"""Writes a request file for kelvra-adblock-bench from filter lists.

    make-requests.py [--count N] [--seed S] LIST... > requests.tsv

The mix stands in for real page loads: most requests are ordinary
resources of the page's own site and of common shared hosts, some go to the
hosts of the lists' domain rules (trackers and ad servers), and some carry
path parts of the lists' wildcard rules. Each line is: address, TAB, page
address, TAB, resource type.
"""
import argparse
import random
import re
import string

TYPES = ["script", "image", "style sheet", "XMLHttpRequest", "sub-frame", "other", "font"]
COMMON_HOSTS = [
    "cdn.jsdelivr.net", "fonts.googleapis.com", "fonts.gstatic.com", "ajax.googleapis.com",
    "cdnjs.cloudflare.com", "code.jquery.com", "unpkg.com", "static.cloudflareinsights.net",
    "i.ytimg.com", "upload.wikimedia.org", "avatars.githubusercontent.com", "s3.amazonaws.com",
]
WORDS = ["news", "article", "story", "sports", "world", "tech", "video", "photo", "gallery",
         "main", "app", "vendor", "bundle", "chunk", "runtime", "header", "footer", "logo",
         "thumb", "avatar", "search", "comments", "user", "profile", "items", "feed", "home"]


def token(rng, n=8):
    return "".join(rng.choice(string.ascii_lowercase + string.digits) for _ in range(n))


def path(rng):
    parts = [rng.choice(WORDS) for _ in range(rng.randint(1, 4))]
    name = rng.choice(WORDS) + "-" + token(rng, rng.randint(4, 12))
    ext = rng.choice([".js", ".css", ".png", ".jpg", ".webp", ".svg", ".json", ".woff2", ""])
    query = ""
    if rng.random() < 0.35:
        query = "?" + "&".join("%s=%s" % (rng.choice(WORDS), token(rng, rng.randint(2, 16)))
                                for _ in range(rng.randint(1, 4)))
    return "/" + "/".join(parts) + "/" + name + ext + query


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--count", type=int, default=20000)
    parser.add_argument("--seed", type=int, default=7)
    parser.add_argument("lists", nargs="+")
    args = parser.parse_args()
    rng = random.Random(args.seed)

    rule_hosts, pieces, sites = [], [], set()
    for name in args.lists:
        with open(name, encoding="utf-8", errors="replace") as f:
            for line in f:
                line = line.strip()
                if not line or line.startswith("!") or "##" in line or "#@#" in line:
                    continue
                m = re.match(r"^\|\|([a-z0-9.-]+)\^", line)
                if m:
                    rule_hosts.append(m.group(1))
                for d in re.findall(r"domain=([^,]+)", line):
                    sites.update(x for x in d.split("|") if x and not x.startswith("~"))
                body = line.split("$")[0].lstrip("@")
                if any(c in body for c in "*^") and not body.startswith("/"):
                    for piece in re.split(r"[*^|]+", body):
                        if len(piece) >= 4:
                            pieces.append(piece)
    sites = sorted(sites) or ["example.com"]

    for _ in range(args.count):
        site = rng.choice(sites)
        page = "https://www.%s/%s/%s" % (site, rng.choice(WORDS), token(rng, 10))
        kind = rng.random()
        if kind < 0.45:
            url = "https://%s.%s%s" % (rng.choice(["www", "static", "img", "cdn"]), site, path(rng))
        elif kind < 0.65:
            url = "https://%s%s" % (rng.choice(COMMON_HOSTS), path(rng))
        elif kind < 0.85:
            host = rng.choice(rule_hosts)
            if rng.random() < 0.3:
                host = token(rng, 4) + "." + host
            url = "https://%s%s" % (host, path(rng))
        else:
            piece = rng.choice(pieces).lstrip("|")
            if "://" in piece or "." in piece.split("/")[0]:
                url = "https://" + piece.split("://")[-1].lstrip("/") + token(rng, 6)
            else:
                url = "https://www.%s%s%s" % (site, piece if piece.startswith("/") else "/" + piece,
                                              token(rng, 6))
        print("%s\t%s\t%s" % (url, page, rng.choice(TYPES)))


if __name__ == "__main__":
    main()
