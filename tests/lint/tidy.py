#!/usr/bin/env python3
"""clang-tidy over the sources of src/, app/ and backend/ for `make lint`.

Usage: tidy.py BUILD_DIR JOBS

Runs run-clang-tidy with the compile commands of BUILD_DIR and the tree's .clang-tidy files,
then lists each finding once (a header's finding shows up in every file that includes it); any
finding fails the run. The whole output is kept in BUILD_DIR/tidy.log.
"""
import os
import re
import subprocess
import sys

FINDING = re.compile(r"^(/[^:\s]+):(\d+):(\d+): (warning|error): (.*)$")
COLOUR = re.compile(r"\x1b\[[0-9;]*m")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    build, jobs = sys.argv[1], sys.argv[2]
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    sources = "^" + re.escape(root) + "/(src|app|backend)/"
    run = subprocess.run(
        ["run-clang-tidy", "-p", build, "-j", jobs, "-quiet", sources],
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    output = COLOUR.sub("", run.stdout)
    with open(os.path.join(build, "tidy.log"), "w") as log:
        log.write(output)

    findings = {}
    for line in output.splitlines():
        m = FINDING.match(line)
        if not m:
            continue
        path = os.path.relpath(os.path.realpath(m.group(1)), root)
        message = m.group(5).replace(",-warnings-as-errors]", "]")
        findings[f"{path}:{m.group(2)}:{m.group(3)}: {message}"] = True

    if findings:
        print(f"clang-tidy: {len(findings)} finding(s) (whole output in {build}/tidy.log):")
        for text in sorted(findings):
            print("  " + text)
        return 1
    if run.returncode != 0:
        # Failed without a finding to show: a crash or a broken compile database.
        print(output[-4000:])
        print(f"clang-tidy: run-clang-tidy failed (exit {run.returncode})")
        return 1
    print("clang-tidy: no findings")
    return 0


if __name__ == "__main__":
    sys.exit(main())
