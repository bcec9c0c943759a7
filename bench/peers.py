#!/usr/bin/env python3
"""Compile time and peak memory against the compilers that do the same whole
job, side by side in one run.

  bench/peers.py [--build DIR] [--reps N] [--timeout S] [--filter TEXT]
                 [--max-size N] [--no-pocl] [--no-split] [--baseline DIR]

Whole compile from source, one process per compile:
  vxc        this library: clang-14 front end and adapter, the pipeline,
             built-in bodies, lowering, the generator and the hand-off of
             every kernel (build/tools/vxc);
  gpu        the open GPU driver path in one clang process: clang-14 for
             amdgcn-mesa-mesa3d gfx900, libclc's built-in library linked
             (-mlink-bitcode-file), -O3, the amdgcn code generator;
  gpu-split  the same as three processes: clang-14 -emit-llvm (libclc
             linked, no LLVM pass), opt-14 -O3, llc-14 -mcpu=gfx900;
  pocl       the OpenCL CPU device's clBuildProgram and kernel creation with
             its kernel cache off (build/bench/vx-pocl-build; its own figure,
             without the platform's start-up).
Back end alone, from the front end's module:
  vx-back    vxc on the adapted module (vxc --print-input, written once);
  gpu-back   opt-14 -O3 and llc-14 on the libclc-linked module.
Both sides take clang's fast front end (built-ins declared from its tables).
With --baseline DIR, the vxc of another build (one before a change) is one
more side, vxc-base, measured in the same rotation, and the summary gives
the peak memory of both builds against the GPU path's and vxc/vxc-base.

Inputs: examples/*.cl, every differential kernel (its first run file's
standard and vxc= defines), and generated kernels of 1k to 64k operations,
straight-line and with a loop per unit. Each repetition runs every side of
an input back to back, in a rotating order, so load on the machine hits all
sides alike. A run's processor time is the child's user + system time and
its peak the child's maximum resident set (wait4). The table gives medians,
the ratios vxc/gpu, vxc/pocl and vx-back/gpu-back, the sums over the
differential kernels (built-in-heavy ones apart) and the log-log slope of
time over size on each generated family. A side that fails or passes
--timeout is shown as such and left out of the sums.
"""

import argparse
import math
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LIBCLC = "/usr/lib/clc/gfx900-amdgcn-mesa-mesa3d.bc"
GPU = ["-target", "amdgcn-mesa-mesa3d", "-mcpu=gfx900"]
# Kernels whose bodies are mostly built-ins, listed apart.
BUILTIN_HEAVY = {"integer-relational", "vdata", "explog", "mathulp",
                 "mathexact", "hyperbolic", "trig", "common", "convert",
                 "geometric"}


def run(cmd, timeout, env=None):
    """(cpu seconds, peak KB, state) of one child process. A child that
    prints "build-cpu SECONDS" (vx-pocl-build) gives its own figure, which
    leaves out the OpenCL platform's start-up."""
    start = time.monotonic()
    out = tempfile.TemporaryFile()
    try:
        proc = subprocess.Popen(cmd, stdout=out, stderr=subprocess.DEVNULL,
                                env=env, start_new_session=True)
    except OSError:
        return None, None, "failed"
    while True:
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid:
            break
        if time.monotonic() - start > timeout:
            os.killpg(proc.pid, signal.SIGKILL)
            os.wait4(proc.pid, 0)
            return None, None, "timeout"
        time.sleep(0.002)
    cpu = usage.ru_utime + usage.ru_stime
    out.seek(0)
    own = re.search(rb"^build-cpu ([0-9.]+)$", out.read(), re.M)
    if own:
        cpu = float(own.group(1))
    ok = os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0
    return cpu, usage.ru_maxrss, "ok" if ok else "failed"


def diff_options(name):
    """Standard and vxc defines from the kernel's first run file."""
    runs = os.path.join(ROOT, "test", "diff", "runs")
    std, defines = "CL1.2", []
    for f in sorted(os.listdir(runs)):
        if f.startswith(name + "."):
            with open(os.path.join(runs, f)) as text:
                for line in text:
                    if line.startswith("# diff:"):
                        for word in line.split()[2:]:
                            if word.startswith("cl-std="):
                                std = word[7:]
                            if word.startswith("vxc=-D"):
                                defines.append(word[4:])
            break
    return std, defines


def generated(kind, n, folder):
    """An OpenCL C kernel of about n operations."""
    path = os.path.join(folder, "gen-%s-%d.cl" % (kind, n))
    lines = ["kernel void gen(global const float *in, global float *out,",
             "                int m) {",
             "  size_t g = get_global_id(0);",
             "  float a = in[g], b = in[g + 1];"]
    units = max(1, n // 8)
    for i in range(units):
        k = (i * 7) % 61 + 2
        if kind == "loops":
            lines.append("  for (int j = 0; j < m; ++j) {")
            lines.append("    a = a * in[g + j + %d] + %d.5f;" % (k, i % 9))
            lines.append("    b = fmax(b, a - in[g + %d]);" % k)
            lines.append("  }")
        else:
            lines.append("  a = a * in[g + %d] + %d.5f;" % (k, i % 9))
            lines.append("  b = (a > b) ? a - in[g + %d] : b * 0.5f;" % k)
    lines.append("  out[g] = a + b;")
    lines.append("}")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return path


class Input:
    def __init__(self, name, path, std, defines, group):
        self.name, self.path, self.std = name, path, std
        self.defines, self.group = defines, group


def inputs(args, folder):
    found = []
    for f in sorted(os.listdir(os.path.join(ROOT, "examples"))):
        if f.endswith(".cl"):
            found.append(Input("examples/" + f[:-3],
                               os.path.join(ROOT, "examples", f),
                               "CL1.2", [], "example"))
    diff = os.path.join(ROOT, "test", "diff")
    for f in sorted(os.listdir(diff)):
        if f.endswith(".cl"):
            name = f[:-3]
            std, defines = diff_options(name)
            group = "heavy" if name in BUILTIN_HEAVY else "diff"
            found.append(Input(name, os.path.join(diff, f), std, defines,
                               group))
    size = 1024
    while size <= args.max_size:
        for kind in ("straight", "loops"):
            found.append(Input("gen-%s-%d" % (kind, size),
                               generated(kind, size, folder), "CL1.2", [],
                               kind))
        size *= 4 if size < args.max_size // 4 or size * 4 == args.max_size \
            else 2
    return [i for i in found if args.filter in i.name]


def prepare(inp, args, folder, vxc):
    """The front end's modules for the back-end-alone sides, made once."""
    base = os.path.join(folder, inp.name.replace("/", "-"))
    adapted, linked = base + ".vx.ll", base + ".gpu.bc"
    std = "-cl-std=" + inp.std
    def ok(cmd, **kw):
        try:
            return subprocess.run(cmd, stderr=subprocess.DEVNULL,
                                  **kw).returncode == 0
        except OSError:
            return False
    with open(adapted, "w") as out:
        ok_vx = ok([vxc, "--print-input", std] + inp.defines + [inp.path],
                   stdout=out)
    ok_gpu = ok(["clang-14"] + GPU + [std] + inp.defines + [
        "-Xclang", "-mlink-bitcode-file", "-Xclang", LIBCLC, "-O3", "-Xclang",
        "-disable-llvm-passes", "-emit-llvm", "-c", inp.path, "-o", linked])
    return (adapted if ok_vx else None), (linked if ok_gpu else None)


def sides(inp, args, folder, vxc, pocl, adapted, linked):
    std = "-cl-std=" + inp.std
    base = os.path.join(folder, inp.name.replace("/", "-"))
    obj, split = base + ".o", base + ".split"
    table = {
        "vxc": [[vxc, std] + inp.defines + [inp.path]],
        "gpu": [["clang-14"] + GPU + [std] + inp.defines + [
            "-Xclang", "-mlink-bitcode-file", "-Xclang", LIBCLC, "-O3", "-c",
            inp.path, "-o", obj]],
    }
    if not args.no_split:
        table["gpu-split"] = [
            ["clang-14"] + GPU + [std] + inp.defines + [
                "-Xclang", "-mlink-bitcode-file", "-Xclang", LIBCLC, "-O3",
                "-Xclang", "-disable-llvm-passes", "-emit-llvm", "-c",
                inp.path, "-o", split + ".bc"],
            ["opt-14", "-O3", split + ".bc", "-o", split + ".opt.bc"],
            ["llc-14", "-mtriple=amdgcn-mesa-mesa3d", "-mcpu=gfx900",
             "-filetype=obj", split + ".opt.bc", "-o", split + ".o"]]
    if pocl and not args.no_pocl:
        table["pocl"] = [[pocl, std] + inp.defines + [inp.path]]
    if args.baseline:
        table["vxc-base"] = [[os.path.join(args.baseline, "tools", "vxc"),
                              std] + inp.defines + [inp.path]]
    if adapted:
        table["vx-back"] = [[vxc, adapted]]
    if linked:
        table["gpu-back"] = [
            ["opt-14", "-O3", linked, "-o", split + ".back.bc"],
            ["llc-14", "-mtriple=amdgcn-mesa-mesa3d", "-mcpu=gfx900",
             "-filetype=obj", split + ".back.bc", "-o", split + ".back.o"]]
    return table


def measure(steps, timeout, env):
    cpu, peak = 0.0, 0
    for cmd in steps:
        t, m, state = run(cmd, timeout, env)
        if state != "ok":
            return state, None
        cpu, peak = cpu + t, max(peak, m)
    return cpu, peak


def slope(points):
    xs = [math.log(n) for n, _ in points]
    ys = [math.log(t) for _, t in points]
    if len(xs) < 2:
        return float("nan")
    mx, my = statistics.mean(xs), statistics.mean(ys)
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / \
        sum((x - mx) ** 2 for x in xs)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--reps", type=int, default=3)
    parser.add_argument("--timeout", type=float, default=300)
    parser.add_argument("--filter", default="")
    parser.add_argument("--max-size", type=int, default=65536)
    parser.add_argument("--no-pocl", action="store_true")
    parser.add_argument("--no-split", action="store_true")
    parser.add_argument("--baseline", default="")
    args = parser.parse_args()

    vxc = os.path.join(args.build, "tools", "vxc")
    pocl = os.path.join(args.build, "bench", "vx-pocl-build")
    if not os.path.exists(pocl):
        pocl = None
    if not os.path.exists(LIBCLC):
        sys.exit("peers.py: %s is missing (Debian's libclc-14)" % LIBCLC)
    env = dict(os.environ, POCL_KERNEL_CACHE="0")
    folder = tempfile.mkdtemp(prefix="vx-peers-")
    load = os.getloadavg()
    print("# load average at start: %.2f %.2f %.2f, %d processors" %
          (load + (os.cpu_count(),)))
    results = {}
    try:
        for inp in inputs(args, folder):
            adapted, linked = prepare(inp, args, folder, vxc)
            table = sides(inp, args, folder, vxc, pocl, adapted, linked)
            names = list(table)
            times = {n: [] for n in names}
            peaks = {n: [] for n in names}
            failed = {}
            for rep in range(args.reps):
                order = names[rep % len(names):] + names[:rep % len(names)]
                for n in order:
                    if n in failed:
                        continue
                    cpu, peak = measure(table[n], args.timeout, env)
                    if peak is None:
                        failed[n] = cpu
                    else:
                        times[n].append(cpu)
                        peaks[n].append(peak)
            row = {}
            for n in names:
                if n in failed:
                    row[n] = (failed[n], None)
                else:
                    row[n] = (statistics.median(times[n]),
                              statistics.median(peaks[n]))
            results[inp.name] = (inp, row)
            show(inp, row)
            sys.stdout.flush()
        summary(results)
        load = os.getloadavg()
        print("# load average at end: %.2f %.2f %.2f" % load)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


COLUMNS = ["vxc", "gpu", "gpu-split", "pocl", "vx-back", "gpu-back",
           "vxc-base"]


def cell(row, n):
    if n not in row:
        return "-"
    t, m = row[n]
    return "%.3f" % t if m is not None else t


def ratio(row, a, b):
    if a in row and b in row and row[a][1] and row[b][1] and row[b][0] > 0:
        return "%.2f" % (row[a][0] / row[b][0])
    return "-"


def show(inp, row):
    if not hasattr(show, "header"):
        show.header = True
        print("%-28s %s  vxc/gpu vxc/pocl back  mem vxc/gpu  peak MB vxc "
              "gpu vxc-base" %
              ("input (s cpu)", " ".join("%9s" % c for c in COLUMNS)))
    mem = "-"
    if "vxc" in row and "gpu" in row and row["vxc"][1] and row["gpu"][1]:
        mem = "%.2f" % (row["vxc"][1] / row["gpu"][1])
    peaks = " ".join("%.1f" % (row[n][1] / 1024) if n in row and row[n][1]
                     else "-" for n in ("vxc", "gpu", "vxc-base"))
    print("%-28s %s  %7s %8s %5s %5s  %s" % (
        inp.name, " ".join("%9s" % cell(row, c) for c in COLUMNS),
        ratio(row, "vxc", "gpu"), ratio(row, "vxc", "pocl"),
        ratio(row, "vx-back", "gpu-back"), mem, peaks))


def summary(results):
    print()
    for group, label in (("diff", "differential kernels"),
                         ("heavy", "built-in-heavy kernels"),
                         ("example", "examples")):
        rows = [r for i, r in results.values() if i.group == group]
        sums = {}
        for a, b in (("vxc", "gpu"), ("vxc", "pocl"), ("vx-back", "gpu-back"),
                     ("vxc", "gpu-split")):
            both = [r for r in rows if a in r and b in r and r[a][1] and
                    r[b][1]]
            if both:
                sa = sum(r[a][0] for r in both)
                sb = sum(r[b][0] for r in both)
                sums["%s/%s" % (a, b)] = "%.2f (%d inputs, %.2f s / %.2f s)" \
                    % (sa / sb, len(both), sa, sb)
        both = [r for r in rows if "vxc" in r and "gpu" in r and
                r["vxc"][1] and r["gpu"][1]]
        if both:
            sums["peak vxc/gpu (median)"] = "%.2f" % statistics.median(
                r["vxc"][1] / r["gpu"][1] for r in both)
        for a, b in (("vxc-base", "gpu"), ("vxc", "vxc-base")):
            both = [r for r in rows if a in r and b in r and r[a][1] and
                    r[b][1]]
            if both:
                sums["peak %s/%s (median)" % (a, b)] = "%.2f" % \
                    statistics.median(r[a][1] / r[b][1] for r in both)
        if sums:
            print("%s summed:" % label)
            for k, v in sums.items():
                print("  %-24s %s" % (k, v))
    for kind in ("straight", "loops"):
        rows = [(i, r) for i, r in results.values() if i.group == kind]
        for side in ("vxc", "gpu", "vx-back", "gpu-back"):
            pts = [(int(i.name.rsplit("-", 1)[1]), r[side][0])
                   for i, r in rows if side in r and r[side][1]]
            if len(pts) >= 2:
                print("slope %-9s %-9s %.3f over %d sizes" %
                      (kind, side, slope(pts), len(pts)))


if __name__ == "__main__":
    main()
