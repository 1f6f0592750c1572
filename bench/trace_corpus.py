#!/usr/bin/env python3
"""Runs `k1804 run --trace`, `k1804 run --trace=changes` and `k1804 run`
without a trace over the examples and a fixed set of random microprograms
and writes every output into one directory, so that two builds can be
compared byte for byte (diff -r), or prints one digest of them all.

    bench/trace_corpus.py K1804 OUT_DIR     # the outputs, one file per run
    bench/trace_corpus.py K1804 --digest    # only the SHA-256 of all of them

The random programs come from a fixed seed: mostly cells of 0 and 1, some
with other numbers as a file may hold them, every length from 1 to 16 rows,
started at random addresses and bounded by --max-cycles.
"""
import hashlib
import os
import random
import subprocess
import sys
import tempfile

COUNT = 400
SEED = 1804


def random_program(rng):
    rows = rng.randint(1, 16)
    odd = rng.random() < 0.15  # numbers other than 0 and 1
    cells = []
    for _ in range(rows * 32):
        if odd and rng.random() < 0.1:
            cells.append(rng.choice([2, 3, -1, -2, 7, 127, 255, -128, 300]))
        else:
            cells.append(1 if rng.random() < 0.45 else 0)
    if not any(cells):
        cells[rng.randrange(len(cells))] = 1
    return "".join(f"{c}\r\n" for c in cells)


def runs(examples):
    for name in sorted(os.listdir(examples)):
        if name.endswith(".k04"):
            path = os.path.join(examples, name)
            yield name, open(path, "rb").read(), ["--max-cycles", "5000"]
    rng = random.Random(SEED)
    for i in range(COUNT):
        text = random_program(rng).encode()
        options = ["--max-cycles", str(rng.choice([1, 7, 64, 300, 1000]))]
        if rng.random() < 0.4:
            options += ["--start", str(rng.randrange(16))]
        yield f"random-{i:03}.k04", text, options


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    binary, target = sys.argv[1], sys.argv[2]
    examples = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")
    digest = hashlib.sha256()
    with tempfile.TemporaryDirectory() as scratch:
        for name, text, options in runs(examples):
            program = os.path.join(scratch, name)
            with open(program, "wb") as f:
                f.write(text)
            for kind, trace in (("out", ["--trace"]), ("changes", ["--trace=changes"]),
                                ("result", [])):
                done = subprocess.run([os.path.abspath(binary), "run", name] + trace + options,
                                      capture_output=True, cwd=scratch)
                output = b"exit %d\n" % done.returncode + done.stdout + done.stderr
                digest.update(name.encode() + b"\0" + output)
                if target != "--digest":
                    os.makedirs(target, exist_ok=True)
                    with open(os.path.join(target, f"{name}.{kind}"), "wb") as f:
                        f.write(output)
    print(digest.hexdigest())


if __name__ == "__main__":
    main()
