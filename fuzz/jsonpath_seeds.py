#!/usr/bin/env python3
"""Writes the seeds of the jsonpath fuzz target from the JSONPath Compliance Test Suite.

Usage: python3 fuzz/jsonpath_seeds.py   (from the repository's root)

One file per case of tests/data/jsonpath/cts.json, fuzz/corpus/jsonpath/cts-NNN: the
selector, and for a valid one a NUL and the case's document as compact JSON.
"""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SUITE = os.path.join(ROOT, "tests", "data", "jsonpath", "cts.json")
FOLDER = os.path.join(ROOT, "fuzz", "corpus", "jsonpath")


def main():
    with open(SUITE, encoding="utf-8") as f:
        cases = json.load(f)["tests"]
    os.makedirs(FOLDER, exist_ok=True)
    for number, case in enumerate(cases):
        seed = case["selector"].encode("utf-8", "surrogatepass")
        if not case.get("invalid_selector"):
            document = json.dumps(case["document"], ensure_ascii=False, separators=(",", ":"))
            seed += b"\0" + document.encode("utf-8", "surrogatepass")
        with open(os.path.join(FOLDER, "cts-%03d" % number), "wb") as f:
            f.write(seed)


main()
