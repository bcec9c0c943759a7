#!/usr/bin/env python3
"""check-rand.py VXC SCRIPT.rs OUTDIR [--ptr32]

rsRand has no host value to compare with: each of rand.rs's kernels runs
on the emulator through the kernel stream and every value must lie in its
range, and the work-items must draw from states of their own (almost all
values distinct)."""
import os
import subprocess
import sys

vxc, script, outdir = sys.argv[1:4]
flags = sys.argv[4:]
os.makedirs(outdir, exist_ok=True)
failed = False
for kernel, low, high in (("draw", 2.0, 5.0), ("drawUpTo", 0.0, 3.0)):
    run = os.path.join(outdir, "rand.%s%s.run" % (kernel, "".join(flags)))
    with open(run, "w") as f:
        f.write("kernel %s\nglobal 256\narg 0 buffer float 256 zero\nprint 0\n" % kernel)
    out = subprocess.run([vxc, "--api", "RS"] + flags + ["--run", run, script],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if out.returncode != 0:
        print("%s: the run failed:\n%s" % (kernel, out.stderr))
        failed = True
        continue
    values = [float.fromhex(v) for v in out.stdout.split("\n")[1:] if v]
    if len(values) != 256:
        print("%s: %d values, not 256" % (kernel, len(values)))
        failed = True
    outside = [v for v in values if not low <= v < high]
    if outside:
        print("%s: %d values outside [%g, %g), the first %r" %
              (kernel, len(outside), low, high, outside[0]))
        failed = True
    if len(set(values)) < len(values) * 9 // 10:
        print("%s: only %d distinct values of %d" %
              (kernel, len(set(values)), len(values)))
        failed = True
    # Values fill the range rather than a corner of it.
    if values and (min(values) > low + (high - low) / 4 or
                   max(values) < high - (high - low) / 4):
        print("%s: values span only [%g, %g]" % (kernel, min(values), max(values)))
        failed = True
sys.exit(1 if failed else 0)
