#!/usr/bin/env python3
"""The end-to-end harness judges scripted inputs the same whatever the
caller's environment holds.

Runs run_e2e.py on a road of two short runs that each have an input anchored
to a scene the run never visits: one leaves it undeclared and must fail with
"scripted input never fired", the other declares it with "unfired" and must
pass. VASK_LOG=error (which hides warnings) and VASK_LOG=debug are tried in
turn, with the trace and drawing switches set: vask names unfired inputs in
a warning, so a harness that let VASK_LOG through would pass the first run
and fail the second at "error".
"""

import argparse
import os
import subprocess
import sys

import e2e_common

HERE = os.path.dirname(os.path.abspath(__file__))
DEAD = "Key(Space)@nosuchscene+0.5"
ROAD = f"""\
run undeclared --state loading --quit-at 2
args --scene menu01 --key space@nosuchscene+0.5

run declared --state loading --quit-at 2
args --scene menu01 --key space@nosuchscene+0.5
unfired "{DEAD}"
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    e2e_common.add_program_args(parser)
    opts = parser.parse_args()
    work = os.path.abspath(opts.work)
    os.makedirs(work, exist_ok=True)
    road = os.path.join(work, "road.txt")
    with open(road, "w", encoding="utf-8") as f:
        f.write(ROAD)

    failures = []
    for level in ("error", "debug"):
        env = dict(os.environ)
        env["VASK_LOG"] = level
        for name in e2e_common.SWITCHES_OFF:
            env[name] = "1"
        done = subprocess.run([sys.executable, os.path.join(HERE, "run_e2e.py"), "--vask", opts.vask,
                               "--make-sample-game", opts.make_sample_game, "--work", os.path.join(work, level),
                               "--road", road, "--jobs", "2"], env=env, capture_output=True, text=True, timeout=600)
        said = [line for line in done.stderr.splitlines() if line.startswith("[")]
        want = [f"[undeclared] scripted input never fired: {DEAD}"]
        if done.returncode != 1 or said != want:
            failures.append(f"VASK_LOG={level}: exit code {done.returncode}, failures {said}, expected {want}\n"
                            + "\n".join((done.stdout + done.stderr).splitlines()[-20:]))
    for f in failures:
        print(f, file=sys.stderr)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
