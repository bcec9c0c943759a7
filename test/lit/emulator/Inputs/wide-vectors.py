#!/usr/bin/env python3
"""Compiles and runs a[0] = a[1] * a[2] + 7 on vectors of many widths and
checks every lane; the widest vector the target takes compiles, and a vector
one register component wider is refused. Prints one line per failing row and
exits 1 if any failed."""
import os
import subprocess
import sys

VXC, WORK = sys.argv[1], sys.argv[2]
LIMIT = 65536  # register components; a 64-bit lane takes two

KERNEL = """typedef %(t)s v __attribute__((ext_vector_type(%(n)d)));
kernel void k(global v *a) { a[0] = a[1] * a[2] + (v)7; }
"""

# The vector's element type, its width in bits and the lane counts run.
RUNS = [("int", 32, [4, 1000, 1020, 1021, 1024, 1025, 4096]),
        ("long", 64, [510, 511, 512, 1024])]


def ir(element, lanes):
    v = "<%d x %s>" % (lanes, element)
    p = v + " addrspace(1)*"
    return """target triple = "spir64-unknown-unknown"
define spir_kernel void @k(%(p)s %%a) {
  %%p1 = getelementptr %(v)s, %(p)s %%a, i64 1
  %%x = load %(v)s, %(p)s %%p1
  %%m = mul %(v)s %%x, %%x
  store %(v)s %%m, %(p)s %%a
  ret void
}
!opencl.kernels = !{!0}
!0 = !{void (%(p)s)* @k}
!opencl.ocl.version = !{!1}
!opencl.spir.version = !{!1}
!1 = !{i32 1, i32 2}
""" % {"v": v, "p": p}


# (element, lanes, whether the compile succeeds)
COMPILES = [("i32", LIMIT, True), ("i32", LIMIT + 1, False),
            ("i64", LIMIT // 2, True), ("i64", LIMIT // 2 + 1, False)]


def run(args):
    return subprocess.run(args, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, timeout=600)


def main():
    os.makedirs(WORK, exist_ok=True)
    failures = []
    for type_name, bits, widths in RUNS:
        for n in widths:
            name = "%s%d" % (type_name, n)
            source = os.path.join(WORK, name + ".cl")
            runfile = os.path.join(WORK, name + ".run")
            with open(source, "w") as f:
                f.write(KERNEL % {"t": type_name, "n": n})
            with open(runfile, "w") as f:
                f.write("kernel k\nglobal 1\narg 0 buffer %s %d iota 0 1\n"
                        "print 0\n" % (type_name, 3 * n))
            out = run([VXC, "--run", runfile, source])
            lines = out.stdout.split("\n")
            head = "buffer 0 %s %d" % (type_name, 3 * n)
            if out.returncode != 0 or head not in lines:
                failures.append("%s: exit %d: %s" % (
                    name, out.returncode, out.stdout.strip()[-300:]))
                continue
            first = lines.index(head) + 1
            got = [int(x) for x in lines[first:first + n]]
            half = 1 << (bits - 1)
            want = [((n + k) * (2 * n + k) + 7 + half) % (2 * half) - half
                    for k in range(n)]
            wrong = [k for k in range(n) if got[k] != want[k]]
            if wrong:
                failures.append("%s: %d lanes wrong, first %d: %d, not %d" % (
                    name, len(wrong), wrong[0], got[wrong[0]],
                    want[wrong[0]]))
    for element, lanes, ok in COMPILES:
        name = "%s-%d" % (element, lanes)
        path = os.path.join(WORK, name + ".ll")
        with open(path, "w") as f:
            f.write(ir(element, lanes))
        out = run([VXC, path])
        refused = "is wider than the %d the target takes" % LIMIT
        if ok and (out.returncode != 0 or "result: success" not in out.stdout):
            failures.append("%s: exit %d: %s" % (name, out.returncode,
                                                 out.stdout.strip()[-300:]))
        if not ok and (out.returncode != 1 or refused not in out.stdout):
            failures.append("%s: exit %d, not refused: %s" % (
                name, out.returncode, out.stdout.strip()[-300:]))
    for line in failures:
        print(line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
