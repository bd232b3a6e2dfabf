#!/usr/bin/env python3
"""Differential test: the C++ Oodle0 decoder against the Python reference.

Writes random records with the C++ test encoder's tool (valid streams, damaged
ones and random bytes), decodes them with the C++ decoder's batch tool and with
oodle0_reference.py, and requires the same bytes or the same error for each.
Errors whose wording the format leaves open (empty uniform ranges, model list
overflow) only need to agree on being corrupt.

usage: oodle0_differential.py --random <oodle0_random> --decode <oodle0_decode>
                              [--seed N] [--count N] [--work DIR]
"""
import argparse
import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import oodle0_reference as ref  # noqa: E402

FIXED_TEXTS = ("truncated ", "corrupt: Oodle0 sub-stream bounds", "corrupt: Oodle0 length symbol",
               "corrupt: Oodle0 match distance", "corrupt: Oodle0 produced")


def read_inputs(blob):
    records, p = [], 0
    while p < len(blob):
        size, stop0, stop1, n = struct.unpack_from("<4I", blob, p)
        p += 16
        records.append((size, stop0, stop1, blob[p:p + n]))
        p += n
    return records


def read_outputs(blob):
    results, p = [], 0
    while p < len(blob):
        status = blob[p]
        (n,) = struct.unpack_from("<I", blob, p + 1)
        p += 5
        data = blob[p:p + n]
        p += n
        results.append(("ok", data) if status == 0 else ("err", data.decode("utf-8", "replace")))
    return results


def agree(mine, theirs):
    if mine[0] != theirs[0]:
        return False
    if mine[0] == "ok":
        return mine[1] == theirs[1]
    if mine[1].startswith(FIXED_TEXTS) or theirs[1].startswith(FIXED_TEXTS):
        return mine[1] == theirs[1]
    return mine[1].startswith("corrupt: ") and theirs[1].startswith("corrupt: ")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--random", required=True)
    ap.add_argument("--decode", required=True)
    ap.add_argument("--seed", type=int, default=20261217)
    ap.add_argument("--count", type=int, default=3000)
    ap.add_argument("--work")
    args = ap.parse_args()

    work = args.work or tempfile.mkdtemp(prefix="oodle0-diff-")
    os.makedirs(work, exist_ok=True)
    inputs = os.path.join(work, "records.bin")
    outputs = os.path.join(work, "decoded.bin")
    subprocess.run([args.random, str(args.seed), str(args.count), inputs], check=True)
    subprocess.run([args.decode, "--batch", inputs, outputs], check=True)
    with open(inputs, "rb") as f:
        records = read_inputs(f.read())
    with open(outputs, "rb") as f:
        results = read_outputs(f.read())
    if len(records) != len(results):
        print("record count differs: {} written, {} decoded".format(len(records), len(results)))
        return 1

    passed = failed = 0
    for index, ((size, stop0, stop1, stored), theirs) in enumerate(zip(records, results)):
        try:
            mine = ("ok", ref.decompress(stored, size, stop0, stop1))
        except ref.OodleError as e:
            mine = ("err", e.message)
        if agree(mine, theirs):
            passed += 1
            continue
        failed += 1
        if failed == 1:
            print("first disagreement: record {} (size {:#x}, stops {:#x}/{:#x})".format(index, size, stop0, stop1))
            print("stored: " + stored.hex())
            print("reference: {} {}".format(mine[0], mine[1] if mine[0] == "err" else mine[1].hex()))
            print("decoder:   {} {}".format(theirs[0], theirs[1] if theirs[0] == "err" else theirs[1].hex()))
    print("{} passed, {} failed".format(passed, failed))
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
