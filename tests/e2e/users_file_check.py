#!/usr/bin/env python3
"""A users.qj3 in the game folder that is a link or a pipe, with the real executable.

Writes the sample game with make-sample-game, then starts vask on it without a
window (--state loading, quitting after a few seconds) once for each odd kind
of users file in the game folder: a link to a file outside the folder, a pipe,
and a link to a pipe. Each run must end by itself with exit code 0 (a pipe
must not hold the start-up), say once, in one warning that names the file
once, that the file is not used and where the progress is kept instead, and
keep the progress there (the configuration folder's users.qj3 is made). The
file a link names keeps its content and its modification time.
"""

import argparse
import os
import subprocess
import sys

import e2e_common


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    e2e_common.add_program_args(parser)
    parser.add_argument("--timeout", type=float, default=300.0, help="seconds a run may take before it counts as hung")
    opts = parser.parse_args()

    work, game = e2e_common.fresh_sample_game(opts.make_sample_game, opts.work, "game")
    users = os.path.join(game, "users.qj3")

    outside = os.path.join(work, "elsewhere", "users.qj3")
    os.makedirs(os.path.dirname(outside))
    with open(outside, "wb") as f:
        f.write(bytes(range(256)) * 8 + bytes(112))
    os.utime(outside, (1_000_000_000, 1_000_000_000))
    pipe = os.path.join(work, "pipe")
    os.mkfifo(pipe)

    cases = [
        ("link", lambda: os.symlink(outside, users), "it is a link, not a file"),
        ("pipe", lambda: os.mkfifo(users), "it is a pipe, not a file"),
        ("link-to-pipe", lambda: os.symlink(pipe, users), "it is a link, not a file"),
    ]
    failures = []
    for name, make, reason in cases:
        if os.path.lexists(users):
            os.remove(users)
        make()
        config = os.path.join(work, "xdg-" + name)
        env = e2e_common.headless_env(work, config)
        kept = os.path.join(config, "vask-native", "users.qj3")
        args = [opts.vask, "--data", game, "--state", "loading", "--quit-at", "3"]
        try:
            done = subprocess.run(args, env=env, capture_output=True, text=True, errors="replace",
                                  timeout=opts.timeout)
        except subprocess.TimeoutExpired:
            failures.append(f"[{name}] still running after {opts.timeout:g} s")
            continue
        log = done.stdout + done.stderr
        said = [line for line in log.splitlines() if "not used" in line]
        want = f"{users}: not used ({reason}); progress is kept in {kept}"
        print(f"[{name}] exit {done.returncode}; " + (said[0].split(": ", 1)[-1] if said else "no warning"))
        if done.returncode != 0:
            failures.append(f"[{name}] exit code {done.returncode}\n" + "\n".join(log.splitlines()[-20:]))
        if len(said) != 1 or not said[0].endswith(want):
            failures.append(f"[{name}] expected one warning ending in {want!r}, got {said!r}")
        if any(f"{users}: {users}" in line for line in log.splitlines()):
            failures.append(f"[{name}] a line names the file twice")
        if not os.path.isfile(kept) or os.path.getsize(kept) != 2160:
            failures.append(f"[{name}] no users file of 2160 bytes at {kept}")

    with open(outside, "rb") as f:
        if f.read() != bytes(range(256)) * 8 + bytes(112):
            failures.append("the file the link names was changed")
    if os.stat(outside).st_mtime != 1_000_000_000:
        failures.append("the file the link names was written to (its modification time changed)")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
