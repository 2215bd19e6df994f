"""Document shapes that users bring, beside the three classic files: dictionaries keyed by
ids, hashes and words, API records (minified and indented), GeoJSON coordinates, logs with
escaped and non-ASCII text, big integer arrays, wide objects and deep nesting.

    python3 bench/shapes.py FOLDER [MEGABYTES]

writes FOLDER/<shape>.json, each about MEGABYTES MB (30 by default), unless a file of that
name is there already. The output is the same on every run (fixed seeds)."""

import json
import os
import random
import sys

WORDS = ("alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima mike "
         "november oscar papa quebec romeo sierra tango uniform victor whiskey xray yankee "
         "zulu").split()
TEXTS = ["Arrière-scène", "naïve café", "東京都渋谷区", "Добрый день", "🙂 emoji 🚀",
         "שלום", "ελληνικά", "tab\there", "quote \"this\"", "back\\slash", "line\nbreak"]


def letters(rng, n):
    return "".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(n))


class Writer:
    """Collects pieces of text until about `target` bytes are written."""

    def __init__(self, path, target):
        self.file = open(path, "w", encoding="utf-8", newline="\n")
        self.target = target
        self.size = 0

    def write(self, text):
        self.file.write(text)
        self.size += len(text.encode("utf-8")) if not text.isascii() else len(text)

    def full(self):
        return self.size >= self.target

    def close(self):
        self.file.close()


def entries(w, rng, make_entry, open_text, close_text, separator=","):
    """Writes `open_text`, entries from make_entry(i) until the target size, `close_text`."""
    w.write(open_text)
    i = 0
    while not w.full():
        if i:
            w.write(separator)
        w.write(make_entry(i))
        i += 1
    w.write(close_text)


def record(rng, i):
    return {
        "id": 1_000_000_000 + i,
        "name": f"{rng.choice(WORDS).title()} {rng.choice(WORDS).title()}",
        "email": f"{letters(rng, 8)}@example.com",
        "active": rng.random() < 0.7,
        "score": round(rng.uniform(0, 100), 2),
        "balance": rng.randrange(-10**6, 10**9),
        "created": f"2026-{rng.randrange(1, 13):02d}-{rng.randrange(1, 29):02d}T"
                   f"{rng.randrange(24):02d}:{rng.randrange(60):02d}:00Z",
        "address": {
            "street": f"{rng.randrange(1, 999)} {rng.choice(WORDS).title()} Street",
            "city": rng.choice(WORDS).title(),
            "geo": {"lat": round(rng.uniform(-90, 90), 6), "lng": round(rng.uniform(-180, 180), 6)},
        },
        "tags": [rng.choice(WORDS) for _ in range(rng.randrange(0, 5))],
        "manager": None,
    }


def shape_dict_ids(w, rng):
    entries(w, rng, lambda i: f'"user_{i:07d}":{{"n":{i},"ok":{"true" if i % 3 else "false"}}}',
            "{", "}")


def shape_dict_hashes(w, rng):
    entries(w, rng, lambda i: f'"{rng.getrandbits(128):032x}":{rng.randrange(10**6)}', "{", "}")


def shape_dict_words(w, rng):
    entries(w, rng, lambda i: f'"{letters(rng, 6)}{i}":"{rng.choice(WORDS)}"', "{", "}")


def shape_records(w, rng):
    entries(w, rng, lambda i: json.dumps(record(rng, i), ensure_ascii=False,
                                         separators=(",", ":")), "[", "]")


def shape_records_indented(w, rng):
    def entry(i):
        text = json.dumps(record(rng, i), ensure_ascii=False, indent=2)
        return "\n  " + text.replace("\n", "\n  ")
    entries(w, rng, entry, "[", "\n]\n")


def shape_geojson(w, rng):
    def feature(i):
        ring = [[round(rng.uniform(-180, 180), 15), round(rng.uniform(-90, 90), 15)]
                for _ in range(64)]
        ring.append(ring[0])
        return json.dumps({"type": "Feature", "properties": {"id": i},
                           "geometry": {"type": "Polygon", "coordinates": [ring]}},
                          separators=(",", ":"))
    entries(w, rng, feature, '{"type":"FeatureCollection","features":[', "]}")


def shape_logs(w, rng):
    def entry(i):
        parts = [rng.choice(TEXTS) for _ in range(rng.randrange(4, 12))]
        message = " | ".join(parts) + " " + "".join(chr(rng.randrange(0x20, 0x7F))
                                                     for _ in range(40))
        return json.dumps({"t": 1_700_000_000_000 + i, "level": rng.choice(["info", "warn"]),
                           "msg": message, "escaped": json.dumps(parts)},
                          ensure_ascii=rng.random() < 0.5)
    entries(w, rng, entry, "[\n", "\n]\n", ",\n")


def shape_integers(w, rng):
    entries(w, rng, lambda i: str(rng.randrange(-2**31, 2**31) if i % 4 else
                                  rng.randrange(-2**62, 2**62)), "[", "]")


def shape_floats(w, rng):
    entries(w, rng, lambda i: repr(rng.uniform(-1e6, 1e6)), "[", "]")


def shape_wide(w, rng):
    keys = [f"field_{k:03d}" for k in range(500)]

    def entry(i):
        return "{" + ",".join(f'"{k}":{rng.randrange(1000)}' for k in keys) + "}"
    entries(w, rng, entry, "[", "]")


def shape_deep(w, rng):
    # 2 x 40 levels: jq stops at a depth of about 170.
    def entry(i):
        depth = 40
        inner = json.dumps({"leaf": i, "name": rng.choice(WORDS)})
        return '{"a":[' * depth + inner + "]}" * depth
    entries(w, rng, entry, "[", "]")


SHAPES = {
    "dict_ids": shape_dict_ids,
    "dict_hashes": shape_dict_hashes,
    "dict_words": shape_dict_words,
    "records": shape_records,
    "records_indented": shape_records_indented,
    "geojson": shape_geojson,
    "logs": shape_logs,
    "integers": shape_integers,
    "floats": shape_floats,
    "wide": shape_wide,
    "deep": shape_deep,
}


def main():
    folder = sys.argv[1]
    megabytes = float(sys.argv[2]) if len(sys.argv) > 2 else 30
    os.makedirs(folder, exist_ok=True)
    for name, make in SHAPES.items():
        path = os.path.join(folder, name + ".json")
        if os.path.exists(path):
            continue
        w = Writer(path + ".part", int(megabytes * 1_000_000))
        make(w, random.Random(name))
        w.close()
        os.replace(path + ".part", path)


if __name__ == "__main__":
    main()
