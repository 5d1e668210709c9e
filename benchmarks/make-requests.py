#!/usr/bin/env python3
"""Writes a request file for kelvra-adblock-bench from filter lists.

    make-requests.py [--mix day|page|lists] [--count N] [--seed S] LIST... > requests.tsv

Three mixes, each line being: address, TAB, page address, TAB, resource type.
A summary of the mix (pages, hosts, address lengths, types) goes to stderr.

day (the default) is shaped like a real day of browsing: visits to
hundreds of first-party pages, most of whose requests go to third-party
hosts; half of those hosts are ones the lists name (the hosts of their
"||host" rules, with the paths, resource types and pages those rules
expect, and the sites of their "domain=" options) and half are hosts no
list names. Short addresses (a median of about 32 characters, one in nine
with a query); 57% scripts, 26% images, 9% XMLHttpRequest, 6% frames.
About half of the requests are blocked.

page is one first-party page whose resources come from thousands of
distinct third-party hosts, a few of them ad and tracker hosts of the lists'
domain rules; its addresses are as short as the day's, and few are blocked.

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
import sys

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

DAY_TYPES = ["script"] * 57 + ["image"] * 26 + ["XMLHttpRequest"] * 9 + ["sub-frame"] * 6 \
    + ["style sheet", "other"]
# The lists' resource options in the request file's words.
TYPE_OPTIONS = {"script": "script", "image": "image", "xmlhttprequest": "XMLHttpRequest",
                "subdocument": "sub-frame", "stylesheet": "style sheet", "object": "object"}


def request_options(options):
    """The types, excluded types and allowed page domains of a rule's options,
    or None for a rule no ordinary page request meets: pop-ups, documents,
    first-party only, options the engines read differently."""
    types, excluded, domains = [], [], []
    for option in filter(None, options.split(",")):
        name = option.lstrip("~")
        if option.startswith("domain="):
            domains = [d for d in option[7:].split("|") if d and not d.startswith("~")]
        elif name in TYPE_OPTIONS:
            (excluded if option.startswith("~") else types).append(TYPE_OPTIONS[name])
        elif option not in ("third-party", "match-case"):
            return None
    return types, excluded, domains


def host_rule(line):
    """A "||host" request rule as (host, rest of its pattern, types, excluded
    types, allowed page domains), or None (see request_options())."""
    body, _, options = line.lstrip("@").partition("$")
    m = re.match(r"^\|\|([a-z0-9-]+(?:\.[a-z0-9-]+)+)(.*)$", body)
    if not m or (m.group(2) and m.group(2)[0] not in "/^:*?"):
        return None
    parsed = request_options(options)
    return (m.group(1), m.group(2)) + parsed if parsed else None


def path_rule(line):
    """A blocking rule for an address part on any host and any page, as (its
    pattern, types, excluded types), or None."""
    body, _, options = line.partition("$")
    if len(body) < 4 or body[0] in "|@" or "|" in body or body.startswith("/") and body.endswith("/"):
        return None
    parsed = request_options(options)
    return (body,) + parsed[:2] if parsed and not parsed[2] else None


def concrete(rng, rest):
    """An address part that a rule's pattern after its host expects."""
    out = []
    for i, c in enumerate(rest):
        if c == "*":
            out.append(token(rng, rng.randint(1, 6)))
        elif c == "^":
            out.append("/" if i + 1 < len(rest) else "/" + short_word(rng, 1, 3))
        elif c == "|":
            return "".join(out)
        else:
            out.append(c)
    if not rest:
        out.append("/" + short_word(rng, 1, 3))
    elif rest[-1] in "/=-_?&." or rng.random() < 0.2:
        # An open end ("/ads/", "?id=") is followed by more.
        out.append(short_word(rng, 1, 2))
    return "".join(out)


def short_path(rng, kind):
    depth = rng.choice([0, 0, 1, 1, 1, 2])
    parts = [short_word(rng, 1, 2) for _ in range(depth)]
    return "/" + "".join(p + "/" for p in parts) + short_word(rng, 1, 3) \
        + rng.choice(["", "", str(rng.randint(1, 99))]) + rng.choice(FILE_TAILS.get(kind, [""]))


def day_mix(args, rng, rules, paths, named):
    """Visits to hundreds of pages; of each page's third-party requests, half
    go to hosts the lists name, in the way their rules expect. Some requests
    to other hosts carry address parts of the lists' other rules."""
    def is_named(host):
        labels = host.split(".")
        return any(".".join(labels[i:]) in named for i in range(len(labels) - 1))

    limited = {}
    for rule in rules:
        for site in rule[4]:
            limited.setdefault(site, []).append(rule)
    anywhere = [rule for rule in rules if not rule[4]]
    listed_sites = sorted(limited)
    rng.shuffle(listed_sites)
    sites = listed_sites[:args.pages // 2]
    while len(sites) < args.pages:
        site = short_word(rng, 2, 3) + "." + rng.choice(TLDS)
        if not is_named(site) and site not in sites:
            sites.append(site)
    others = set()
    while len(others) < args.hosts:
        host = rng.choice(PREFIXES) + short_word(rng, 2, 4) + "." + rng.choice(TLDS)
        if not is_named(host):
            others.add(host)
    others = sorted(others) + [h for h in COMMON_HOSTS if not is_named(h)]

    lengths, kinds, hosts, pages = [], {}, set(), set()
    written = queries = 0
    while written < args.count:
        site = rng.choice(sites)
        page_host = site if site.count(".") >= 2 else "www." + site
        page = "https://%s%s" % (page_host, short_path(rng, "")) + "/"
        pages.add(page_host)
        for _ in range(min(rng.randint(4, 30), args.count - written)):
            kind = rng.choice(DAY_TYPES)
            draw = rng.random()
            if draw < 0.04:
                host = rng.choice([page_host, page_host, "static." + site, "cdn." + site])
                address = "https://%s%s" % (host, short_path(rng, kind))
            elif draw < 0.52:
                host = rng.choice(others)
                if rng.random() < 0.1:
                    pattern, types, excluded = rng.choice(paths)
                    if types:
                        kind = rng.choice(types)
                    while kind in excluded:
                        kind = rng.choice(DAY_TYPES)
                    part = concrete(rng, pattern)
                    address = "https://%s%s%s" % (host, "" if part[0] == "/" else "/" + short_word(rng, 1, 2), part)
                else:
                    address = "https://%s%s" % (host, short_path(rng, kind))
            else:
                own = limited.get(site)
                host, rest, types, excluded, _ = rng.choice(
                    own if own and rng.random() < 0.2 else anywhere)
                if rng.random() < 0.2:
                    host = short_word(rng, 1, 2) + "." + host
                if types:
                    kind = rng.choice(types)
                while kind in excluded:
                    kind = rng.choice(DAY_TYPES)
                address = "https://%s%s" % (host, concrete(rng, rest))
            if "?" not in address and rng.random() < 1 / 9:
                address += "?%s=%s" % (rng.choice("vidkts"), token(rng, rng.randint(2, 8)))
            print("%s\t%s\t%s" % (address, page, kind))
            lengths.append(len(address))
            queries += "?" in address
            kinds[kind] = kinds.get(kind, 0) + 1
            hosts.add(host)
            written += 1

    lengths.sort()
    sys.stderr.write("day: %d requests on %d pages, %d distinct hosts, median address %d "
                     "characters, %.0f%% with a query; %s\n" % (
                         written, len(pages), len(hosts), lengths[len(lengths) // 2],
                         100.0 * queries / written,
                         ", ".join("%.0f%% %s" % (100.0 * n / written, k)
                                   for k, n in sorted(kinds.items(), key=lambda kv: -kv[1]))))

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mix", choices=["day", "page", "lists"], default="day")
    parser.add_argument("--pages", type=int, default=500, help="distinct pages of the day mix")
    parser.add_argument("--hosts", type=int, default=4000,
                        help="distinct hosts of the page mix; of the day mix, those no list names")
    parser.add_argument("--count", type=int, default=20000)
    parser.add_argument("--seed", type=int, default=7)
    parser.add_argument("lists", nargs="+")
    args = parser.parse_args()
    rng = random.Random(args.seed)

    rule_hosts, pieces, sites = [], [], set()
    host_rules, path_rules, named = [], [], set()
    for name in args.lists:
        with open(name, encoding="utf-8", errors="replace") as f:
            for line in f:
                line = line.strip()
                if not line or line.startswith("!") or "##" in line or "#@#" in line:
                    continue
                if line.lstrip("@").startswith("||"):
                    rule = host_rule(line)
                    if rule:
                        host_rules.append(rule)
                    named.update(re.findall(r"^(?:@@)?\|\|([a-z0-9.-]+)", line))
                elif path_rule(line):
                    path_rules.append(path_rule(line))
                m = re.match(r"^\|\|([a-z0-9.-]+)\^", line)
                if m:
                    rule_hosts.append(m.group(1))
                for d in re.findall(r"domain=([^,]+)", line):
                    sites.update(x for x in d.split("|") if x and not x.startswith("~"))
                    named.update(x.lstrip("~") for x in d.split("|") if x)
                body = line.split("$")[0].lstrip("@")
                if any(c in body for c in "*^") and not body.startswith("/"):
                    for piece in re.split(r"[*^|]+", body):
                        if len(piece) >= 4:
                            pieces.append(piece)
    sites = sorted(sites) or ["example.com"]
    if args.mix == "day":
        day_mix(args, rng, host_rules, path_rules, named)
        return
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
