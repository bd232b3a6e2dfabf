#!/usr/bin/env python3
"""Resident memory of a long run of the real executable stays flat.

Writes the sample game with make-sample-game and runs vask on it without a
window (SDL_VIDEODRIVER=offscreen, fixed 16 ms frames, --state loading: the
boot movies, then menu01 drawn frame after frame) twice: a short run that
reaches the menu (5 s of game time by default), then a long run (60 s). Each run's peak resident size comes
from the kernel when it ends (wait4); the long run's resident size is also
read from /proc while it runs, for the log. The long run may exceed the short
one by at most --budget-mb. The short run must reach the menu, or what it
loads later counts as growth.

The driver may keep whole frames queued when nothing waits for them (an
offscreen surface's swap does not), so a run that grows frame by frame
shows here first.
"""

import argparse
import os
import shutil
import subprocess
import sys
import time


def run(args, env, log_path, samples=None):
    """Runs vask to its end; returns (exit code, peak resident KiB)."""
    with open(log_path, "w", encoding="utf-8") as log:
        child = subprocess.Popen(args, env=env, stdout=log, stderr=subprocess.STDOUT)
        status_path = f"/proc/{child.pid}/status"
        started = time.monotonic()
        while samples is not None:
            try:
                with open(status_path, encoding="utf-8") as f:
                    rss = next((int(line.split()[1]) for line in f if line.startswith("VmRSS:")), None)
            except OSError:
                break
            if rss is None:  # a zombie waiting for wait4
                break
            samples.append((time.monotonic() - started, rss))
            time.sleep(0.25)
        _, status, usage = os.wait4(child.pid, 0)
    return os.waitstatus_to_exitcode(status), usage.ru_maxrss


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--vask", required=True)
    parser.add_argument("--make-sample-game", required=True)
    parser.add_argument("--work", required=True, help="a scratch folder (emptied first)")
    parser.add_argument("--seconds", type=float, default=60.0, help="game time of the long run")
    parser.add_argument("--short-seconds", type=float, default=5.0, help="game time of the short run")
    parser.add_argument("--budget-mb", type=float, default=8.0, help="growth allowed over the short run")
    opts = parser.parse_args()

    work = os.path.abspath(opts.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    sample = os.path.join(work, "sample")
    subprocess.run([opts.make_sample_game, sample], check=True, stdout=subprocess.DEVNULL)

    env = dict(os.environ)
    env.setdefault("SDL_VIDEODRIVER", "offscreen")
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    env["VASK_FIXED_DT_MS"] = "16"
    env.pop("VASK_DATA", None)
    env["HOME"] = work
    env["XDG_CONFIG_HOME"] = os.path.join(work, "xdg")

    peaks = {}
    samples = []
    for seconds in (opts.short_seconds, opts.seconds):
        name = f"run-{seconds:g}s"
        args = [opts.vask, "--data", sample, "--state", "loading", "--quit-at", f"{seconds:g}",
                "--config-dir", os.path.join(work, name)]
        log = os.path.join(work, name + ".log")
        began = time.monotonic()
        code, peak = run(args, env, log, samples if seconds == opts.seconds else None)
        print(f"[{name}] exit {code}, peak resident {peak / 1024:.1f} MiB, {time.monotonic() - began:.1f} s")
        if code != 0:
            tail = open(log, encoding="utf-8", errors="replace").read().splitlines()[-30:]
            sys.exit(f"[{name}] exit code {code}\n" + "\n".join(tail))
        peaks[seconds] = peak

    for t, rss in samples[:: max(1, len(samples) // 12)]:
        print(f"  {t:6.2f} s  {rss / 1024:8.1f} MiB")
    growth = (peaks[opts.seconds] - peaks[opts.short_seconds]) / 1024
    print(f"growth over {opts.seconds:g} s of game time: {growth:.1f} MiB (budget {opts.budget_mb:g} MiB)")
    return 0 if growth <= opts.budget_mb else 1


if __name__ == "__main__":
    sys.exit(main())
