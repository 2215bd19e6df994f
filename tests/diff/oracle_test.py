#!/usr/bin/env python3
"""quillmere-cli diff checked against python3-jsonpatch.

For each pair of documents, the patch quillmere-cli diff prints is applied with
jsonpatch.apply_patch to the first, and the result must equal the second; the exit status
must say whether they differ. Pairs: each y_ file of the conformance suite whose top is an
object or array, against seeded random edits of itself (members added, removed and
changed, elements inserted, deleted and changed), and the performance files against edited
copies. Python reads 1.0 as equal to 1 and keeps the last of repeated names, so documents
with repeated names are left out, and values are compared as Python reads them.

Usage: oracle_test.py QUILLMERE_CLI CONFORMANCE_DIR [PERF_DIR]
Exit status 77 (skipped) when jsonpatch or the corpus is missing.
"""
import copy
import glob
import json
import os
import random
import subprocess
import sys
import tempfile

SKIP = 77


def no_duplicates(pairs):
    names = [name for name, _ in pairs]
    if len(names) != len(set(names)):
        raise ValueError("repeated name")
    return dict(pairs)


def representable(value):
    """Whether every number survives our writer: integers of 64 bits, finite doubles whose
    15-digit text reads back to themselves."""
    stack = [value]
    while stack:
        v = stack.pop()
        if isinstance(v, bool) or v is None or isinstance(v, str):
            continue
        if isinstance(v, int):
            if not -2**63 <= v < 2**64:
                return False
        elif isinstance(v, float):
            if v != v or v in (float("inf"), float("-inf")) or float("%.15g" % v) != v:
                return False
        else:
            stack.extend(v.values() if isinstance(v, dict) else v)
    return True


def same(a, b):
    """JSON equality: Python's own, except that true is not 1."""
    if isinstance(a, bool) or isinstance(b, bool):
        return type(a) is type(b) and a == b
    if isinstance(a, dict):
        return isinstance(b, dict) and a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
    if isinstance(a, list):
        return isinstance(b, list) and len(a) == len(b) and all(map(same, a, b))
    return a == b


def load(path):
    with open(path, "rb") as f:
        data = f.read()
    try:
        value = json.loads(data.decode("utf-8"), object_pairs_hook=no_duplicates)
    except (ValueError, UnicodeDecodeError):
        return None
    if not isinstance(value, (dict, list)) or not representable(value):
        return None
    return value


def random_value(rng):
    return rng.choice([
        lambda: rng.randint(-1000, 1000),
        lambda: round(rng.random() * 100, 3),
        lambda: "s%d~/" % rng.randint(0, 50),
        lambda: None,
        lambda: True,
        lambda: [rng.randint(0, 9) for _ in range(rng.randint(0, 3))],
        lambda: {"k%d" % rng.randint(0, 5): rng.randint(0, 9)},
    ])()


def containers(value):
    """Every container of the value, with an explicit stack."""
    found = []
    stack = [value]
    while stack:
        v = stack.pop()
        found.append(v)
        children = v.values() if isinstance(v, dict) else v
        stack.extend(c for c in children if isinstance(c, (dict, list)))
    return found


def mutate(value, rng, edits):
    value = copy.deepcopy(value)
    for _ in range(edits):
        target = rng.choice(containers(value))
        kind = rng.randrange(3)
        if isinstance(target, dict):
            names = list(target)
            if kind == 0 or not names:
                target["new%d/~x" % rng.randint(0, 99)] = random_value(rng)
            elif kind == 1:
                del target[rng.choice(names)]
            else:
                target[rng.choice(names)] = random_value(rng)
        else:
            if kind == 0 or not target:
                target.insert(rng.randint(0, len(target)), random_value(rng))
            elif kind == 1:
                del target[rng.randrange(len(target))]
            else:
                target[rng.randrange(len(target))] = random_value(rng)
    return value


def check(cli, jsonpatch, a, b, label, workdir):
    pa = os.path.join(workdir, "a.json")
    pb = os.path.join(workdir, "b.json")
    with open(pa, "w", encoding="utf-8") as f:
        json.dump(a, f)
    with open(pb, "w", encoding="utf-8") as f:
        json.dump(b, f)
    run = subprocess.run([cli, "diff", pa, pb], capture_output=True)
    if run.returncode not in (0, 1):
        return "%s: exit %d: %s" % (label, run.returncode, run.stderr.decode(errors="replace"))
    # Lone surrogates come out in their three-byte form.
    patch = json.loads(run.stdout.decode("utf-8", "surrogatepass"))
    if (run.returncode == 0) != same(a, b):
        return "%s: exit %d for %s documents" % (label, run.returncode,
                                                 "equal" if same(a, b) else "different")
    try:
        patched = jsonpatch.apply_patch(a, patch)
    except Exception as e:  # the oracle's own error says what was wrong with the patch
        return "%s: jsonpatch rejected the patch: %s" % (label, e)
    if not same(patched, b):
        return "%s: the patch does not give the second document" % label
    return None


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    try:
        import jsonpatch
    except ImportError:
        print("python3-jsonpatch is not installed: skipped")
        return SKIP
    cli, conformance = sys.argv[1], sys.argv[2]
    perf = sys.argv[3] if len(sys.argv) > 3 else ""
    files = sorted(glob.glob(os.path.join(conformance, "y_*.json")))
    if not files:
        print("no conformance corpus in %s: skipped" % conformance)
        return SKIP
    rng = random.Random(6902)
    failures = []
    pairs = 0
    with tempfile.TemporaryDirectory() as workdir:
        for path in files:
            a = load(path)
            if a is None:
                continue
            for round_ in range(3):
                b = mutate(a, rng, rng.randint(0, 4))
                pairs += 1
                failure = check(cli, jsonpatch, a, b, "%s #%d" % (os.path.basename(path), round_),
                                workdir)
                if failure:
                    failures.append(failure)
        for path in sorted(glob.glob(os.path.join(perf, "*.json"))) if perf else []:
            a = load(path)
            if a is None:
                continue
            for round_ in range(2):
                b = mutate(a, rng, 50)
                pairs += 1
                failure = check(cli, jsonpatch, a, b, "%s #%d" % (os.path.basename(path), round_),
                                workdir)
                if failure:
                    failures.append(failure)
    for failure in failures:
        print(failure)
    print("%d pairs, %d failures" % (pairs, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
