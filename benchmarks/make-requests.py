#!/usr/bin/env python3
"""Writes a request file for kelvra-adblock-bench from filter lists.

    make-requests.py [--mix page|lists] [--count N] [--seed S] LIST... > requests.tsv

Two mixes, each line being: address, TAB, page address, TAB, resource type.

page (the default) is shaped like the requests a browser really sends: one
first-party page whose resources come from thousands of distinct
third-party hosts, a few of them ad and tracker hosts of the lists' domain
rules; short addresses (a median of about 32 characters, one in nine with a
query); mostly scripts and images.

lists stands in for page loads of many sites: most requests are ordinary
resources of the page's own site and of common shared hosts, some go to the
hosts of the lists' domain rules (trackers and ad servers), and some carry
path parts of the lists' wildcard rules. Its addresses are longer and more
of them hit a rule than on real pages.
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


SYLLABLES = ["ad", "an", "ar", "ba", "be", "bo", "ca", "co", "da", "de", "di", "do", "el",
             "en", "fa", "fi", "ga", "go", "ha", "in", "ka", "ki", "la", "le", "li", "lo", "ma",
             "me", "mi", "mo", "na", "ne", "no", "pa", "pe", "po", "ra", "re", "ri", "ro", "sa",
             "se", "si", "so", "ta", "te", "ti", "to", "va", "ve", "vi", "xo", "za", "zu"]
TLDS = ["com"] * 6 + ["net"] * 2 + ["io", "org", "co", "de", "fr", "tv", "me"]
PREFIXES = ["", "", "", "cdn.", "static.", "www.", "js.", "img.", "api.", "s."]
PAGE_TYPES = ["script"] * 44 + ["image"] * 34 + ["style sheet"] * 7 + ["XMLHttpRequest"] * 7 \
    + ["font"] * 3 + ["sub-frame"] * 3 + ["other"] * 2
FILE_TAILS = {"script": [".js"], "image": [".png", ".gif", ".jpg", ".webp", ".svg", ""],
              "style sheet": [".css"], "font": [".woff2"]}


def short_word(rng, low, high):
    return "".join(rng.choice(SYLLABLES) for _ in range(rng.randint(low, high)))


def page_mix(args, rng, rule_hosts):
    """The requests of one first-party page: thousands of distinct hosts."""
    page = "https://www.%s.com/" % short_word(rng, 2, 3)
    hosts = set()
    tracked = sorted(set(rule_hosts))
    rng.shuffle(tracked)
    # A few in a hundred hosts are ad and tracker hosts the lists name.
    tracked = tracked[:max(1, args.hosts // 25)]
    while len(hosts) < args.hosts - len(tracked):
        hosts.add(rng.choice(PREFIXES) + short_word(rng, 2, 4) + "." + rng.choice(TLDS))
    hosts = sorted(hosts) + tracked
    rng.shuffle(hosts)

    for _ in range(args.count):
        kind = rng.choice(PAGE_TYPES)
        host = rng.choice(hosts)
        depth = rng.choice([0, 0, 1, 1, 1, 2])
        parts = [short_word(rng, 1, 2) for _ in range(depth)]
        name = short_word(rng, 1, 3) + rng.choice(["", "", str(rng.randint(1, 99))])
        address = "https://%s/%s" % (host, "".join(p + "/" for p in parts) + name
                                     + rng.choice(FILE_TAILS.get(kind, [""])))
        if rng.random() < 1 / 9:
            address += "?%s=%s" % (rng.choice("vidkts"), token(rng, rng.randint(2, 8)))
        print("%s\t%s\t%s" % (address, page, kind))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mix", choices=["page", "lists"], default="page")
    parser.add_argument("--hosts", type=int, default=4000,
                        help="distinct hosts of the page mix")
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
    if args.mix == "page":
        page_mix(args, rng, rule_hosts)
        return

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
