#!/usr/bin/env python3
"""Every OpenCL C source the tests compile must give the same adapted module
whether clang declares the built-ins from its own tables (vxc's default) or
parses its whole OpenCL header (vxc --opencl-c-header), at OpenCL C 1.2, 2.0
and 3.0.

The two differ in two known ways, which are accepted here and nowhere else:
- attributes of a declaration (the tables mark some built-ins readnone that
  the header does not), which change no call;
- another address-space overload of the same built-in: at 1.2 the tables
  declare wait_group_events with a generic event pointer, and for the C11
  atomics the header and the tables pick named and generic pointer overloads
  the other way round at 2.0 and 3.0. The library compiles both forms, which
  this test checks by compiling each such source both ways.

usage: builtin-declarations.py VXC SOURCE_DIR
"""

import concurrent.futures
import os
import re
import subprocess
import sys

STANDARDS = ["CL1.2", "CL2.0", "CL3.0"]
# Built-ins whose address-space overloads may differ between the two.
OVERLOADED = re.compile(r"^(wait_group_events|atomic_\w+)$")
MANGLED = re.compile(r"@(_Z(\d+)(\w+?))\(")
ATTRIBUTE_REF = re.compile(r" #\d+")


def sources(root):
    for top in ("test", "examples"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if name.endswith(".cl"):
                    yield os.path.join(folder, name)


def adapted(vxc, source, standard, full_header):
    cmd = [vxc, "--print-input", "-cl-std=" + standard, source]
    if full_header:
        cmd.insert(1, "--opencl-c-header")
    run = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         universal_newlines=True)
    if run.returncode != 0:
        return None
    lines = []
    for line in run.stdout.splitlines():
        if line.startswith("; Function Attrs:") or line.startswith("attributes #"):
            continue
        lines.append(ATTRIBUTE_REF.sub("", line))
    return lines


def builtins(lines):
    names = set()
    for line in lines:
        for mangled, length, rest in MANGLED.findall(line):
            names.add((mangled, rest[: int(length)]))
    return names


def compiles(vxc, source, standard, full_header):
    cmd = [vxc, "-cl-std=" + standard, source]
    if full_header:
        cmd.insert(1, "--opencl-c-header")
    return subprocess.run(cmd, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def check(vxc, source, standard):
    """None when both agree, else a list of complaints."""
    tables = adapted(vxc, source, standard, False)
    header = adapted(vxc, source, standard, True)
    if tables is None and header is None:
        return None, []
    if tables is None or header is None:
        which = "tables" if tables is None else "whole header"
        return ["compiles only without the %s" % which], []
    if tables == header:
        return None, []
    only_tables = builtins(tables) - builtins(header)
    only_header = builtins(header) - builtins(tables)
    complaints = []
    for mangled, base in sorted(only_tables | only_header):
        if not OVERLOADED.match(base):
            side = "tables" if (mangled, base) in only_tables else "header"
            complaints.append("%s declared only by the %s" % (mangled, side))
    if not only_tables and not only_header:
        complaints.append("modules differ beyond attributes and overloads")
    if not complaints:
        for full in (False, True):
            if not compiles(vxc, source, standard, full):
                complaints.append("the library refuses the %s form" %
                                  ("header's" if full else "tables'"))
    listed = sorted(m for m, _ in only_tables | only_header)
    return complaints or None, listed


def main():
    vxc, root = sys.argv[1], sys.argv[2]
    files = list(sources(root))
    jobs = [(s, std) for s in files for std in STANDARDS]
    # Under the sanitizers (VX_SMALL_TESTS=1) each source at one standard,
    # the three in turn.
    if os.environ.get("VX_SMALL_TESTS") == "1":
        jobs = [(s, STANDARDS[i % len(STANDARDS)]) for i, s in enumerate(files)]
    failed = 0
    workers = max(1, (os.cpu_count() or 2) // 2)
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        results = pool.map(lambda job: (job, check(vxc, *job)), jobs)
        for (source, standard), (complaints, overloads) in results:
            name = os.path.relpath(source, root)
            if overloads and not complaints:
                print("%s %s: other overloads, both compile: %s" %
                      (standard, name, " ".join(overloads)))
            for complaint in complaints or []:
                failed += 1
                print("FAIL %s %s: %s" % (standard, name, complaint))
    print("%d compiles of %d sources, %d failures" %
          (len(jobs), len(files), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
