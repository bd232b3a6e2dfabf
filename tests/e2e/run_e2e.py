#!/usr/bin/env python3
"""End-to-end runs of the real executable on the synthetic sample game.

Writes the sample game with make-sample-game, packs it into a copy of the
executable with --pack, then carries out the runs listed in road.txt and in
every runs/*.txt (one file per area of the game, so they grow apart), several
at a time: each
starts vask without a window (SDL_VIDEODRIVER=offscreen, fixed 16 ms frames),
driven by the test-harness options, and checks that it ends by itself with
exit code 0, that its event trace matches the expected file line by line, and
that its screenshot has the expected size and pixels.

road.txt, one directive per line ("#" starts a comment):

    run NAME [--packed] [ARG ...]   a new run; --packed runs the packed copy
                                     without --data; ARGs go to vask as given
    args ARG ...                     more arguments for the current run, such
                                     as "--click 320,240@menu01+1"
    trace FILE                       the expected trace, relative to the run file's folder
    size W H                         the screenshot's size in pixels
    pixel X Y RRGGBB                 the colour of one screenshot pixel
    unfired INPUT                    a scripted input expected never to fire,
                                     as the warning names it ("Key(Enter)@+0.5");
                                     only where that is the point of the run

A run fails when a scripted input that it does not declare unfired never
fired (vask names them in one warning line when it ends), and when one it
declares unfired did fire.

Every run also gets --config-dir, --trace-events and --screenshot of its
own, and --at 3 when its ARGs give no --at. Its environment has the log
level info and none of the trace or drawing switches, whatever the caller's
holds (e2e_common.headless_env).

With --update the expected trace files are rewritten from what the runs
wrote: use it when the game's road changes on purpose, then read the diff.
"""

import argparse
import concurrent.futures
import glob
import os
import shlex
import shutil
import struct
import subprocess
import sys
import zlib

import e2e_common

HERE = os.path.dirname(os.path.abspath(__file__))
UNFIRED = "scripted inputs never fired: "


class Run:
    def __init__(self, name, packed, args, folder):
        self.name = name
        self.folder = folder
        self.packed = packed
        self.args = list(args)
        self.trace = None
        self.size = None
        self.pixels = []
        self.unfired = []


def parse_road(path):
    runs = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            words = shlex.split(raw, comments=True)
            if not words:
                continue
            line = raw.strip()
            verb, rest = words[0], words[1:]
            where = f"{path}:{number}"
            if verb == "run":
                if not rest:
                    sys.exit(f"{where}: run needs a name")
                packed = "--packed" in rest[1:]
                runs.append(Run(rest[0], packed, [a for a in rest[1:] if a != "--packed"], os.path.dirname(path)))
                continue
            if not runs:
                sys.exit(f"{where}: {verb} before the first run")
            run = runs[-1]
            if verb == "args":
                run.args.extend(rest)
            elif verb == "trace" and len(rest) == 1:
                run.trace = rest[0]
            elif verb == "size" and len(rest) == 2:
                run.size = (int(rest[0]), int(rest[1]))
            elif verb == "pixel" and len(rest) == 3:
                colour = rest[2]
                run.pixels.append((int(rest[0]), int(rest[1]), tuple(int(colour[i:i + 2], 16) for i in (0, 2, 4))))
            elif verb == "unfired" and len(rest) == 1:
                run.unfired.append(rest[0])
            else:
                sys.exit(f"{where}: cannot read {line!r}")
    return runs


def read_png(path):
    """(width, height, rows of RGBA bytes) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    pos, idat, width, height, channels = 8, b"", 0, 0, 4
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError(f"{path}: only 8-bit RGB(A) PNGs without interlacing are read here")
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def check_run(run, exe, sample, work, update):
    failures = []
    folder = os.path.join(work, run.name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    trace = os.path.join(folder, "trace.txt")
    shot = os.path.join(folder, "shot.png")
    args = [exe] + run.args
    if not run.packed:
        args += ["--data", sample]
    args += ["--config-dir", os.path.join(folder, "config"), "--trace-events", trace, "--screenshot", shot]
    if "--at" not in run.args:
        args += ["--at", "3"]
    print(f"[{run.name}] {' '.join(shlex.quote(a) for a in args)}", flush=True)
    try:
        done = subprocess.run(args, cwd=folder, capture_output=True, text=True, timeout=240)
    except subprocess.TimeoutExpired:
        return [f"[{run.name}] did not end by itself within 240 s"]
    with open(os.path.join(folder, "log.txt"), "w", encoding="utf-8") as f:
        f.write(done.stdout + done.stderr)
    if done.returncode != 0:
        tail = "\n".join((done.stdout + done.stderr).splitlines()[-30:])
        failures.append(f"[{run.name}] exit code {done.returncode}\n{tail}")

    unfired = []
    for line in (done.stdout + done.stderr).splitlines():
        _, found, names = line.partition(UNFIRED)
        if found:
            unfired += names.split("; ")
    for name in unfired:
        if name not in run.unfired:
            failures.append(f"[{run.name}] scripted input never fired: {name}")
    for name in run.unfired:
        if name not in unfired:
            failures.append(f"[{run.name}] declared unfired, but fired: {name}")

    if run.trace:
        expected_path = os.path.join(run.folder, run.trace)
        actual = open(trace, encoding="utf-8").read().splitlines() if os.path.exists(trace) else []
        if update:
            with open(expected_path, "w", encoding="utf-8") as f:
                f.write("".join(line + "\n" for line in actual))
            print(f"[{run.name}] wrote {expected_path} ({len(actual)} lines)")
        else:
            expected = open(expected_path, encoding="utf-8").read().splitlines()
            for i in range(max(len(expected), len(actual))):
                want = expected[i] if i < len(expected) else "(no line)"
                got = actual[i] if i < len(actual) else "(no line)"
                if want != got:
                    failures.append(f"[{run.name}] trace line {i + 1}: expected {want!r}, got {got!r}"
                                    f" (whole trace: {trace}; rerun with --update if the change is intended)")
                    break

    if run.size or run.pixels:
        if not os.path.exists(shot):
            failures.append(f"[{run.name}] no screenshot {shot}")
            return failures
        width, height, channels, rows = read_png(shot)
        if run.size and (width, height) != run.size:
            failures.append(f"[{run.name}] screenshot is {width} x {height}, expected {run.size[0]} x {run.size[1]}")
        for x, y, colour in run.pixels:
            if not (0 <= x < width and 0 <= y < height):
                failures.append(f"[{run.name}] pixel {x},{y} lies outside the {width} x {height} screenshot")
                continue
            got = tuple(rows[y][x * channels:x * channels + 3])
            if got != colour:
                failures.append(f"[{run.name}] pixel {x},{y} is {bytes(got).hex()}, expected {bytes(colour).hex()}")
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--vask", required=True, help="the vask executable")
    parser.add_argument("--make-sample-game", required=True, help="the make-sample-game tool")
    parser.add_argument("--work", required=True, help="a scratch folder (emptied first)")
    parser.add_argument("--road", action="append",
                        help="a run file (may repeat); default road.txt and runs/*.txt beside this script")
    parser.add_argument("--only", action="append", help="run only the run of this name (may repeat)")
    parser.add_argument("--jobs", type=int, default=int(os.environ.get("VASK_E2E_JOBS", "0")) or max(1, (os.cpu_count() or 2) // 2),
                        help="runs at a time")
    parser.add_argument("--update", action="store_true", help="rewrite the expected traces from this run")
    opts = parser.parse_args()

    work = os.path.abspath(opts.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    # The runs read warnings from the log and compare screenshots: the log
    # level and the trace and drawing switches are fixed here.
    os.environ.clear()
    os.environ.update(e2e_common.headless_env(work, os.path.join(work, "xdg")))
    # Mesa keeps allocations for the life of the process.
    os.environ.setdefault("ASAN_OPTIONS", "detect_leaks=0")

    sample = os.path.join(work, "sample")
    subprocess.run([opts.make_sample_game, sample], check=True, stdout=subprocess.DEVNULL)
    packed = os.path.join(work, "vask-packed")
    subprocess.run([opts.vask, "--pack", sample, packed], check=True, stdout=subprocess.DEVNULL)
    os.chmod(packed, 0o755)

    road = opts.road or [os.path.join(HERE, "road.txt")] + sorted(glob.glob(os.path.join(HERE, "runs", "*.txt")))
    runs = [run for path in road for run in parse_road(path)]
    names = [r.name for r in runs]
    duplicated = sorted({n for n in names if names.count(n) > 1})
    if duplicated:
        sys.exit(f"run names used twice: {', '.join(duplicated)}")
    if opts.only:
        runs = [r for r in runs if r.name in opts.only]
    vask = os.path.abspath(opts.vask)
    failures = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, opts.jobs)) as pool:
        results = pool.map(lambda run: check_run(run, packed if run.packed else vask, sample, work, opts.update), runs)
        for found in results:
            failures += found
    for f in failures:
        print(f, file=sys.stderr)
    print(f"{len(runs)} runs, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
