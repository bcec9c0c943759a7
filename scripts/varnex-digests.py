#!/usr/bin/env python3
# varnex-digests.py BUILD_DIR [-j N]
#
# Prints one digest line per compile the library's output can be judged by,
# so that a change of its insides can show the output stayed byte for byte
# the same:
#   lit FILE#K      every vxc call of a lit test's RUN lines, in order, with
#                   its options (its stdout and exit status);
#   diff KERNEL.VARIANT  every differential kernel's Varnex program under the
#                   options of each run file (-cl-std, vxc=FLAG, work-groups
#                   spanning tasks as vxc --run chooses them);
#   example FILE    vxc on each file of examples/;
#   bench NAME      vx-compile-bench --vx-digest over all its inputs.
#
# Use: run it on the untouched build and keep the output outside the tree,
# change and rebuild, run it again and compare:
#   python3 scripts/varnex-digests.py build > /tmp/before.txt   # ~80 s
#   ... change, ninja -C build ...
#   python3 scripts/varnex-digests.py build | diff /tmp/before.txt -
import argparse
import concurrent.futures
import hashlib
import os
import re
import shlex
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LIT = os.path.join(ROOT, "test", "lit")
DIFF = os.path.join(ROOT, "test", "diff")
# A fixed work folder, so that paths in messages are the same every time.
WORK = os.path.join(tempfile.gettempdir(), "varnex-digests-work")

# Records stdout and exit status of each call in $VX_DIGEST_LOG, and passes
# both through, so RUN lines that read vxc's output still see it.
RECORDER = """#!/usr/bin/env bash
out=$("$VX_DIGEST_VXC" "$@"; echo "rc=$?")
printf '%s\\n' "$out" | sha256sum | cut -c1-16 >> "$VX_DIGEST_LOG"
printf '%s\\n' "$out" | sed '$d'
"""


def digest(data):
    return hashlib.sha256(data).hexdigest()[:16]


def run_lines(path):
    lines, pending = [], ""
    with open(path, errors="replace") as f:
        for line in f:
            m = re.search(r"RUN:(.*)$", line)
            if not m:
                continue
            text = m.group(1).rstrip()
            if text.endswith("\\"):
                pending += text[:-1] + " "
                continue
            lines.append((pending + text).strip())
            pending = ""
    return lines


def lit_file(path, tools, llvm_bin):
    rel = os.path.relpath(path, LIT)
    lines = run_lines(path)
    if not any("%vxc" in l for l in lines):
        return []
    work = os.path.join(WORK, "lit", rel)
    os.makedirs(work, exist_ok=True)
    log = os.path.join(work, "digests")
    if os.path.exists(log):
        os.remove(log)
    subs = [
        ("%vxc", os.path.join(WORK, "record-vxc")),
        ("%vx-opt", os.path.join(tools, "vx-opt")),
        ("%vx-clrun", os.path.join(tools, "vx-clrun", "vx-clrun")),
        ("%not", ""),
        ("%clang", "clang-14"),
        ("%s", path),
        ("%S", os.path.dirname(path)),
        ("%t", os.path.join(work, "t")),
        ("FileCheck", "cat >/dev/null"),
    ]
    env = dict(os.environ, VX_DIGEST_LOG=log,
               VX_DIGEST_VXC=os.path.join(tools, "vxc"),
               PATH=os.pathsep.join([tools, llvm_bin, os.environ["PATH"]]))
    script = []
    for l in lines:
        for a, b in subs:
            l = l.replace(a, b)
        script.append("( " + l + " ) >/dev/null 2>&1 || true")
    subprocess.run(["bash", "-c", "\n".join(script)], cwd=work, env=env,
                   stdin=subprocess.DEVNULL)
    with open(log) as f:
        digests = f.read().split()
    return ["lit %s#%d %s" % (rel, k, d) for k, d in enumerate(digests)]


def diff_options(run):
    std, flags = "CL1.2", []
    local, has_local = [1], False
    with open(run) as f:
        for line in f:
            m = re.match(r"# diff:(.*)$", line)
            if m:
                for w in m.group(1).split():
                    if w.startswith("cl-std="):
                        std = w[len("cl-std="):]
                    elif w.startswith("vxc="):
                        flags.append(w[len("vxc="):])
            words = line.split("#")[0].split()
            if words and words[0] == "local":
                local, has_local = [int(x) for x in words[1:]], True
    items = 1
    for x in local:
        items *= x
    if has_local and items > 32 and "--no-span-tasks" not in flags:
        flags.append("--span-tasks")
    return flags + ["-cl-std=" + std]


def compile_digest(cmd):
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                       stdin=subprocess.DEVNULL, cwd=ROOT)
    return digest(p.stdout + b"rc=%d" % p.returncode)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("-j", type=int, default=6)
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    tools = os.path.join(build, "tools")
    vxc = os.path.join(tools, "vxc")
    llvm_bin = subprocess.run(["llvm-config-14", "--bindir"],
                              stdout=subprocess.PIPE,
                              text=True).stdout.strip()
    os.makedirs(WORK, exist_ok=True)
    rec = os.path.join(WORK, "record-vxc")
    with open(rec, "w") as f:
        f.write(RECORDER)
    os.chmod(rec, 0o755)

    jobs = []
    for d, _, files in sorted(os.walk(LIT)):
        if os.path.basename(d) == "Inputs":
            continue
        for n in sorted(files):
            if n.endswith((".ll", ".cl", ".test")):
                jobs.append(("lit", os.path.join(d, n)))
    runs = os.path.join(DIFF, "runs")
    for n in sorted(os.listdir(runs)):
        if n.endswith(".run"):
            jobs.append(("diff", os.path.join(runs, n)))
    for n in sorted(os.listdir(os.path.join(ROOT, "examples"))):
        jobs.append(("example", os.path.join(ROOT, "examples", n)))

    def do(job):
        kind, path = job
        if kind == "lit":
            return lit_file(path, tools, llvm_bin)
        if kind == "diff":
            name = os.path.basename(path)[:-len(".run")]
            kernel = os.path.join(DIFF, name.split(".")[0] + ".cl")
            return ["diff %s %s" % (name, compile_digest(
                [vxc] + diff_options(path) + [kernel]))]
        return ["example %s %s" % (os.path.basename(path),
                                   compile_digest([vxc, path]))]

    with concurrent.futures.ThreadPoolExecutor(a.j) as ex:
        for lines in ex.map(do, jobs):
            for l in lines:
                print(l)
    bench = subprocess.run([os.path.join(build, "bench", "vx-compile-bench"),
                            "--vx-digest"], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True)
    for l in bench.stdout.splitlines():
        print("bench " + " ".join(l.split()))
    print("bench rc=%d" % bench.returncode)


if __name__ == "__main__":
    sys.exit(main())
