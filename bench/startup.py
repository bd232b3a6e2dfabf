#!/usr/bin/env python3
"""Start-up time: from process start to the first presented frame of menu01.

Runs, interleaved and several times, the game on the sample game without a
display (straight into menu01, as `--state loading --scene menu01` asks) and
bench_bare_window, a bare SDL window with a GL context that clears and
presents once. The game's mark is its log line "first frame of menu01
presented"; the bare window's is its "presented". Prints both times and their
ratio, minimum and median over the runs.

    bench/startup.py --vask build/rel/engine/vask --bare build/rel/bench/bench_bare_window \\
        --make-sample-game build/rel/tools/make-sample-game --work /tmp/startup

With --log the game's log of its fastest run is printed with each line's time
since the start, to see where start-up goes.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

GAME_MARK = "first frame of menu01 presented"
BARE_MARK = "presented"


def timed_run(argv, env, mark):
    """Seconds from the start to the line holding `mark` (None when it never came), the lines
    with their times, and the seconds to the exit."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, bufsize=1)
    marked = None
    lines = []
    for line in proc.stdout:
        now = time.perf_counter() - start
        lines.append((now, line.rstrip("\n")))
        if marked is None and mark in line:
            marked = now
    proc.wait()
    return marked, lines, time.perf_counter() - start


def summary(values):
    return f"min {min(values) * 1e3:7.1f} ms  median {statistics.median(values) * 1e3:7.1f} ms"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--vask", required=True, help="the game executable")
    parser.add_argument("--bare", required=True, help="bench_bare_window")
    parser.add_argument("--make-sample-game", required=True, help="the make-sample-game tool")
    parser.add_argument("--work", required=True, help="a scratch folder (rewritten)")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--log", action="store_true", help="print the game's log of its fastest run")
    opts = parser.parse_args()

    shutil.rmtree(opts.work, ignore_errors=True)
    os.makedirs(opts.work)
    sample = os.path.join(opts.work, "sample-game")
    subprocess.run([opts.make_sample_game, sample], check=True, stdout=subprocess.DEVNULL)
    config = os.path.join(opts.work, "config")

    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", VASK_FIXED_DT_MS="16")
    game_argv = [opts.vask, "--data", sample, "--config-dir", config, "--state", "loading", "--scene", "menu01",
                 "--quit-at", "menu01+0.5"]

    game, bare = [], []
    fastest = None
    for _ in range(opts.runs):
        b, _, _ = timed_run([opts.bare], env, BARE_MARK)
        g, lines, _ = timed_run(game_argv, env, GAME_MARK)
        if b is None or g is None:
            print("a run ended without its mark", file=sys.stderr)
            for t, line in lines:
                print(f"{t * 1e3:8.1f} {line}", file=sys.stderr)
            return 1
        bare.append(b)
        game.append(g)
        if fastest is None or g < fastest[0]:
            fastest = (g, lines)

    print(f"bare window  {summary(bare)}")
    print(f"game menu01  {summary(game)}")
    print(f"ratio game / bare: min {min(game) / min(bare):.2f}  median "
          f"{statistics.median(game) / statistics.median(bare):.2f}  (aim: at most 2)")
    if opts.log:
        for t, line in fastest[1]:
            print(f"{t * 1e3:8.1f} {line}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
