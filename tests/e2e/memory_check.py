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

With --scene-changes N the runs change scenes instead: from the menu, a flow
step "scene ..." every --every seconds of game time, going round --scenes
(menus, the hub and game scenes with their logic, actors and characters). The
short run makes --short-changes of them, the long run N; both end half a
second after their last change. Each run's trace must show every change as a
scene start, or the run proves nothing. What a scene leaves behind when the
next one starts shows here as growth per change. These runs save a screenshot
just before they end, so the unseen window draws only that frame (every
scene's images, meshes and GPU copies are still loaded, uploaded and let go
as before); drawing every frame of them in software took most of their time.
"""

import argparse
import os
import subprocess
import sys
import time

import e2e_common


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


# Menus, the hub, and game scenes of every kind with logic, actors and 3D characters.
DEFAULT_SCENES = "menu01,world01,zrbg01,kfmga01,cbmgc01,menu02,zrpuza01,bcmgb01,dgmga01,kftriv01,cbbg01,zrload01"


def scene_change_args(count, every, scenes):
    """--event arguments for `count` scene changes; returns (args, the run's length in seconds)."""
    args = []
    for i in range(count):
        args += ["--event", f"scene {scenes[i % len(scenes)]}@{every * (i + 1):g}"]
    return args, every * (count + 1)


def scene_starts(trace_path):
    with open(trace_path, encoding="utf-8", errors="replace") as f:
        return sum(1 for line in f if " activate " in line)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    e2e_common.add_program_args(parser)
    parser.add_argument("--seconds", type=float, default=60.0, help="game time of the long run")
    parser.add_argument("--short-seconds", type=float, default=5.0, help="game time of the short run")
    parser.add_argument("--budget-mb", type=float, default=8.0, help="growth allowed over the short run")
    parser.add_argument("--scene-changes", type=int, default=0, help="scene changes of the long run (0: none)")
    parser.add_argument("--short-changes", type=int, default=40, help="scene changes of the short run")
    parser.add_argument("--every", type=float, default=0.5, help="game seconds between scene changes")
    parser.add_argument("--scenes", default=DEFAULT_SCENES, help="the scenes to go round, comma-separated")
    opts = parser.parse_args()

    work, sample = e2e_common.fresh_sample_game(opts.make_sample_game, opts.work, "sample")
    env = e2e_common.headless_env(work, os.path.join(work, "xdg"))

    # (name, seconds, extra arguments, scene changes)
    plans = []
    if opts.scene_changes > 0:
        scenes = opts.scenes.split(",")
        for count in (opts.short_changes, opts.scene_changes):
            extra, seconds = scene_change_args(count, opts.every, scenes)
            shot = ["--shot", os.path.join(work, f"run-{count}-changes.png") + f"@{seconds - 0.25:g}"]
            plans.append((f"run-{count}-changes", seconds, ["--scene", "menu01"] + extra + shot, count))
    else:
        for seconds in (opts.short_seconds, opts.seconds):
            plans.append((f"run-{seconds:g}s", seconds, [], 0))

    peaks = []
    samples = []
    for index, (name, seconds, extra, changes) in enumerate(plans):
        trace = os.path.join(work, name + ".trace")
        args = [opts.vask, "--data", sample, "--state", "loading", "--quit-at", f"{seconds:g}",
                "--config-dir", os.path.join(work, name), "--trace-events", trace] + extra
        log = os.path.join(work, name + ".log")
        began = time.monotonic()
        code, peak = run(args, env, log, samples if index == len(plans) - 1 else None)
        print(f"[{name}] exit {code}, peak resident {peak / 1024:.1f} MiB, {time.monotonic() - began:.1f} s")
        if code != 0:
            tail = open(log, encoding="utf-8", errors="replace").read().splitlines()[-30:]
            sys.exit(f"[{name}] exit code {code}\n" + "\n".join(tail))
        if changes:
            # The first scene, then one start per change.
            starts = scene_starts(trace)
            if starts < changes + 1:
                sys.exit(f"[{name}] {starts} scene starts for {changes} changes: the changes did not happen")
            if not os.path.exists(os.path.join(work, name + ".png")):
                sys.exit(f"[{name}] no screenshot before the end")
        peaks.append(peak)

    for t, rss in samples[:: max(1, len(samples) // 12)]:
        print(f"  {t:6.2f} s  {rss / 1024:8.1f} MiB")
    growth = (peaks[1] - peaks[0]) / 1024
    if opts.scene_changes > 0:
        extra = opts.scene_changes - opts.short_changes
        print(f"growth over {extra} more scene changes: {growth:.1f} MiB, {growth * 1024 / extra:.1f} KiB a change "
              f"(budget {opts.budget_mb:g} MiB)")
    else:
        print(f"growth over {opts.seconds:g} s of game time: {growth:.1f} MiB (budget {opts.budget_mb:g} MiB)")
    return 0 if growth <= opts.budget_mb else 1


if __name__ == "__main__":
    sys.exit(main())
