"""Start-up shared by the checks that run the real executable on the sample game."""

import os
import shutil
import subprocess


def add_program_args(parser):
    """--vask, --make-sample-game and --work, which every check takes."""
    parser.add_argument("--vask", required=True)
    parser.add_argument("--make-sample-game", required=True)
    parser.add_argument("--work", required=True, help="a scratch folder (emptied first)")


def fresh_sample_game(make_sample_game, work, name):
    """Empties `work` and writes the sample game into work/name; returns both as absolute paths."""
    work = os.path.abspath(work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    game = os.path.join(work, name)
    subprocess.run([make_sample_game, game], check=True, stdout=subprocess.DEVNULL)
    return work, game


# Switches that change what a run logs, draws or traces: the checks read
# warnings from the log and compare screenshots, so none may come from the
# caller's environment.
SWITCHES_OFF = ("VASK_ACTOR_TRACE", "VASK_LOOK_TRACE", "VASK_BOX_DEBUG", "VASK_NO_CHARS")


def headless_env(home, config_home):
    """The environment of a run without a window at fixed 16 ms frames, whose
    settings and progress live in config_home; no game folder may come from
    the environment or the user's settings, and the log level is info
    whatever VASK_LOG held."""
    env = dict(os.environ)
    env.setdefault("SDL_VIDEODRIVER", "offscreen")
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    env["VASK_FIXED_DT_MS"] = "16"
    env["VASK_LOG"] = "info"
    for name in SWITCHES_OFF:
        env.pop(name, None)
    env.pop("VASK_DATA", None)
    env.pop("APPDATA", None)
    env["HOME"] = home
    env["XDG_CONFIG_HOME"] = config_home
    return env
