#!/usr/bin/env python3
"""One-line mutants of the game's rules, each of which some test must catch (`make mutants`).

Usage: mutants.py BUILD_DIR [NAME ...]

For every mutant of the table (or only those named): change the one line in the source, rebuild
the mutant's test program, run the tests nearest to it, and put the line back. A mutant whose
tests still pass is a hole in the tests; the run lists the survivors and fails when there is one.
The source is always restored, also after an interruption. Too slow for CI: run it before you
hand in a change to economy/, levels/, core/, server/ or backend/.
"""
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
JOBS = os.environ.get("JOBS", "4")
TIMEOUT = 180  # seconds for one mutant's tests

# name, file, the text as it is, the mutant, programs to build, test program and its filter.
MUTANTS = [
    ("win-with-one-left", "src/levels/enemy_left.cpp",
     "myenemiesleft == 0 && !timerPending_", "myenemiesleft <= 1 && !timerPending_",
     ["test_levels"], "test_levels", "EnemyCounter.*"),
    ("unlock-from-an-old-level", "src/levels/preferences.cpp",
     "p.Level() == p.LevelUnlock() &&", "p.Level() <= p.LevelUnlock() &&",
     ["test_levels"], "test_levels", "LevelEnd.*:LevelProgress*.*"),
    ("complete-after-loss", "src/levels/game_manager.cpp",
     "    if (isOver) return;\n    startRoutine(completion());", "    startRoutine(completion());",
     ["test_levels"], "test_levels", "LevelEnd.*"),
    ("block-flag-for-eleven", "src/core/save_keys.cpp",
     "(level >= 12 && level <= 20)", "(level >= 11 && level <= 20)",
     ["test_core", "test_levels"], "test_core", "*"),
    ("rental-from-now", "src/economy/deduction_money.cpp",
     "const float from = end > 0 ? end : static_cast<float>(now);",
     "const float from = end > 1e30f ? end : static_cast<float>(now);",
     ["test_economy"], "test_economy", "*"),
    ("chest-ready-early", "src/economy/daily_reward.cpp",
     "const bool ready = remaining() < 0;", "const bool ready = remaining() > 0;",
     ["test_economy"], "test_economy", "*"),
    ("sign-in-not-reported", "src/server/sign_in.cpp",
     "result.signedIn = true;", "result.signedIn = false;",
     ["test_account"], "test_account", "*"),
    ("throttle-one-late", "backend/login_throttle.cpp",
     "spent.pair >= limits_.pair_failures", "spent.pair > limits_.pair_failures",
     ["test_backend", "gameserver"], "test_backend", "*Throttle*"),
    ("short-passwords", "backend/game_api.cpp",
     "return n >= kMinPassword && n <= kMaxPassword;", "return n <= kMaxPassword;",
     ["test_backend", "gameserver"], "test_backend", "GameApi*:*Password*"),
]


def run_one(build, mutant):
    name, path, original, changed, targets, program, test_filter = mutant
    source = os.path.join(ROOT, path)
    with open(source, encoding="utf-8") as f:
        text = f.read()
    if text.count(original) != 1:
        return f"{name}: the text to change is not found once in {path}"
    try:
        with open(source, "w", encoding="utf-8") as f:
            f.write(text.replace(original, changed))
        built = subprocess.run(["cmake", "--build", build, "-j", JOBS, "--target", *targets],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if built.returncode != 0:
            return f"{name}: the mutant does not build:\n{built.stdout[-2000:]}"
        try:
            tests = subprocess.run([os.path.join(build, program), f"--gtest_filter={test_filter}",
                                    "--gtest_brief=1"], stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True, timeout=TIMEOUT)
            caught = tests.returncode != 0
        except subprocess.TimeoutExpired:
            caught = True  # a test that waits forever on the mutant has noticed it too
    finally:
        with open(source, "w", encoding="utf-8") as f:
            f.write(text)
    print(f"  {name:28} {'caught' if caught else 'SURVIVED'}", flush=True)
    return None if caught else f"{name}: no test of {program} ({test_filter}) fails"


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    wanted = set(sys.argv[2:])
    chosen = [m for m in MUTANTS if not wanted or m[0] in wanted]
    if wanted - {m[0] for m in chosen}:
        sys.exit(f"unknown mutants: {' '.join(sorted(wanted - {m[0] for m in chosen}))}")
    problems = [p for p in (run_one(build, m) for m in chosen) if p]
    # Put the programs back as the source is.
    subprocess.run(["cmake", "--build", build, "-j", JOBS], stdout=subprocess.DEVNULL)
    if problems:
        print("mutants: holes in the tests:")
        for p in problems:
            print("  " + p)
        return 1
    print(f"mutants: all {len(chosen)} caught")
    return 0


if __name__ == "__main__":
    sys.exit(main())
