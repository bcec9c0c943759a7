#!/usr/bin/env python3
"""Runs every row of table.txt (see its head) and prints one line per failing
case; exits 1 if any failed."""
import concurrent.futures
import os
import random
import re
import struct
import subprocess
import sys

SECONDS = 120
# What no run may print, whatever its exit code.
FORBIDDEN = re.compile(r"LLVM ERROR|Sanitizer|runtime error:|Stack dump|"
                       r"terminate called|Assertion")


def flipped(data, seed):
    r = random.Random(seed)
    b = bytearray(data)
    for _ in range(10):
        b[r.randrange(len(b))] = r.randrange(256)
    return bytes(b)


def random_bitcode(seed):
    r = random.Random(1000 + seed)
    return b"BC\xc0\xde" + bytes(r.randrange(256)
                                 for _ in range(r.randrange(4, 4000)))


def wrapper(data, offset, size):
    return struct.pack("<5I", 0x0B17C0DE, 0, offset, size, 0) + data


def seeds(column):
    first, last = column.split("-")
    return range(int(first), int(last) + 1)


def inputs(column, here, work):
    """Yields (name, path) for each input that the INPUT column names."""
    if not column.startswith("bc:"):
        yield column, os.path.join(here, column)
        return
    with open(os.path.join(here, "vadd.bc"), "rb") as f:
        vadd = f.read()
    kind, _, arg = column[3:].partition(":")
    made = []
    if kind == "truncate":
        made.append((column, vadd[:-int(arg)]))
    elif kind == "flip":
        made += [("%s#%d" % (column, s), flipped(vadd, s)) for s in seeds(arg)]
    elif kind == "random":
        made += [("%s#%d" % (column, s), random_bitcode(s)) for s in seeds(arg)]
    elif kind == "wrapper":
        offset, size = arg.split(":")
        made.append((column, wrapper(vadd, int(offset), int(size))))
    elif kind == "bytes":
        made.append((column, bytes.fromhex(arg)))
    else:
        raise SystemExit("unknown input kind " + column)
    for name, data in made:
        path = os.path.join(work, re.sub(r"\W", "_", name) + ".bc")
        with open(path, "wb") as f:
            f.write(data)
        yield name, path


def check(tool, path, run, exits, pattern):
    """The reason the case fails, or None."""
    args = [tool, path] if run is None else [tool, "--run", run, path]
    try:
        p = subprocess.run(args, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           timeout=SECONDS)
    except subprocess.TimeoutExpired:
        return "no answer in %d s" % SECONDS
    out = p.stdout.decode("utf-8", "replace")
    last = out.strip().splitlines()[-1:] or ["(nothing printed)"]
    if p.returncode < 0:
        return "stopped by signal %d: %s" % (-p.returncode, last[0])
    if FORBIDDEN.search(out):
        return "printed " + FORBIDDEN.search(out).group(0)
    if p.returncode not in exits:
        return "exit %d: %s" % (p.returncode, last[0])
    if p.returncode and not re.search(r"^(\S+: |error: )", out, re.M):
        return "failed without a message"
    if pattern != "-" and not re.search(pattern, out, re.M):
        return "no match for '%s' in: %s" % (pattern, last[0])
    return None


def main():
    tools = {"vxc": sys.argv[1], "vx-opt": sys.argv[2]}
    here, work = sys.argv[3], sys.argv[4]
    for tool in tools:
        os.makedirs(os.path.join(work, tool), exist_ok=True)
    with open(os.path.join(here, "table.txt")) as f:
        rows = [l.split(None, 4) for l in f if l.strip() and l[0] != "#"]
    cases = []
    for tool, column, run, exits, pattern in rows:
        allowed = {int(e) for e in exits.split("|")}
        run = None if run == "-" else os.path.join(here, run)
        for name, path in inputs(column, here, os.path.join(work, tool)):
            cases.append((tool, name, path, run, allowed, pattern.strip()))
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        verdicts = list(pool.map(lambda c: check(tools[c[0]], *c[2:]), cases))
    failed = passed = 0
    for (tool, name, _, run, _, _), why in zip(cases, verdicts):
        if why:
            failed += 1
            print("FAIL %s %s%s: %s" % (tool, name, " --run " +
                                        os.path.basename(run) if run else "",
                                        why))
        else:
            passed += 1
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
