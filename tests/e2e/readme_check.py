#!/usr/bin/env python3
"""What the README promises a new user, tried with the real executable:

- every scripted-run example in README.md (an indented command that sets
  VASK_FIXED_DT_MS) ends by itself with exit code 0 and writes its
  screenshots into the folder it was started in, the log naming each by its
  whole path; `scripts/play` stands for what it runs on the sample game
  (`vask --data <sample game>`), `build/play/...` for this build's files;
- a video driver on which the window cannot open (SDL's dummy) ends the
  program with the reason and exit code 1;
- scripts/play starts the game in the caller's folder, so relative paths on
  its command line mean what they say there (checked with a stand-in for the
  build and the game: it only records where it ran and with what).
"""

import argparse
import os
import re
import shlex
import shutil
import stat
import subprocess
import sys

from e2e_common import add_program_args, fresh_sample_game, headless_env

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def readme_examples(path):
    """The indented commands of the README that set VASK_FIXED_DT_MS, joined over their backslashes."""
    examples, current = [], None
    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.rstrip("\n")
            if current is not None:
                current += " " + line.strip().rstrip("\\")
                if not line.endswith("\\"):
                    examples.append(current)
                    current = None
                continue
            if line.startswith("    ") and "VASK_FIXED_DT_MS=" in line:
                if line.endswith("\\"):
                    current = line.strip().rstrip("\\")
                else:
                    examples.append(line.strip())
    return examples


def run_example(text, vask, sample, work, number):
    failures = []
    words = shlex.split(text)
    env = headless_env(os.path.join(work, "home"), os.path.join(work, "xdg"))
    while words and re.match(r"^[A-Z_]+=", words[0]):
        name, _, value = words.pop(0).partition("=")
        env[name] = value
    program, args = words[0], words[1:]
    if program == "scripts/play":
        argv = [vask, "--data", sample] + args
    elif program == "build/play/engine/vask":
        argv = [vask] + [sample if a == "build/play/sample-game" else a for a in args]
    else:
        return [f"example {number}: cannot stand in for {program!r}: {text}"]
    folder = os.path.join(work, f"example-{number}")
    os.makedirs(folder)
    print(f"[example {number}] {text}", flush=True)
    try:
        done = subprocess.run(argv, cwd=folder, env=env, capture_output=True, text=True, timeout=120)
    except subprocess.TimeoutExpired:
        return [f"example {number} did not end by itself within 120 s: {text}"]
    log = done.stdout + done.stderr
    if done.returncode != 0:
        failures.append(f"example {number} ended with exit code {done.returncode}: {text}\n{log[-3000:]}")
    for i, a in enumerate(args[:-1]):
        if a != "--shot":
            continue
        name = args[i + 1].rpartition("@")[0]
        whole = os.path.join(folder, name)
        if not os.path.isfile(whole):
            failures.append(f"example {number}: no screenshot {whole}")
        if f"screenshot saved to {whole}" not in log:
            failures.append(f"example {number}: the log does not name {whole}")
    return failures


def check_dummy_driver(vask, work):
    env = headless_env(os.path.join(work, "home"), os.path.join(work, "xdg"))
    env["SDL_VIDEODRIVER"] = "dummy"
    done = subprocess.run([vask, "--quit-at", "1"], cwd=work, env=env, capture_output=True, text=True, timeout=120)
    if done.returncode != 1 or not done.stderr.startswith("could not open the window: "):
        return [f"SDL_VIDEODRIVER=dummy: exit code {done.returncode}, expected 1 with the reason:\n{done.stderr}"]
    return []


def write_script(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


def check_play_keeps_the_folder(work):
    """scripts/play in a stand-in repository whose setup, cmake and game only record."""
    repo = os.path.join(work, "repo")
    os.makedirs(os.path.join(repo, "scripts"))
    shutil.copy2(os.path.join(ROOT, "scripts", "play"), os.path.join(repo, "scripts", "play"))
    write_script(os.path.join(repo, "scripts", "setup"), "#!/bin/sh\nexit 0\n")
    tools = os.path.join(work, "bin")
    write_script(os.path.join(tools, "cmake"), "#!/bin/sh\nexit 0\n")
    record = os.path.join(work, "record.txt")
    write_script(os.path.join(repo, "build", "play", "engine", "vask"),
                 f'#!/bin/sh\n{{ pwd; for a in "$@"; do echo "$a"; done; }} > {shlex.quote(record)}\n')
    write_script(os.path.join(repo, "build", "play", "tools", "make-sample-game"), '#!/bin/sh\nmkdir -p "$1"\n')
    caller = os.path.join(work, "caller")
    os.makedirs(caller)
    env = headless_env(os.path.join(work, "play-home"), os.path.join(work, "play-xdg"))
    env["PATH"] = tools + os.pathsep + env.get("PATH", "")

    failures = []
    for args in (["--data", "mygame", "--shot", "rel.png@1"], ["--shot", "rel.png@1"]):
        if os.path.exists(record):
            os.remove(record)
        done = subprocess.run([os.path.join(repo, "scripts", "play")] + args, cwd=caller, env=env,
                              capture_output=True, text=True, timeout=60)
        if done.returncode != 0 or not os.path.exists(record):
            failures.append(f"scripts/play {' '.join(args)}: exit code {done.returncode}\n{done.stderr}")
            continue
        lines = open(record, encoding="utf-8").read().splitlines()
        if os.path.realpath(lines[0]) != os.path.realpath(caller):
            failures.append(f"scripts/play {' '.join(args)} ran the game in {lines[0]}, not in {caller}")
        if lines[1:][-len(args):] != args:
            failures.append(f"scripts/play {' '.join(args)} passed on {lines[1:]}")
        if "--data" not in args:
            data = lines[lines.index("--data") + 1]
            if not (os.path.isabs(data) and os.path.isdir(data)):
                failures.append(f"scripts/play: the sample game {data!r} is not a whole path to a folder")
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    add_program_args(parser)
    parser.add_argument("--readme", default=os.path.join(ROOT, "README.md"))
    opts = parser.parse_args()
    work, sample = fresh_sample_game(opts.make_sample_game, opts.work, "sample")
    vask = os.path.abspath(opts.vask)
    os.environ.setdefault("ASAN_OPTIONS", "detect_leaks=0")

    examples = readme_examples(opts.readme)
    failures = [] if len(examples) >= 2 else [f"{opts.readme}: expected two scripted-run examples, found {examples}"]
    for number, text in enumerate(examples, 1):
        failures += run_example(text, vask, sample, work, number)
    failures += check_dummy_driver(vask, work)
    failures += check_play_keeps_the_folder(work)
    for f in failures:
        print(f, file=sys.stderr)
    print(f"{len(examples)} README examples, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
